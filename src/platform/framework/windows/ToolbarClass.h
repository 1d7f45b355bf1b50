#pragma once

#include "platform/framework/windows/WindowComponent.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QAbstractButton;

namespace fw {

class WindowManager;

// The frame's toolbar buttons that act on the window the user works in.
enum class ToolbarAction {
    None,
    Insert,
    Change,
    Delete,
    Select,
    Top,
    PageUp,
    Up,
    Down,
    PageDown,
    Bottom,
    History,
    Help
};

// A list or form that takes toolbar actions while it is the current target.
class ToolbarTarget {
public:
    virtual ~ToolbarTarget() = default;
    // True when the target took the action.
    virtual bool takeToolbar(ToolbarAction action) = 0;
};

// Routes the frame's toolbar to the active window: a button of the frame's
// toolbar that carries an action (setAction) is handed, as an accepted
// control, to the toolbar dispatcher of the active window, which gives the
// action to its current target. Buttons without an action are the frame's own.
class ToolbarClass : public WindowComponent {
public:
    ToolbarClass() = default;

    // Attaches the dispatcher to its window.
    void Init(WindowManager &window);
    // The target whose control has, or last had, the focus gets the actions.
    void addTarget(ToolbarTarget &target, QWidget *control);
    void setTarget(QWidget *control);
    ToolbarTarget *target() const;

    QCoro::Task<Level> TakeEvent(const WindowEvent &event) override;
    void Kill() override;

    // The frame's side.
    static void setAction(QAbstractButton *button, ToolbarAction action);
    static ToolbarAction actionOf(const QObject *button);
    // Hands the button to the active window; false when no window takes it.
    static bool dispatch(QAbstractButton *button);

private:
    struct Target {
        ToolbarTarget *target;
        QPointer<QWidget> control;
    };
    WindowManager *m_window = nullptr;
    std::vector<Target> m_targets;
    int m_current = -1;
};

} // namespace fw
