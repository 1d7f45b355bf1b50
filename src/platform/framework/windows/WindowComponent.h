#pragma once

#include "platform/framework/messages/Severity.h"
#include "platform/framework/windows/WindowEvent.h"

#include <QCoro/QCoroTask>

namespace fw {

class WindowManager;

// A part of a window that takes the window's events with it: a list, the
// resizer, the toolbar dispatcher. The window manager hands every event to
// its components before its own handling, resets them with it and updates
// them before it acts on their values.
class WindowComponent {
public:
    virtual ~WindowComponent() = default;

    // Benign lets the window go on with the event; Notify means the
    // component took it fully; Fatal closes the window.
    virtual QCoro::Task<Level> TakeEvent(const WindowEvent &event)
    {
        (void)event;
        co_return Benign;
    }
    // Controls -> variables.
    virtual void update() { }
    // Variables -> controls, reading the data again when forced.
    virtual void Reset(bool force) { (void)force; }
    virtual void setAlerts() { }
    virtual void Kill() { }
};

} // namespace fw
