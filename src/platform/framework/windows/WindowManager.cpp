#include "platform/framework/windows/WindowManager.h"

#include "platform/framework/windows/WindowManagerImpl.h"

#include "platform/framework/messages/MessageIds.h"
#include "platform/framework/windows/FrameRegistry.h"
#include "platform/framework/windows/ToolbarClass.h"
#include "platform/runtime/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace fw {

namespace {

constexpr char kDesign[] = "fw.design";

// The client area of a window: its design size is the size it asks for.
class ClientArea : public QWidget {
public:
    explicit ClientArea(QSize design) : m_design(design) { }
    QSize sizeHint() const override { return m_design; }

private:
    QSize m_design;
};

std::vector<WindowManager *> &openWindows()
{
    static std::vector<WindowManager *> list;
    return list;
}

int keyCombination(const QKeyEvent *e)
{
    return int(e->modifiers() & ~Qt::KeypadModifier) | e->key();
}

} // namespace

WindowManager::CloseDown *WindowManager::CloseDown::current = nullptr;

void WindowManager::CloseDown::windowClosed()
{
    if (!current)
        return;
    const auto &open = openWindows();
    const bool onlyFrame = std::all_of(open.begin(), open.end(), [](WindowManager *w) {
        return w->topLevel() && w->topLevel() == FrameRegistry::frame();
    });
    if (onlyFrame)
        current->done.set();
}

WindowManager::WindowManager(rt::LogicalThread &thread, Errors errors)
    : WindowForm(static_cast<QObject &>(*this)), d(std::make_unique<Impl>()), m_thread(thread), m_errors(errors)
{
}

// Left however Run is left: at its end, by an exception, or with its frame
// destroyed while it waits. The procedure's Kill runs while its parts are there.
class WindowManager::RunEnd {
public:
    explicit RunEnd(WindowManager &window) : m_window(window) { }
    RunEnd(const RunEnd &) = delete;
    RunEnd &operator=(const RunEnd &) = delete;
    ~RunEnd()
    {
        if (!m_window.d->killed)
            m_window.Kill();
        m_window.forgetProcedure();
    }

private:
    WindowManager &m_window;
};

WindowManager::~WindowManager()
{
    // The derived window's members, its components among them, are gone by
    // now: only what is the window manager's own is ended here.
    if (!d->killed) {
        d->killed = true;
        endWindow();
        closeRelations();
    }
    forgetProcedure();
    if (d->top && !d->adopted)
        delete d->top.data();
}

QCoro::Task<Response> WindowManager::Run()
{
    const RunEnd end(*this);
    if (Init() == Benign)
        co_await Ask();
    Kill();
    co_return response;
}

QCoro::Task<Response> WindowManager::Run(int number, Request)
{
    (void)number;
    co_return RequestCancelled;
}

Level WindowManager::Init()
{
    if (!ProcedureName.isEmpty() && m_errors && !d->procedureRegistered) {
        m_errors.SetProcedureName(ProcedureName);
        d->procedureRegistered = true;
    }
    OriginalRequest = Request(m_thread.GlobalRequest);
    request = OriginalRequest;
    response = RequestCancelled;
    m_thread.GlobalRequest = 0;
    m_thread.GlobalResponse = 0;
    Dead = false;
    return Benign;
}

QCoro::Task<> WindowManager::Ask()
{
    if (Dead || !d->opened)
        co_return;
    while (!d->closing) {
        if (d->acceptAllPending) {
            d->acceptAllPending = false;
            const Level passed = co_await acceptAll();
            if (passed == Fatal)
                break;
            continue;
        }
        if (d->queue.empty())
            co_await NextEvent{d.get()};
        if (d->closing)
            break;
        if (d->queue.empty())
            continue;
        m_event = d->queue.front();
        d->queue.pop_front();
        if (m_event.event == Event::Timer)
            d->timerPending = false;
        if (m_event.event == Event::Accepted) {
            if (const Binding *b = d->binding(m_event.control))
                b->update();
        }
        const Event taken = m_event.event;
        const Level l = co_await TakeEvent();
        if (l == Fatal || d->closing)
            break;
        if (taken == Event::CloseDown && CloseDown::current) {
            // This window stays: the frame does not close, and the other windows keep what they had.
            CloseDown::current->refused = true;
            for (WindowManager *w : openWindows()) {
                auto &q = w->d->queue;
                q.erase(std::remove_if(q.begin(), q.end(),
                                       [](const WindowEvent &e) { return e.event == Event::CloseDown; }),
                        q.end());
            }
            CloseDown::current->done.set();
        }
    }
    d->closing = true;
}

