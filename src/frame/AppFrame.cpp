/*
 * Builds the main window in its constructor: first the font, then the MDI area, the menus, the
 * toolbar and the status bar, whose measures come from that font. Entries with a standard action
 * are connected here; the Browse entries and the toolbar button are only kept in members, for the
 * frame's window manager to watch. Text for the first status zone comes from focus changes, menu
 * hovering and status-tip events, and all three routes end in showStatus. Where no menu or tip
 * supplies a text, focusStatus looks up the one of the focused control.
 */
#include "frame/AppFrame.h"

#include "frame/AppIcon.h"
#include "frame/ToolbarButton.h"
#include "platform/framework/windows/AccessKeys.h"
#include "platform/framework/windows/DialogUnits.h"
#include "platform/framework/windows/FrameRegistry.h"
#include "platform/framework/windows/PopupAccessibility.h"
#include "platform/framework/windows/StandardActions.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

using fw::StandardActions;

namespace {

QAction *entry(QMenu *menu, const char *name, const QString &text, const QString &status)
{
    QAction *a = menu->addAction(text);
    // fillWindowList finds ?ARRANGE by this name, so the names are more than labels.
    a->setObjectName(QString::fromLatin1(name));
    a->setStatusTip(status);
    return a;
}

QMenu *menu(QMenuBar *bar, const char *name, const QString &text, const QString &status = {})
{
    QMenu *m = bar->addMenu(text);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    // The hovered signal of the bar hands over the menu's action, not the menu, so the status text
    // has to sit on the action.
    m->menuAction()->setStatusTip(status);
    return m;
}

} // namespace

AppFrame::AppFrame()
{
    setObjectName(QStringLiteral("APPFRAME"));
    setWindowTitle(QStringLiteral("Application"));
    setWindowIcon(appIcon());
    // Set before anything is built: the toolbar, the status bar and the frame's size are all
    // computed in dialog units of this font.
    setFont(fw::windowFont(QStringLiteral("MS Sans Serif"), 8));
    // Otherwise a right click on the toolbar would bring up QMainWindow's own popup, from which
    // the toolbar can be hidden.
    setContextMenuPolicy(Qt::NoContextMenu);

    m_area = new QMdiArea;
    m_area->setObjectName(QStringLiteral("MDIAREA"));
    m_area->setBackground(palette().brush(QPalette::Dark));
    // Children larger than the frame scroll, as in any MDI frame, rather than forcing it to grow.
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_area);

    buildMenus();
    buildToolbar();
    buildStatusBar();
    resize(fw::DialogUnits(font()).size(421, 268));
    // The active window's controls take their letters before the menus do.
    new fw::AccessKeys(this);
    // The lists' popups are read as the menus are.
    fw::installPopupAccessibility();

    // The connection is kept so that the destructor can cut it by hand.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] {
        // With a menu open, the zone belongs to the hovered entry, and a focus change must not
        // replace its text.
        if (!QApplication::activePopupWidget())
            showStatus(focusStatus());
    });
}

// The focus moves while the frame's children are destroyed; by then this is no frame to show it.
AppFrame::~AppFrame()
{
    // Having `this` as context is not enough: Qt drops such connections in ~QObject, which runs
    // after m_zones is gone and after ~QWidget has deleted the children.
    disconnect(m_focusWatch);
}

