#pragma once

#include "common/Fixture.h"

#include "core/Thread.h"
#include "platform/framework/lists/BrowseClass.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/windows/WindowManager.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPushButton>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What every people suite starts each test with: a scratch directory made
// the current one and a thread with its managers; both go when it ends.
class PeopleSuite : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<Thread> m_t;

protected slots:
    void initTestCase();
    void init();
    void cleanup();
};

// A window with one list for the tests to drive: the update controls asked
// for, a list manager set up by the test, and an update procedure that
// records what it was asked and answers as the test says.
class ListWindow : public fw::WindowManager {
public:
    struct Controls {
        bool insert = false, change = false, del = false, view = false, print = false, query = false, select = false,
             toolbox = false;
    };
    using Setup = std::function<void(ListWindow &)>;

    ListWindow(Thread &t, fw::RelationManager &primary, const QString &format, Controls controls, Setup setup);

    fw::Level Init() override;
    using fw::WindowManager::Run;
    QCoro::Task<fw::Response> Run(int number, fw::Request asked) override;

    struct Call {
        int number;
        fw::Request request;
        QByteArray buffer; // the record buffer as the procedure found it
    };
    std::vector<Call> calls;
    // Runs inside the update procedure; its result is the response.
    std::function<fw::Response(const Call &)> procedure;

    Thread &t;
    fw::RelationManager &primary;
    fw::BrowseClass BRW;
    fw::BrowseView *list = nullptr;
    QPushButton *insert = nullptr, *change = nullptr, *del = nullptr, *view = nullptr, *print = nullptr,
                *query = nullptr, *select = nullptr, *toolbox = nullptr;

private:
    QString m_format;
    Controls m_controls;
    Setup m_setup;
};

// Starts the window's procedure and waits until its list has been read.
class RunningList {
public:
    explicit RunningList(std::unique_ptr<ListWindow> window);
    ~RunningList();
    ListWindow &operator*() { return *m_window; }
    ListWindow *operator->() { return m_window.get(); }
    // Closes the window and waits for its procedure to end.
    bool close();

private:
    std::unique_ptr<ListWindow> m_window;
    std::optional<QCoro::Task<fw::Response>> m_task;
};

// A window procedure of the people started on a thread of the test, and its
// window found by its controls: the newest one open once the procedure has
// started. Closed with its Close button when the test is done with it.
class RunningPeopleWindow {
public:
    explicit RunningPeopleWindow(QCoro::Task<> procedure);
    ~RunningPeopleWindow();

    fw::WindowManager *window() const { return m_window; }
    QWidget *client() const { return m_window ? m_window->window() : nullptr; }
    template <typename T = QWidget>
    T *control(const char *name) const
    {
        return controlOf<T>(m_window, name);
    }
    fw::BrowseView *list() const { return control<fw::BrowseView>("?BROWSE:1"); }
    bool ended() const { return m_task && m_task->isReady(); }
    // Clicks Close and waits for the procedure to end.
    bool close();

private:
    std::optional<QCoro::Task<>> m_task;
    fw::WindowManager *m_window = nullptr;
};

// Identifiers (field 1) of the list's rows, top to bottom.
QList<int> shownIds(fw::BrowseClass &browse);
// The column's text of every row.
QStringList shownColumn(fw::BrowseClass &browse, int column);
int highlightedId(fw::BrowseClass &browse);
// The same, read from a list control showing people.
QList<int> shownIds(const fw::BrowseView *list);
int highlightedId(const fw::BrowseView *list);
