#pragma once

#include "core/Thread.h"
#include "platform/runtime/MessageBox.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

// What the user saw in one message box.
struct ShownBox {
    QString caption;
    QString text;
    rt::Icon icon = rt::Icon::None;
    int buttons = 0;
    int defaultButton = 0;
};

// Stands in for the user at the message box: records every box and answers
// with the queued buttons, or with the box's default when none is queued.
class BoxScript {
public:
    BoxScript();
    ~BoxScript();
    void answer(int button) { m_answers.push_back(button); }
    const QList<ShownBox> &shown() const { return m_shown; }
    QStringList captions() const;
    void clear() { m_shown.clear(); }

private:
    QList<ShownBox> m_shown;
    std::deque<int> m_answers;
};

// Thrown in place of ending the process, so a test sees a fatal end.
struct Halted {
    int exitCode;
    QString message;
};

// The message service with its table, and halts that throw Halted.
void InitServices();

// A temporary directory made the current one for the length of a test.
class TempCwd {
public:
    TempCwd();
    ~TempCwd();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// A logical thread with its managers built, as the program body or a thread start builds them.
std::unique_ptr<Thread> NewThread();

// Waits, letting events run, until done() holds; false on time-out.
bool WaitFor(const std::function<bool()> &done, int ms = 5000);

// Runs a statement on a table file through a connection of its own, as
// another program would, and returns the rows as text (columns joined by '|').
QStringList RawQuery(const QString &file, const QString &sql);
