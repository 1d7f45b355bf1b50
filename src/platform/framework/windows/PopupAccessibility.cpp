/*
 * Makes open popup menus visible to screen readers as children of the application. newPopup marks
 * a menu with a property, and the application's accessible object, supplied by the installed
 * factory, appends the visible marked menus to the children Qt lists itself.
 */
#include "platform/framework/windows/PopupAccessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QMenu>

namespace fw {

namespace {

const char kPopupProperty[] = "fw.popup";

class ProgramAccessible : public QAccessibleApplication {
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(popups().size()); }

    // With two windows and one popup, childCount is 3, indexes 0 and 1 go to the base class, and
    // index 2 becomes 0 in the popup list; index 3 gives null.
    QAccessibleInterface *child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QWidget *> open = popups();
        index -= windows;
        return index < open.size() ? QAccessible::queryAccessibleInterface(open.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int window = QAccessibleApplication::indexOfChild(child);
        // Returns before the child is dereferenced below, so a null child gets the base class's
        // answer.
        if (window >= 0 || !child)
            return window;
        const auto at = popups().indexOf(qobject_cast<QWidget *>(child->object()));
        return at < 0 ? -1 : QAccessibleApplication::childCount() + int(at);
    }

private:
    // Gathered anew on every call, so an index holds only until a popup opens or closes. The three
    // overrides must share this list, or counts and indexes would disagree.
    static QList<QWidget *> popups()
    {
        QList<QWidget *> open;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->property(kPopupProperty).toBool() && w->isVisible())
                open << w;
        }
        return open;
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (object == qApp && className == QLatin1String("QApplication"))
        return new ProgramAccessible;
    // Null tells Qt that this factory does not serve the object, and Qt goes on to its other
    // factories.
    return nullptr;
}

} // namespace

void installPopupAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
    // An interface made for the application before is made again, by the factory.
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    if (app && !dynamic_cast<ProgramAccessible *>(app))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(app));
}

// The menu has no parent to delete it: it deletes itself on closing, or is deleted after its
// control is destroyed, so callers must not keep a plain pointer past either.
QMenu *newPopup(QWidget *control)
{
    // Without a parent widget its reader's parent is the application, which lists it.
    auto *menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setProperty(kPopupProperty, true);
    if (control)
        QObject::connect(control, &QObject::destroyed, menu, &QObject::deleteLater);
    return menu;
}

} // namespace fw
