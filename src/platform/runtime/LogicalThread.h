#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <vector>

namespace rt {

// The last error of the runtime and of the file driver, as a failed operation left it.
struct RuntimeError {
    int code = 0; // runtime code: 2, 5, 33, 40, 43, 46, 89, 90, ...
    QString text;
    QString driverCode; // the driver's own code, when code is 90 or 100
    QString driverText;
};

// One logical thread: a started procedure with the procedures it calls.
// All logical threads run on Qt's GUI thread; each owns its per-thread state.
class LogicalThread {
public:
    explicit LogicalThread(std::size_t stackSize);
    virtual ~LogicalThread();
    LogicalThread(const LogicalThread &) = delete;
    LogicalThread &operator=(const LogicalThread &) = delete;

    int number() const { return m_number; }
    std::size_t stackSize() const { return m_stackSize; }

    // Request, response and navigation globals of the thread.
    unsigned char GlobalRequest = 0;
    unsigned char GlobalResponse = 0;
    int VCRRequest = 0;

    RuntimeError &lastError() { return m_lastError; }
    const RuntimeError &lastError() const { return m_lastError; }

    // The thread's open windows, newest last. Only the newest takes input,
    // as only it would on a thread that waits for the window it called.
    void pushWindow(QWidget *window);
    void popWindow(QWidget *window);
    QWidget *topWindow() const;

    static int liveCount();

private:
    void refreshInput();

    int m_number;
    std::size_t m_stackSize;
    RuntimeError m_lastError;
    std::vector<QPointer<QWidget>> m_windows;
};

} // namespace rt
