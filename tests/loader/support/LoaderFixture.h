#pragma once

#include "common/Fixture.h"

#include "core/Thread.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/FileDialog.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct MapEntry {
    const char *tabla;
    std::int16_t orden;
    std::int16_t idcampo;
    const char *campo;
};
// Writes field-map rows into IDCAMPOS.db.
void AddFieldMap(Thread &t, const std::vector<MapEntry> &rows);
// The map of "PEO" that most loads use: first name, last name, gender.
void AddNamesMap(Thread &t);

// Writes people with these identifiers into PEO.db.
void AddPeopleIds(Thread &t, const std::vector<int> &ids);

// The people as stored in PEO.db, "id|first|last|gender" each, in identifier order.
QStringList StoredPeople();

// Writes the bytes as a file in the current directory; returns its name.
QString WriteFile(const QString &name, const QByteArray &bytes);

// The newest open window whose object name is `name`.
fw::WindowManager *NewestWindow(const QString &name);
template <typename T = QWidget>
T *ControlOf(fw::WindowManager *w, const char *name)
{
    return w && w->window() ? w->window()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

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
        return ended() ? nullptr : ControlOf<T>(m_window, name);
    }
    // As the user chooses a drop-down entry: by its value ("A", ";").
    void choose(const char *control, const QString &value);
    // Types the name into the file-name entry and leaves it.
    void setFileName(const QString &name);
    void press(const char *button);
    bool ended() const { return m_done; }
    // Closes the window and waits for the procedure to end.
    bool close();

private:
    QCoro::Task<> run(Thread &t);

    Thread &m_thread;
    std::optional<QCoro::Task<>> m_task;
    fw::WindowManager *m_window = nullptr;
    bool m_done = false;
};

// The record form open on the thread, if any.
fw::WindowManager *OpenForm(const Thread &t);
// Presses a button of the record form open on the thread; false when none is open.
bool PressInForm(const Thread &t, const char *button);

// Stands in for the user at the runtime's stop dialog: records its texts and goes on.
class StopScript {
public:
    StopScript();
    ~StopScript();
    const QStringList &shown() const { return m_shown; }

private:
    QStringList m_shown;
};

// Stands in for the user at the file dialog while it lives: records what each
// dialog was asked to show and answers with the queued names (cancelling once
// the queue is empty). Afterwards a dialog is cancelled with a warning.
class ChooserScript {
public:
    ChooserScript();
    ~ChooserScript();
    void answer(const QString &name) { m_answers << name; }
    const QList<rt::FileDialogRequest> &asked() const { return m_asked; }

private:
    QList<rt::FileDialogRequest> m_asked;
    QStringList m_answers;
};

// A small program of this suite, started with its arguments; it prints a
// line when it is ready and holds until its standard input closes.
class Helper {
public:
    explicit Helper(const QStringList &arguments);
    ~Helper();
    // Waits for the line it prints once ready ("held").
    bool ready(const QByteArray &word = "held");
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
};
QString HelperPath();
