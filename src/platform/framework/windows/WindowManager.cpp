/*
 * Runs one window as a coroutine: Run calls Init, waits in Ask until the window closes, then calls
 * Kill. The post functions append to a queue and wake the loop; Ask takes one event at a time, so
 * a handler that awaits another procedure holds back the events behind it. Once d->killed is set,
 * posts are dropped and a second Kill does nothing. Components and relations are held as plain
 * pointers and must outlive their use here.
 */
#include "platform/framework/windows/WindowManager.h"

#include "platform/framework/windows/WindowManagerImpl.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

// The window's life and its loop: Run, Init, Ask and Kill, the queue that
// Qt's signals post into, the timer, and the components and relations that
// live with the window.
namespace fw {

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
        // After a normal Run this is already set. Otherwise the call is virtual and still reaches
        // the derived class's Kill, which the window manager's own destructor could not.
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
    // Kill runs even when Init refused and Ask was skipped, and before response is read, so an
    // override can still change the result.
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
    // The request is taken once, so that a procedure called from this window does not find it left
    // over.
    m_thread.GlobalRequest = 0;
    m_thread.GlobalResponse = 0;
    Dead = false;
    return Benign;
}

QCoro::Task<> WindowManager::Ask()
{
    // Without an open window nothing would ever post a close, and the loop would wait for good.
    if (Dead || !d->opened)
        co_return;
    while (!d->closing) {
        // A pending accept-all pass goes ahead of queued events. Unless it is Fatal, the loop
        // starts over so that closing is checked again.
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
        // The loop can be woken without an event; it then goes back to look for a pending pass.
        if (d->queue.empty())
            continue;
        m_event = d->queue.front();
        d->queue.pop_front();
        // Cleared before the event is handled, so a tick during the handler can queue the next
        // one.
        if (m_event.event == Event::Timer)
            d->timerPending = false;
        // The bound variable gets the control's value first, so that handlers see what was
        // entered.
        if (m_event.event == Event::Accepted) {
            if (const Binding *b = d->binding(m_event.control))
                b->update();
        }
        // Copied because the check after the await is about this event, whatever m_event holds by
        // then.
        const Event taken = m_event.event;
        const Level l = co_await TakeEvent();
        if (l == Fatal || d->closing)
            break;
        // Still here after a CloseDown: the window refused to close, and the closing of the frame
        // has to learn of it.
        if (taken == Event::CloseDown)
            CloseDown::windowStayed();
    }
    d->closing = true;
}

Level WindowManager::Kill()
{
    if (d->killed)
        return Notify;
    // Set before the components are ended, so that nothing they do can post an event or enter Kill
    // again.
    d->killed = true;
    for (WindowComponent *c : d->components)
        c->Kill();
    endWindow();
    closeRelations();
    return Benign;
}

void WindowManager::openRelation(RelationManager &relation)
{
    relation.open();
    d->relations.push_back(&relation);
}

void WindowManager::closeRelations()
{
    // The list is emptied before the first close, so a second call finds nothing and each open is
    // matched by one close.
    for (RelationManager *r : std::exchange(d->relations, {}))
        r->close();
}

void WindowManager::Reset(bool force)
{
    for (WindowComponent *c : d->components)
        c->Reset(force);
    display();
}

void WindowManager::PrimeFields() { }

void WindowManager::setAlerts()
{
    for (WindowComponent *c : d->components)
        c->setAlerts();
}

void WindowManager::update()
{
    for (WindowComponent *c : d->components)
        c->update();
    for (const Binding &b : d->bindings)
        b.update();
}

void WindowManager::AddItem(WindowComponent &component)
{
    d->components.push_back(&component);
}

void WindowManager::AddItem(QWidget *control, Response r)
{
    d->closeItems.emplace_back(control, r);
    watch(control);
}

void WindowManager::post(Event e, QWidget *control)
{
    if (d->killed)
        return;
    if (e == Event::Timer) {
        // A timer that fires 30 times while a handler is waiting leaves one event in the queue,
        // not 30.
        if (d->timerPending)
            return;
        d->timerPending = true;
    }
    d->queue.push_back({e, control, nullptr, 0});
    wake();
}

void WindowManager::post(Event e, QAction *action)
{
    if (d->killed)
        return;
    d->queue.push_back({e, nullptr, action, 0});
    wake();
}

void WindowManager::postKey(QWidget *control, int key)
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

void WindowManager::setTimer(int hundredths)
{
    if (!d->timer) {
        d->timer = new QTimer(this);
        connect(d->timer, &QTimer::timeout, this, [this] { post(Event::Timer); });
    }
    // Qt counts in milliseconds: 50 hundredths become 500. Starting a running timer restarts it
    // with the new interval.
    if (hundredths > 0)
        d->timer->start(hundredths * 10);
    else
        d->timer->stop();
}

} // namespace fw
