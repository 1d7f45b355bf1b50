#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

namespace rt {

// A one-shot event that one coroutine awaits. Set() resumes the waiter
// through the event loop, with the application as the context, so the
// waiter never runs inside the code that set it and never depends on an
// object that may be gone by then.
class Completion {
public:
    bool isSet() const { return m_set; }

    void set()
    {
        if (m_set)
            return;
        m_set = true;
        if (auto h = std::exchange(m_waiter, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }

    bool await_ready() const noexcept { return m_set; }
    void await_suspend(std::coroutine_handle<> h) noexcept { m_waiter = h; }
    void await_resume() const noexcept {}

private:
    bool m_set = false;
    std::coroutine_handle<> m_waiter;
};

} // namespace rt
