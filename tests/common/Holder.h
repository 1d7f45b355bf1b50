#pragma once

#include <QProcess>
#include <QStringList>

// A second program (helper_holder) holding a lock on a file until it is told
// to let go, so that a test meets a file held by another program:
// {"sqlite", file, "immediate" or "exclusive"} or {"ascii", file} (opened
// with writing denied to others). On the server's run (common/TestStore.h)
// the sqlite form holds the file's table instead: "immediate" against
// writers, as a load holds it, "exclusive" against readers too.
class Holder {
public:
    explicit Holder(const QStringList &arguments);
    ~Holder() { release(); }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;

    // Whether the program took the lock.
    bool held() const { return m_held; }
    // Tells the program to let go; false if it had to be killed.
    bool release();

private:
    QProcess m_process;
    bool m_held = false;
};
