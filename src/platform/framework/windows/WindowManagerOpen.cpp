#include "platform/framework/windows/WindowManagerImpl.h"

#include "platform/framework/windows/FrameRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QScreen>
#include <QStyle>

#include <algorithm>

// The window itself: built as an MDI child or a plain window, or taken from
// the procedure; opened, taking the input from its caller's; and found
// among the windows that are open.
namespace fw {

namespace {

// The client area of a window: its design size is the size it asks for.
class ClientArea : public QWidget {
public:
    explicit ClientArea(QSize design) : m_design(design) { }
    QSize sizeHint() const override { return m_design; }

private:
    QSize m_design;
};

// A second window of the same kind opens cascaded from the first, not exactly on top of it.
void cascadeFromItsKind(QMdiSubWindow *sub)
{
    const QString kind = sub->widget()->objectName();
    const int step = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    const QList<QMdiSubWindow *> others = sub->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    // From the last one of its kind, wherever the area placed this one.
    for (auto o = others.rbegin(); o != others.rend(); ++o) {
        if (*o != sub && (*o)->isVisible() && (*o)->widget() && (*o)->widget()->objectName() == kind) {
            sub->move((*o)->pos() + QPoint(step, step));
            break;
        }
    }
    for (bool onTop = true; onTop;) {
        onTop = std::any_of(others.begin(), others.end(), [&](const QMdiSubWindow *o) {
            return o != sub && o->isVisible() && o->widget() && o->widget()->objectName() == kind
                && o->pos() == sub->pos();
        });
        if (onTop)
            sub->move(sub->pos() + QPoint(step, step));
    }
}

// A window that does not fit the frame's client area makes the frame grow
// to hold it, as far as the screen's free area allows.
void makeRoomFor(QMdiSubWindow *sub)
{
    QMdiArea *area = sub->mdiArea();
    QWidget *frame = area->window();
    if (frame->isMaximized() || frame->isFullScreen() || !frame->screen())
        return;
    const QRect wanted = sub->geometry();
    const QSize view = area->viewport()->size();
    const QSize more(std::max(0, wanted.right() + 1 - view.width()), std::max(0, wanted.bottom() + 1 - view.height()));
    if (more.isNull())
        return;
    const QRect free = frame->screen()->availableGeometry();
    const QRect outer = frame->frameGeometry();
    const QRect inner = frame->geometry();
    const QMargins decoration(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                              outer.bottom() - inner.bottom());
    QRect grown = outer;
    grown.setSize((outer.size() + more).boundedTo(free.size()));
    // Past the screen's right or bottom edge, the frame moves back into it.
    grown.moveRight(std::min(grown.right(), free.right()));
    grown.moveBottom(std::min(grown.bottom(), free.bottom()));
    grown.moveLeft(std::max(grown.left(), free.left()));
    grown.moveTop(std::max(grown.top(), free.top()));
    frame->setGeometry(grown.marginsRemoved(decoration));
}

} // namespace

std::vector<WindowManager *> &WindowManager::Impl::openList()
{
    static std::vector<WindowManager *> list;
    return list;
}

QWidget *WindowManager::createWindow(const WindowSpec &layout)
{
    const DialogUnits du(layout.font);
    const QSize design = du.size(layout.size.width(), layout.size.height());
    auto *client = new ClientArea(design);
    client->setObjectName(layout.name);
    client->setFont(layout.font);
    client->resize(design);
    d->client = client;

    QMdiArea *area = FrameRegistry::area();
    if (layout.mdiChild && area) {
        auto *sub = new QMdiSubWindow;
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWidget(client);
        sub->setWindowTitle(layout.caption);
        if (!layout.resizable) {
            client->setFixedSize(design);
            sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        }
        area->addSubWindow(sub);
        sub->adjustSize();
        if (layout.position)
            sub->move(du.point(layout.position->x(), layout.position->y()));
        d->sub = sub;
        d->top = sub;
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
            if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
                post(Event::GainFocus);
            else if (!(now & Qt::WindowActive) && (before & Qt::WindowActive))
                post(Event::LoseFocus);
        });
    } else {
        client->setAttribute(Qt::WA_DeleteOnClose);
        client->setWindowTitle(layout.caption);
        if (!layout.resizable)
            client->setFixedSize(design);
        if (layout.position)
            client->move(du.point(layout.position->x(), layout.position->y()));
        d->top = client;
    }
    d->top->installEventFilter(this);
    client->installEventFilter(this);
    connect(d->top, &QObject::destroyed, this, [this] {
        // Taken away from under the window (its frame went): the loop ends.
        if (!d->allowClose) {
            d->closing = true;
            wake();
        }
    });
    return client;
}