void AppFrame::buildMenus()
{
    QMenuBar *bar = menuBar();

    QMenu *file = menu(bar, "?FILEMENU", QStringLiteral("&File"));
    connect(entry(file, "?PRINTSETUP", QStringLiteral("&Print Setup ..."), QStringLiteral("Setup printer")),
            &QAction::triggered, this, [this] { StandardActions::printSetup(this); });
    file->addSeparator();
    // Exit only closes the frame, so it passes through the same close event as the title bar's
    // button.
    connect(entry(file, "?EXIT", QStringLiteral("E&xit"), QStringLiteral("Exit this application")), &QAction::triggered,
            this, &QWidget::close);

    QMenu *edit = menu(bar, "?EDITMENU", QStringLiteral("&Edit"));
    connect(entry(edit, "?CUT", QStringLiteral("Cu&t"), QStringLiteral("Remove item to Windows Clipboard")),
            &QAction::triggered, this, &StandardActions::cut);
    connect(entry(edit, "?COPY", QStringLiteral("&Copy"), QStringLiteral("Copy item to Windows Clipboard")),
            &QAction::triggered, this, &StandardActions::copy);
    connect(entry(edit, "?PASTE", QStringLiteral("&Paste"), QStringLiteral("Paste contents of Windows Clipboard")),
            &QAction::triggered, this, &StandardActions::paste);

    QMenu *browse = menu(bar, "?BROWSEMENU", QStringLiteral("&Browse"));
    m_browsePeople =
        entry(browse, "?BROWSEPEOPLE", QStringLiteral("Browse the people file"), QStringLiteral("Browse people"));
    browse->addSeparator();
    // With an empty status text, hovering over this entry blanks the zone.
    m_browseOtros = entry(browse, "?BROWSEOTROS", QStringLiteral("Cargar Desde Archivo"), QString());
    m_cargaRapida = entry(browse, "?BROWSERAPIDA", QStringLiteral("Carga &Rápida Desde Archivo..."),
                          QStringLiteral("Cargar un archivo entero de una vez, revisado antes de escribir"));
    m_exportar = entry(browse, "?BROWSEEXPORTAR", QStringLiteral("&Exportar a Archivo..."),
                       QStringLiteral("Escribir en un archivo las personas de la lista activa, o todas"));
    m_cargasRealizadas = entry(browse, "?BROWSECARGAS", QStringLiteral("Cargas Realizadas"),
                               QStringLiteral("Las cargas hechas, con sus cifras; deshacer una de ellas"));

    QMenu *window = menu(bar, "?WINDOWMENU", QStringLiteral("&Window"), QStringLiteral("Create and Arrange windows"));
    connect(entry(window, "?TILE", QStringLiteral("T&ile"), QStringLiteral("Make all open windows visible")),
            &QAction::triggered, this, [this] { StandardActions::Tile(m_area); });
    connect(entry(window, "?CASCADE", QStringLiteral("&Cascade"), QStringLiteral("Stack all open windows")),
            &QAction::triggered, this, [this] { StandardActions::cascade(m_area); });
    // This has to stay the last fixed entry: fillWindowList takes whatever follows it for the old
    // window list and deletes it.
    QAction *arrange =
        entry(window, "?ARRANGE", QStringLiteral("&Arrange Icons"), QStringLiteral("Align all window icons"));
    connect(arrange, &QAction::triggered, this, [this] { StandardActions::arrangeIcons(m_area); });
    // The list is made afresh each time the menu opens, so titles, order and the check mark are
    // those of that moment.
    connect(window, &QMenu::aboutToShow, this, [this, window] { fillWindowList(window); });

    QMenu *help = menu(bar, "?HELPMENU", QStringLiteral("&Help"), QStringLiteral("Windows Help"));
    connect(
        entry(help, "?HELPINDEX", QStringLiteral("&Contents"), QStringLiteral("View the contents of the help file")),
        &QAction::triggered, this, &StandardActions::helpContents);
    connect(entry(help, "?HELPSEARCH", QStringLiteral("&Search for Help On..."),
                  QStringLiteral("Search for help on a subject")),
            &QAction::triggered, this, &StandardActions::helpSearch);
    connect(entry(help, "?HELPONHELP", QStringLiteral("&How to Use Help"), QStringLiteral("How to use Windows Help")),
            &QAction::triggered, this, &StandardActions::helpOnHelp);

    // A menu's own text shows while the user is on it in the bar; its entries' texts while on them.
    connect(bar, &QMenuBar::hovered, this, [this](QAction *a) { showStatus(a->statusTip()); });
    for (QMenu *m : {file, edit, browse, window, help}) {
        // Keyboard moves within a menu reach no status-tip event on every platform; the signal does.
        connect(m, &QMenu::hovered, this, [this](QAction *a) { showStatus(a->statusTip()); });
        // A closing menu gives the zone back to the focused control.
        connect(m, &QMenu::aboutToHide, this, [this] { showStatus(focusStatus()); });
    }
}