Level WindowManager::Kill()
{
    if (d->killed)
        return Notify;
    d->killed = true;
    for (WindowComponent *c : d->components)
        c->Kill();
    endWindow();
    closeRelations();
    return Benign;
}

void WindowManager::OpenRelation(RelationManager &relation)
{
    relation.Open();
    d->relations.push_back(&relation);
}

void WindowManager::closeRelations()
{
    for (RelationManager *r : std::exchange(d->relations, {}))
        r->Close();
}

// The window leaves the screen and the lists of open windows; its caller's window takes over.
void WindowManager::endWindow()
{
    if (d->timer)
        d->timer->stop();
    m_thread.GlobalResponse = response == NoResponse ? RequestCancelled : response;

    auto &open = openWindows();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    if (d->top) {
        // This window had the user: the sub-window the frame shows active, a
        // window of its own that is active, or one kept out of sight while
        // the user waited (the focus went elsewhere when its caller stopped
        // taking input).
        const bool hadUser = d->sub
            ? d->sub->mdiArea() && d->sub->mdiArea()->activeSubWindow() == d->sub
            : d->top->isActiveWindow() || !d->top->isVisible() || d->top->testAttribute(Qt::WA_DontShowOnScreen);
        if (d->opened)
            m_thread.popWindow(d->top);
        d->allowClose = true;
        if (d->opened || d->adopted) {
            d->top->close();
        } else {
            d->top->deleteLater();
        }
        if (hadUser)
            giveUserToCaller();
    }
    Dead = true;
    CloseDown::windowClosed();
    emit closed();
}

// The caller's window takes over where this one was: in front, with the focus it had.
void WindowManager::giveUserToCaller()
{
    QWidget *caller = m_thread.topWindow();
    if (!caller || !caller->isVisible())
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(caller); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    QWidget *focus =
        d->callerFocus && caller->isAncestorOf(d->callerFocus) ? d->callerFocus.data() : caller->focusWidget();
    if (focus)
        focus->setFocus(Qt::ActiveWindowFocusReason);
    caller->window()->activateWindow();
}

void WindowManager::forgetProcedure()
{
    if (d->procedureRegistered) {
        d->procedureRegistered = false;
        m_errors.SetProcedureName();
    }
}

QCoro::Task<Level> WindowManager::TakeEvent()
{
    // Components take an accepted control inside TakeAccepted, after the
    // procedure's own handling has had its turn to prepare.
    if (m_event.event != Event::Accepted) {
        const Level taken = co_await componentsTakeEvent();
        if (taken != Benign)
            co_return taken;
    }
    Level l = Benign;
    switch (m_event.event) {
    case Event::Accepted:
        l = co_await TakeAccepted();
        break;
    case Event::Completed:
        l = co_await TakeCompleted();
        break;
    case Event::NewSelection:
        if (qobject_cast<QTabWidget *>(field()))
            Reset(false);
        break;
    case Event::AlertKey:
        if (m_event.key == HistoryKey && restoreHistory(field())) {
            Display(field());
            co_return Notify;
        }
        break;
    default:
        break;
    }
    if (l != Benign)
        co_return l;
    if (field() || m_event.action)
        l = co_await TakeFieldEvent();
    else
        l = co_await TakeWindowEvent();
    co_return l;
}

// The components in turn, until one takes the event fully (Notify) or closes the window (Fatal).
QCoro::Task<Level> WindowManager::componentsTakeEvent()
{
    // A copy: the list may grow while a handler is suspended.
    const std::vector<WindowComponent *> components = d->components;
    for (WindowComponent *c : components) {
        const Level l = co_await c->TakeEvent(m_event);
        if (l == Notify)
            co_return Notify;
        if (l == Fatal) {
            d->closing = true;
            co_return Fatal;
        }
    }
    co_return Benign;
}