void WindowManager::setWindow(QWidget *topLevel)
{
    d->top = topLevel;
    d->client = topLevel;
    d->adopted = true;
    topLevel->installEventFilter(this);
}

void WindowManager::open()
{
    if (!d->top || d->opened)
        return;
    d->opened = true;
    // Taking input from the caller moves its focus away; it gets it back when this window ends.
    QWidget *caller = m_thread.topWindow();
    d->called = caller != nullptr;
    if (caller && caller->isAncestorOf(QApplication::focusWidget()))
        d->callerFocus = QApplication::focusWidget();
    const QList<QWidget *> controls = d->client->findChildren<QWidget *>();
    for (QWidget *w : controls) {
        if (w->objectName().startsWith(QLatin1Char('?')))
            watch(w);
    }
    Impl::openList().push_back(this);
    if (d->sub) {
        d->sub->show();
        if (QMdiArea *area = d->sub->mdiArea()) {
            cascadeFromItsKind(d->sub);
            makeRoomFor(d->sub);
            area->setActiveSubWindow(d->sub);
        }
    } else {
        d->top->show();
        d->top->activateWindow();
    }
    // Controls inside tab pages are placed once the sheet has laid its pages out.
    for (QWidget *w : controls) {
        const QVariant design = w->property(kDesignProperty);
        if (design.isValid() && w->parentWidget() && w->parentWidget() != d->client) {
            const QPoint origin = w->parentWidget()->mapTo(d->client.data(), QPoint(0, 0));
            w->setGeometry(design.toRect().translated(-origin));
        }
    }
    m_thread.pushWindow(d->top);
    if (Primary && request == ViewRecord) {
        for (const Binding &b : d->bindings) {
            if (auto *entry = qobject_cast<QLineEdit *>(b.control()))
                entry->setReadOnly(true);
        }
    }
    display();
    setAlerts();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && d->client && d->client->isAncestorOf(now) && d->watched.count(now))
            post(Event::Selected, now);
    });
    d->queue.push_front({Event::OpenWindow, nullptr, nullptr, 0});
    if (CloseDown::current)
        post(Event::CloseDown);
}

bool WindowManager::isOpen() const
{
    return d->opened && !d->killed;
}

void WindowManager::setCaption(const QString &caption)
{
    if (d->top)
        d->top->setWindowTitle(caption);
}

DialogUnits WindowManager::units() const
{
    return d->client ? DialogUnits(d->client.data()) : DialogUnits(QApplication::font());
}

QWidget *WindowManager::window() const
{
    return d->client;
}

QMdiSubWindow *WindowManager::subWindow() const
{
    return d->sub;
}

QWidget *WindowManager::topLevel() const
{
    return d->top;
}

std::vector<WindowManager *> WindowManager::openWindows()
{
    return Impl::openList();
}

WindowManager *WindowManager::active()
{
    if (QMdiArea *area = FrameRegistry::area()) {
        if (QMdiSubWindow *sub = area->activeSubWindow()) {
            for (WindowManager *w : Impl::openList()) {
                if (w->subWindow() == sub)
                    return w;
            }
        }
    }
    return of(QApplication::activeWindow());
}

WindowManager *WindowManager::of(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        for (WindowManager *w : Impl::openList()) {
            if (w->topLevel() == widget)
                return w;
        }
    }
    return nullptr;
}

} // namespace fw
