#include "platform/framework/windows/WindowPlacement.h"

#include "platform/framework/files/INIClass.h"
#include "platform/framework/windows/DialogUnits.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace fw {

namespace WindowPlacement {

void restore(QWidget *window, const INIClass *ini, const QString &section, bool resizable)
{
    if (!window || !ini || !ini->isInitialised())
        return;
    const auto placement = ini->fetchWindow(section);
    if (!placement)
        return;
    if (placement->geometry) {
        const DialogUnits du(window);
        const QRect &g = *placement->geometry;
        QRect r(du.point(g.x(), g.y()), resizable ? du.size(g.width(), g.height()) : window->size());
        // A place on a screen that is gone: the window keeps its size on the primary screen.
        const bool onScreen = QGuiApplication::screenAt(r.center()) != nullptr;
        if (!onScreen) {
            if (const QScreen *primary = QGuiApplication::primaryScreen())
                r.moveCenter(primary->availableGeometry().center());
        }
        window->setGeometry(r);
    }
    if (placement->maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void Store(const QWidget *window, INIClass *ini, const QString &section)
{
    if (!window || !ini || !ini->isInitialised())
        return;
    INIClass::WindowPlacement p;
    // A maximised window that was then minimised is minimised: Qt keeps both states.
    p.minimized = window->isMinimized();
    p.maximized = window->isMaximized() && !p.minimized;
    if (!p.maximized && !p.minimized) {
        const DialogUnits du(window);
        const QRect g = window->geometry();
        p.geometry = QRect(du.toX(g.x()), du.toY(g.y()), du.toX(g.width()), du.toY(g.height()));
    }
    ini->updateWindow(section, p);
}

} // namespace WindowPlacement

} // namespace fw