QCoro::Task<Level> WindowManager::TakeAccepted()
{
    const Level taken = co_await componentsTakeEvent();
    if (taken != Benign)
        co_return taken;
    QWidget *control = field();
    if (!control)
        co_return Benign;
    if (auto it = d->validations.find(control); it != d->validations.end() && !it->second()) {
        Select(control);
        co_return Notify;
    }
    // A toolbar button of the frame that acts on the window the user works in.
    if (auto *button = qobject_cast<QAbstractButton *>(control);
        button && ToolbarClass::ActionOf(button) != ToolbarAction::None && Of(button) == this) {
        ToolbarClass::Dispatch(button);
        co_return Notify;
    }
    for (const auto &[item, r] : d->closeItems) {
        if (item == control) {
            response = r;
            Post(Event::CloseWindow);
            co_return Benign;
        }
    }
    if (control == OkControl) {
        if (request == ViewRecord)
            Post(Event::CloseWindow);
        else
            d->acceptAllPending = true;
    }
    co_return Benign;
}

QCoro::Task<Level> WindowManager::TakeWindowEvent()
{
    switch (m_event.event) {
    case Event::OpenWindow:
        selectFirstField();
        break;
    case Event::CloseWindow:
    case Event::CloseDown:
        co_return co_await TakeCloseEvent();
    default:
        break;
    }
    co_return Benign;
}

QCoro::Task<Level> WindowManager::TakeFieldEvent()
{
    co_return Benign;
}

QCoro::Task<Level> WindowManager::TakeCloseEvent()
{
    if (d->top && d->top == FrameRegistry::frame()) {
        // Held in a variable: GCC 12 ends the awaited task too early when co_await sits in a condition.
        const Level others = co_await closeOthers();
        if (others != Benign)
            co_return Notify;
    }
    if (cancelForm() != Benign)
        co_return Notify;
    d->closing = true;
    co_return Fatal;
}

// Closing the frame closes every other window first; one that stays keeps the frame open.
QCoro::Task<Level> WindowManager::closeOthers()
{
    std::vector<WindowManager *> others;
    for (WindowManager *w : openWindows()) {
        if (w != this)
            others.push_back(w);
    }
    if (others.empty() || CloseDown::current)
        co_return Benign;
    CloseDown state;
    CloseDown::current = &state;
    for (WindowManager *w : others)
        w->Post(Event::CloseDown);
    co_await state.done;
    CloseDown::current = nullptr;
    const auto &open = openWindows();
    const bool othersLeft = std::any_of(open.begin(), open.end(), [this](WindowManager *w) { return w != this; });
    co_return state.refused || othersLeft ? Notify : Benign;
}

void WindowManager::Reset(bool force)
{
    for (WindowComponent *c : d->components)
        c->Reset(force);
    Display();
}

void WindowManager::PrimeFields() { }

void WindowManager::SetAlerts()
{
    for (WindowComponent *c : d->components)
        c->SetAlerts();
}

void WindowManager::Update()
{
    for (WindowComponent *c : d->components)
        c->Update();
    for (const Binding &b : d->bindings)
        b.update();
}

QWidget *WindowManager::CreateWindow(const WindowSpec &layout)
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
                Post(Event::GainFocus);
            else if (!(now & Qt::WindowActive) && (before & Qt::WindowActive))
                Post(Event::LoseFocus);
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

void WindowManager::SetWindow(QWidget *topLevel)
{
    d->top = topLevel;
    d->client = topLevel;
    d->adopted = true;
    topLevel->installEventFilter(this);
}

void WindowManager::Open()
{
    if (!d->top || d->opened)
        return;
    d->opened = true;
    // Taking input from the caller moves its focus away; it gets it back when this window ends.
    if (QWidget *caller = m_thread.topWindow(); caller && caller->isAncestorOf(QApplication::focusWidget()))
        d->callerFocus = QApplication::focusWidget();
    const QList<QWidget *> controls = d->client->findChildren<QWidget *>();
    for (QWidget *w : controls) {
        if (w->objectName().startsWith(QLatin1Char('?')))
            Watch(w);
    }
    openWindows().push_back(this);
    if (d->sub) {
        d->sub->show();
        if (QMdiArea *area = d->sub->mdiArea())
            area->setActiveSubWindow(d->sub);
    } else {
        d->top->show();
        d->top->activateWindow();
    }
    // Controls inside tab pages are placed once the sheet has laid its pages out.
    for (QWidget *w : controls) {
        const QVariant design = w->property(kDesign);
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
    Display();
    SetAlerts();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && d->client && d->client->isAncestorOf(now) && d->watched.count(now))
            Post(Event::Selected, now);
    });
    d->queue.push_front({Event::OpenWindow, nullptr, nullptr, 0});
    if (CloseDown::current)
        Post(Event::CloseDown);
}

