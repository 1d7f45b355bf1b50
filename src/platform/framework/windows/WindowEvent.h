#pragma once

#include <QAction>
#include <QPointer>
#include <QWidget>

namespace fw {

// What happened in a window, as its window manager takes it.
enum class Event {
    None,
    Accepted,     // a button pressed, an entry left with a changed value, a list choice made, a menu entry chosen
    NewSelection, // a list's highlighted row changed, a sheet's tab changed
    Selected,     // a control got the focus
    AlertKey,     // a key the window asked to hear about
    Timer,
    OpenWindow,
    CloseWindow, // the close box, or a post to close
    CloseDown,   // the frame is closing: every window goes
    Completed,   // a form's record is to be written
    Sized,
    Refresh,   // a list is to read its table again: another window or program changed it
    GainFocus, // the window became the active one
    LoseFocus,
};

struct WindowEvent {
    Event event = Event::None;
    QPointer<QWidget> control; // the field the event belongs to; null for window events
    QPointer<QAction> action;  // the menu entry, for an Accepted menu entry
    int key = 0;               // Qt key code with modifiers, for AlertKey
};

} // namespace fw
