#pragma once

#include "common/Fixture.h"

#include "core/Thread.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QComboBox;

// What every case of a loader suite starts from: a scratch folder of its own
// as the current directory, no file chosen in any loader yet, and a fresh
// thread, gone before the folder it works in. Suites whose loads all go
// through the names map have it made for each case.
class LoaderSuite : public QObject {
    Q_OBJECT
public:
    enum class Map { None, Names };
    explicit LoaderSuite(Map map = Map::None) : m_map(map) { }

private slots:
    void initTestCase();
    void init();
    void cleanup();

protected:
    std::unique_ptr<ScratchDir> m_cwd;
    std::unique_ptr<Thread> m_t;

private:
    Map m_map;
};

// The map of "PEO" that most loads use: first name, last name, gender.
void addNamesMap(Thread &t);

// The people as stored in PEO.db, "id|first|last|gender" each, in identifier order.
QStringList storedPeople();
// What SQLite's integrity check says of PEO.db: "ok" when it is sound.
QString peopleIntegrity();

// Writes the bytes as a file in the current directory; returns its name.
QString writeFile(const QString &name, const QByteArray &bytes);

// The lines of a file of people: "Nombre<i>;Apellido<i>;F" (odd i) or
// ";M" (even i), for i from 1 to count, each ending in a line feed.
QByteArray peopleLines(int count, const QByteArray &prefix = "Nombre");

// Picks the drop-down's entry of that value (";", "A") as the user does, the
// choice told to the window as a user's would be.
void chooseByValue(QComboBox *combo, const QString &value);

// The loader window running on a thread of the test, driven by its controls.
class RunningLoader {
public:
    explicit RunningLoader(Thread &t);
    ~RunningLoader();
    RunningLoader(const RunningLoader &) = delete;
    RunningLoader &operator=(const RunningLoader &) = delete;

    fw::WindowManager *window() const { return m_window; }
    template <typename T = QWidget>
    T *control(const char *name) const
    {
        return ended() ? nullptr : controlOf<T>(m_window, name);
    }
    // As the user chooses a drop-down entry: by its value ("A", ";").
    void choose(const char *control, const QString &value);
    // Types the name into the file-name entry and leaves it.
    void setFileName(const QString &name);
    void press(const char *button);
    bool ended() const { return m_done; }
    // Cancels the forms left open, closes the window and waits for the procedure to end.
    bool close();

private:
    QCoro::Task<> run(Thread &t);

    Thread &m_thread;
    std::optional<QCoro::Task<>> m_task;
    fw::WindowManager *m_window = nullptr;
    bool m_done = false;
};

// The record form open on the thread, if any.
fw::WindowManager *openForm(const Thread &t);
// Presses a button of the record form open on the thread; false when none is open.
bool pressInForm(const Thread &t, const char *button);

// Stands in for the user at the runtime's stop dialog: records its texts and goes on.
class StopScript {
public:
    StopScript();
    ~StopScript();
    const QStringList &shown() const { return m_shown; }

private:
    QStringList m_shown;
};

// The suite's second program (helper_loader), which runs a load of its own.
QString helperPath();
