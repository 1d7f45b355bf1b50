/*
 * Takes a press of a frame button to the list or form last used in the active window. dispatch
 * posts the button as an Accepted event into that window's queue; TakeEvent later reads the action
 * from the button's property and passes it to the current target, which follows the focus.
 */
#include "platform/framework/windows/ToolbarClass.h"

#include "platform/framework/windows/WindowManager.h"

#include <QAbstractButton>
#include <QVariant>

namespace fw {

namespace {
constexpr char kAction[] = "fw.toolbarAction";
} // namespace

void ToolbarClass::Init(WindowManager &window)
{
    m_window = &window;
    window.AddItem(*this);
}

void ToolbarClass::addTarget(ToolbarTarget &target, QWidget *control)
{
    m_targets.push_back({&target, control});
    // The first target added is current at once, so actions have a taker before any control gets
    // the focus.
    if (m_current < 0)
        m_current = int(m_targets.size()) - 1;
}

void ToolbarClass::setTarget(QWidget *control)
{
    // A control that belongs to no target changes nothing: the last target stays current while the
    // focus is elsewhere.
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        if (m_targets[i].control == control)
            m_current = int(i);
    }
}

ToolbarTarget *ToolbarClass::target() const
{
    return m_current >= 0 ? m_targets[std::size_t(m_current)].target : nullptr;
}

QCoro::Task<Level> ToolbarClass::TakeEvent(const WindowEvent &event)
{
    if (event.event == Event::Selected && event.control)
        setTarget(event.control);
    if (event.event != Event::Accepted || !event.control)
        co_return Benign;
    const ToolbarAction action = actionOf(event.control);
    if (action == ToolbarAction::None)
        co_return Benign;
    if (ToolbarTarget *t = target())
        t->takeToolbar(action);
    // The event counts as taken even without a target or when the target declines, since the
    // button is not one of this window's controls.
    co_return Notify;
}

void ToolbarClass::Kill()
{
    m_targets.clear();
    m_current = -1;
}

void ToolbarClass::setAction(QAbstractButton *button, ToolbarAction action)
{
    button->setProperty(kAction, int(action));
}

ToolbarAction ToolbarClass::actionOf(const QObject *button)
{
    const QVariant v = button ? button->property(kAction) : QVariant();
    return v.isValid() ? ToolbarAction(v.toInt()) : ToolbarAction::None;
}

bool ToolbarClass::dispatch(QAbstractButton *button)
{
    if (actionOf(button) == ToolbarAction::None)
        return false;
    WindowManager *active = WindowManager::active();
    // A button inside the active window itself is not routed; false leaves it to the caller.
    if (!active || active->topLevel() == button->window())
        return false;
    active->post(Event::Accepted, button);
    return true;
}

} // namespace fw