bool WindowManager::isOpen() const
{
    return d->opened && !d->killed;
}

bool WindowManager::CloseRequested() const
{
    return d->closing || d->killed || std::any_of(d->queue.begin(), d->queue.end(), [](const WindowEvent &e) {
               return e.event == Event::CloseWindow || e.event == Event::CloseDown;
           });
}

void WindowManager::SetCaption(const QString &caption)
{
    if (d->top)
        d->top->setWindowTitle(caption);
}

void WindowManager::SetTimer(int hundredths)
{
    if (!d->timer) {
        d->timer = new QTimer(this);
        connect(d->timer, &QTimer::timeout, this, [this] { Post(Event::Timer); });
    }
    if (hundredths > 0)
        d->timer->start(hundredths * 10);
    else
        d->timer->stop();
}

DialogUnits WindowManager::units() const
{
    return d->client ? DialogUnits(d->client.data()) : DialogUnits(QApplication::font());
}

void WindowManager::AddItem(WindowComponent &component)
{
    d->components.push_back(&component);
}

void WindowManager::AddItem(QWidget *control, Response r)
{
    d->closeItems.emplace_back(control, r);
    Watch(control);
}

void WindowManager::Post(Event e, QWidget *control)
{
    if (d->killed)
        return;
    if (e == Event::Timer) {
        if (d->timerPending)
            return;
        d->timerPending = true;
    }
    d->queue.push_back({e, control, nullptr, 0});
    wake();
}

void WindowManager::Post(Event e, QAction *action)
{
    if (d->killed)
        return;
    d->queue.push_back({e, nullptr, action, 0});
    wake();
}

void WindowManager::PostKey(QWidget *control, int key)
{
    if (d->killed)
        return;
    d->queue.push_back({Event::AlertKey, control, nullptr, key});
    wake();
}

void WindowManager::wake()
{
    // The loop is this window's own: it must not go on once the window is gone.
    if (auto h = std::exchange(d->waiter, {}))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [h, self = QPointer<WindowManager>(this)] {
                if (self)
                    h.resume();
            },
            Qt::QueuedConnection);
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

std::vector<WindowManager *> WindowManager::OpenWindows()
{
    return openWindows();
}

WindowManager *WindowManager::Active()
{
    if (QMdiArea *area = FrameRegistry::area()) {
        if (QMdiSubWindow *sub = area->activeSubWindow()) {
            for (WindowManager *w : openWindows()) {
                if (w->subWindow() == sub)
                    return w;
            }
        }
    }
    return Of(QApplication::activeWindow());
}

WindowManager *WindowManager::Of(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        for (WindowManager *w : openWindows()) {
            if (w->topLevel() == widget)
                return w;
        }
    }
    return nullptr;
}

bool WindowManager::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == d->top && e->type() == QEvent::Close) {
        if (d->allowClose)
            return false;
        // The loop decides: a form may ask first.
        e->ignore();
        if (d->opened && !d->killed)
            Post(Event::CloseWindow);
        return true;
    }
    if (e->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, e);
    auto *key = static_cast<QKeyEvent *>(e);
    if (watched != d->client) {
        auto *control = qobject_cast<QWidget *>(watched);
        if (keyCombination(key) == HistoryKey) {
            PostKey(control, HistoryKey);
            return true;
        }
        return QObject::eventFilter(watched, e);
    }
    // Enter that no control took presses the focused button, else the default button.
    if (!d->adopted && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        if (auto *button = qobject_cast<QPushButton *>(focus); button && d->client->isAncestorOf(button)) {
            button->click();
            return true;
        }
        for (QPushButton *b : d->client->findChildren<QPushButton *>()) {
            if (b->isDefault() && b->isEnabled() && b->isVisible()) {
                b->click();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, e);
}

} // namespace fw
