#pragma once

// What the window manager keeps of its window, shared by its parts: the
// window's life and loop (WindowManager.cpp), the window built, opened and
// found (WindowManagerOpen.cpp), how an event is taken
// (WindowManagerEvents.cpp), how the window closes (WindowManagerClose.cpp),
// the controls (WindowManagerControls.cpp) and the form (WindowManagerForm.cpp).

#include "platform/framework/windows/Binding.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/Completion.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace fw {

// The frame's closing: every other window is asked to close; the frame
// waits until they have all gone or one of them stays.
class WindowManager::CloseDown {
public:
    static CloseDown *current;
    rt::Completion done;
    bool refused = false;
    // A window has gone: the frame goes on when it is the last one left.
    static void windowClosed();
    // A window took the frame's closing and stays open.
    static void windowStayed();
};

struct WindowManager::Impl {
    // Every window of the process that is open, oldest first.
    static std::vector<WindowManager *> &openList();

    QPointer<QWidget> top; // the sub-window, the plain window or the frame
    QPointer<QWidget> client;
    QPointer<QMdiSubWindow> sub;
    bool adopted = false; // built by the procedure, which also destroys it
    bool opened = false;
    bool killed = false;
    bool closing = false;
    bool allowClose = false;
    bool procedureRegistered = false;
    QPointer<QWidget> callerFocus; // the control that had the focus in the caller's window when this one opened
    bool called = false;           // opened by another window of its thread, which waits for it

    std::deque<WindowEvent> queue;
    bool timerPending = false;
    std::coroutine_handle<> waiter;
    QTimer *timer = nullptr;

    std::vector<WindowComponent *> components;
    std::vector<RelationManager *> relations; // opened with the window, closed after it
    std::vector<std::pair<QPointer<QWidget>, Response>> closeItems;
    std::vector<Binding> bindings;
    std::map<const QWidget *, std::function<bool()>> validations;
    std::set<const QObject *> watched;

    bool acceptAllPending = false;
    bool acceptAllRunning = false;
    bool acceptAllStopped = false;

    const Binding *binding(const QWidget *control) const
    {
        for (const Binding &b : bindings) {
            if (b.control() == control)
                return &b;
        }
        return nullptr;
    }
};

// Waits for the window's next event; the loop resumes through the event
// loop, never inside the signal that posted the event.
struct WindowManager::NextEvent {
    Impl *d;
    bool await_ready() const noexcept { return !d->queue.empty() || d->closing; }
    void await_suspend(std::coroutine_handle<> h) noexcept { d->waiter = h; }
    void await_resume() const noexcept { }
};

} // namespace fw
