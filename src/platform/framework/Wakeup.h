#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <utility>

namespace fw {

// A one-shot wake-up that resumes its waiter through the event loop. Its
// awaiter only points at it: GCC 12 copies an awaiter that await_transform
// hands back by reference, and a copy must still reach the same waiter.
class Wakeup {
public:
    void set()
    {
        if (m_set)
            return;
        m_set = true;
        if (auto h = std::exchange(m_waiter, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    struct Awaiter {
        Wakeup *w;
        bool await_ready() const noexcept { return w->m_set; }
        void await_suspend(std::coroutine_handle<> h) const noexcept { w->m_waiter = h; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return {this}; }

private:
    bool m_set = false;
    std::coroutine_handle<> m_waiter;
};

} // namespace fw