// The standard window list: one entry per open child, the active one checked.
void AppFrame::fillWindowList(QMenu *menu)
{
    // This is a copy of the list, so removing actions from the menu does not disturb the walk.
    const QList<QAction *> actions = menu->actions();
    bool listed = false;
    for (QAction *a : actions) {
        // Tested before the name is compared, so that ?ARRANGE itself stays and removal begins
        // with the action after it, the separator of the previous list.
        if (listed) {
            menu->removeAction(a);
            // removeAction only takes the action out of the menu; without the deletion, old
            // entries would pile up as the menu's children.
            a->deleteLater();
        }
        if (a->objectName() == QLatin1String("?ARRANGE"))
            listed = true;
    }
    const QList<QMdiSubWindow *> children = m_area->subWindowList(QMdiArea::CreationOrder);
    if (children.isEmpty())
        return;
    menu->addSeparator();
    int n = 0;
    for (QMdiSubWindow *sub : children) {
        ++n;
        // Only the first nine get a digit as access key: the third child shows as "&3 " and its
        // title, the tenth as a plain "10 " and its title.
        const QString number = n < 10 ? QStringLiteral("&%1 ").arg(n) : QStringLiteral("%1 ").arg(n);
        QAction *a = menu->addAction(number + sub->windowTitle());
        if (sub == m_area->activeSubWindow()) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        // The action can outlive the child it names; the QPointer turns null when the child is
        // destroyed, and the click then does nothing.
        QPointer<QMdiSubWindow> guard(sub);
        connect(a, &QAction::triggered, this, [this, guard] {
            if (!guard)
                return;
            // Restored first, since activation alone would leave a minimized child as an icon.
            if (guard->isMinimized())
                guard->showNormal();
            m_area->setActiveSubWindow(guard);
        });
    }
}

void AppFrame::buildToolbar()
{
    const fw::DialogUnits du(font());
    QToolBar *bar = addToolBar(QStringLiteral("Toolbar"));
    bar->setObjectName(QStringLiteral("TOOLBAR"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContentsMargins(0, 0, 0, 0);
    // The toolbar lays out the strip as one widget, which leaves the button inside it free to be
    // placed by fixed coordinates.
    auto *strip = new QWidget;
    strip->setFixedHeight(du.y(25));
    // Left margin, button and right margin, 103 units together; the 6 and the 91 must agree with
    // the button's rectangle below.
    strip->setMinimumWidth(du.x(6 + 91 + 6));
    m_cargar = new ToolbarButton(appIcon(), QStringLiteral("Cargar Datos Desde Archivo"), strip);
    m_cargar->setObjectName(QStringLiteral("?BCARGAR"));
    m_cargar->setFont(fw::windowFont(QStringLiteral("Arial"), 8, true));
    m_cargar->setIconSize(QSize(16, 16));
    // A click must not take the focus away from the control the user is working in, whose status
    // text would go with it.
    m_cargar->setFocusPolicy(Qt::NoFocus);
    m_cargar->setGeometry(du.rect(6, 2, 91, 22));
    bar->addWidget(strip);
}

void AppFrame::buildStatusBar()
{
    const fw::DialogUnits du(font());
    QStatusBar *bar = statusBar();
    for (std::size_t i = 0; i < m_zones.size(); ++i) {
        auto *zone = new QLabel;
        zone->setObjectName(QStringLiteral("statusZone%1").arg(i + 1));
        zone->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_zones[i] = zone;
    }
    // The stretch of 1 gives the first zone all the width that the fixed ones leave.
    bar->addWidget(m_zones[0], 1);
    // Widths of zones 2 to 4, in dialog units. The loop reads them one place behind the zone's
    // index, so index 1 gets 80 and index 3 gets 45; another zone in m_zones needs another width
    // here.
    const int widths[] = {80, 120, 45};
    for (std::size_t i = 1; i < m_zones.size(); ++i) {
        m_zones[i]->setFixedWidth(du.x(widths[i - 1]));
        bar->addPermanentWidget(m_zones[i]);
    }
}

// Climbs from the focused widget through its parents, because the focus may sit on an inner part
// of a control, which has no text of its own. The climb ends at the first text found, at a widget
// whose name starts with '?', or at a window. A named control without a text therefore gives an
// empty one and does not borrow its container's. With no focused widget the result is empty too.
QString AppFrame::focusStatus() const
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        const QString text = fw::FrameRegistry::statusText(w);
        if (!text.isEmpty() || w->objectName().startsWith(QLatin1Char('?')) || w->isWindow())
            return text;
    }
    return {};
}

void AppFrame::showStatus(const QString &text)
{
    m_zones[0]->setText(text);
}

bool AppFrame::event(QEvent *e)
{
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent *>(e)->tip();
        // While a menu is open its hovered entry holds the zone; an empty tip
        // from elsewhere does not wipe it.
        if (!tip.isEmpty() || !QApplication::activePopupWidget())
            showStatus(tip.isEmpty() ? focusStatus() : tip);
        // Reported as handled even when the tip was ignored: QMainWindow would otherwise show it
        // as a temporary message over the first zone.
        return true;
    }
    return QMainWindow::event(e);
}
