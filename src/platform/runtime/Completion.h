#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <utility>

namespace rt {

// A one-shot event that one coroutine awaits. Set() resumes the waiter
// through the event loop, with the application as the context, so the
// waiter never runs inside the code that set it and never depends on an
// object that may be gone by then.
class Completion {
public:
    Completion() = default;
    Completion(const Completion &) = delete;
    Completion &operator=(const Completion &) = delete;

    bool isSet() const { return m_set; }

    void set()
    {
        if (m_set)
            return;
        m_set = true;
        if (auto h = std::exchange(m_waiter, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }

    // The awaiter only points at the completion: a coroutine library may
    // copy the awaiter it is given, and the waiter must land here all the same.
    struct Awaiter {
        Completion *completion;
        bool await_ready() const noexcept { return completion->m_set; }
        void await_suspend(std::coroutine_handle<> h) const noexcept { completion->m_waiter = h; }
        void await_resume() const noexcept { }
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    bool m_set = false;
    std::coroutine_handle<> m_waiter;
};

} // namespace rt
