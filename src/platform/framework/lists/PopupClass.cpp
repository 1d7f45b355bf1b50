/*
 * Entries collect in m_items through the add methods, and Ask builds a fresh QMenu from them at
 * each call, so the same entries can be opened again until Kill empties them. A mimicked control's
 * state is read while the menu is built.
 */
#include "platform/framework/lists/PopupClass.h"

#include "platform/framework/windows/PopupAccessibility.h"

#include <QAbstractButton>
#include <QMenu>

namespace fw {

PopupClass::PopupClass(QObject *parent) : QObject(parent) { }

PopupClass::~PopupClass() = default;

void PopupClass::AddItem(const QString &text, const QString &name, std::function<void()> action)
{
    m_items.push_back({text, name, nullptr, std::move(action), false});
}

void PopupClass::addItemMimic(const QString &text, const QString &name, QAbstractButton *control)
{
    m_items.push_back({text, name, control, {}, false});
}

void PopupClass::addSeparator()
{
    m_items.push_back({QStringLiteral("-"), {}, nullptr, {}, true});
}

void PopupClass::Kill()
{
    m_items.clear();
}

QStringList PopupClass::texts() const
{
    QStringList out;
    for (const Item &i : m_items)
        out << i.text;
    return out;
}

QMenu *PopupClass::Ask(QWidget *parent, const QPoint &global)
{
    QMenu *menu = newPopup(parent);
    // The entries stand as built: a separator is where it was put.
    menu->setSeparatorsCollapsible(false);
    bool any = false;
    for (const Item &i : m_items) {
        if (i.separator) {
            menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(i.text);
        a->setObjectName(i.name);
        if (i.control) {
            // isHidden() is true only for a control hidden itself, so one whose parent window is
            // not on screen still gets a visible entry.
            a->setVisible(!i.control->isHidden());
            a->setEnabled(i.control->isEnabled());
            // The entry runs as the control does; a control gone by then does nothing.
            connect(a, &QAction::triggered, i.control.data(), [c = i.control] {
                // popup() does not wait, so the control may have been disabled since the menu was
                // built.
                if (c && c->isEnabled())
                    c->click();
            });
        } else if (i.action) {
            // With this as context, destroying the PopupClass drops the connection even while the
            // menu is open.
            connect(a, &QAction::triggered, this, i.action);
        }
        // Separators never get here, so a menu of separators and hidden entries counts as empty.
        any = any || a->isVisible();
    }
    if (!any) {
        delete menu;
        return nullptr;
    }
    menu->popup(global);
    return menu;
}

} // namespace fw
