#include "platform/framework/windows/WindowManagerImpl.h"

#include "platform/framework/windows/ToolbarClass.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

// How the window takes an event: its components first, then the handlers
// for an accepted control, a field's and the window's own events; and the
// Qt events that become the window's (the close box, keys).
namespace fw {

namespace {

int keyCombination(const QKeyEvent *e)
{
    return int(e->modifiers() & ~Qt::KeypadModifier) | e->key();
}

} // namespace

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
        l = co_await takeCompleted();
        break;
    case Event::NewSelection:
        if (qobject_cast<QTabWidget *>(field()))
            Reset(false);
        break;
    case Event::AlertKey:
        if (m_event.key == HistoryKey && restoreHistory(field())) {
            display(field());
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
        select(control);
        co_return Notify;
    }
    // A toolbar button of the frame that acts on the window the user works in.
    if (auto *button = qobject_cast<QAbstractButton *>(control);
        button && ToolbarClass::actionOf(button) != ToolbarAction::None && of(button) == this) {
        ToolbarClass::dispatch(button);
        co_return Notify;
    }
    for (const auto &[item, r] : d->closeItems) {
        if (item == control) {
            response = r;
            post(Event::CloseWindow);
            co_return Benign;
        }
    }
    if (control == OkControl) {
        if (request == ViewRecord)
            post(Event::CloseWindow);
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
        co_return co_await takeCloseEvent();
    default:
        break;
    }
    co_return Benign;
}

QCoro::Task<Level> WindowManager::TakeFieldEvent()
{
    co_return Benign;
}

// Esc that no control took, in a window that another one called: its
// Cancel or Close is pressed, or a dialog without one closes as its close
// box closes it. A window of its own (the browse, the loader) stays.
bool WindowManager::escape()
{
    if (!d->called || d->adopted)
        return false;
    for (const auto &[item, r] : d->closeItems) {
        auto *button = qobject_cast<QPushButton *>(item.data());
        if (button && r == RequestCancelled && button->isVisible()) {
            if (button->isEnabled())
                button->click();
            return true;
        }
    }
    if (d->top && d->top->windowType() == Qt::Dialog) {
        post(Event::CloseWindow);
        return true;
    }
    return false;
}

bool WindowManager::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == d->top && e->type() == QEvent::Close) {
        if (d->allowClose)
            return false;
        // The loop decides: a form may ask first.
        e->ignore();
        if (d->opened && !d->killed)
            post(Event::CloseWindow);
        return true;
    }
    if (e->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, e);
    auto *key = static_cast<QKeyEvent *>(e);
    if (watched != d->client) {
        auto *control = qobject_cast<QWidget *>(watched);
        if (keyCombination(key) == HistoryKey) {
            postKey(control, HistoryKey);
            return true;
        }
        return QObject::eventFilter(watched, e);
    }
    if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && escape())
        return true;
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
