#include "platform/framework/windows/WindowManagerImpl.h"

#include "platform/framework/windows/FrameRegistry.h"

#include <QMainWindow>
#include <QMdiArea>

#include <algorithm>

// How a window closes: the close event and the form's question, the frame's
// closing of every other window first, and the window leaving the screen
// with its caller's window taking over.
namespace fw {

WindowManager::CloseDown *WindowManager::CloseDown::current = nullptr;

void WindowManager::CloseDown::windowClosed()
{
    if (!current)
        return;
    const auto &open = Impl::openList();
    const bool onlyFrame = std::all_of(open.begin(), open.end(), [](WindowManager *w) {
        return w->topLevel() && w->topLevel() == FrameRegistry::frame();
    });
    if (onlyFrame)
        current->done.set();
}

void WindowManager::CloseDown::windowStayed()
{
    if (!current)
        return;
    // The frame does not close, and the other windows keep what they had.
    current->refused = true;
    for (WindowManager *w : Impl::openList()) {
        auto &q = w->d->queue;
        q.erase(std::remove_if(q.begin(), q.end(), [](const WindowEvent &e) { return e.event == Event::CloseDown; }),
                q.end());
    }
    current->done.set();
}

QCoro::Task<Level> WindowManager::takeCloseEvent()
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
    for (WindowManager *w : Impl::openList()) {
        if (w != this)
            others.push_back(w);
    }
    if (others.empty() || CloseDown::current)
        co_return Benign;
    CloseDown state;
    CloseDown::current = &state;
    for (WindowManager *w : others)
        w->post(Event::CloseDown);
    co_await state.done;
    CloseDown::current = nullptr;
    const auto &open = Impl::openList();
    const bool othersLeft = std::any_of(open.begin(), open.end(), [this](WindowManager *w) { return w != this; });
    co_return state.refused || othersLeft ? Notify : Benign;
}

bool WindowManager::closeRequested() const
{
    return d->closing || d->killed || std::any_of(d->queue.begin(), d->queue.end(), [](const WindowEvent &e) {
               return e.event == Event::CloseWindow || e.event == Event::CloseDown;
           });
}

// The window leaves the screen and the lists of open windows; its caller's window takes over.
void WindowManager::endWindow()
{
    if (d->timer)
        d->timer->stop();
    m_thread.GlobalResponse = response == NoResponse ? RequestCancelled : response;

    auto &open = Impl::openList();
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

} // namespace fw
