/*
 * Turns what the user does in the controls into events of the window, and moves values and the
 * focus the other way. Binding a control to a variable also watches it; a watched control's Qt
 * signal posts Accepted or NewSelection, which the window takes later from its queue. Bindings
 * carry values between variable and screen. Moving the focus through select() also halts a running
 * acceptAll().
 */
#include "platform/framework/windows/WindowManagerImpl.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

// The window's controls: their signals as events, their variables, the focus.
namespace fw {

namespace {

bool takesFocus(const QWidget *w, const QWidget *client)
{
    // isVisibleTo() holds even while the client itself is still hidden, but not for a control on a
    // tab page that is not in front.
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(client);
}

} // namespace

void WindowManager::bind(QWidget *control, Variable variable, const QString &picture)
{
    d->bindings.emplace_back(control, variable, Picture(picture));
    watch(control);
}

void WindowManager::watch(QWidget *control)
{
    // The insert fails for a control already watched, so binding it and watching it again when the
    // window opens does not post its events twice.
    if (!control || !d->watched.insert(control).second)
        return;
    // The set keeps plain addresses; without this, a new control at a reused address would pass
    // for watched and never be connected.
    connect(control, &QObject::destroyed, this, [this, control] { d->watched.erase(control); });
    if (auto *entry = qobject_cast<QLineEdit *>(control)) {
        connect(entry, &QLineEdit::editingFinished, this, [this, entry] {
            // editingFinished also comes when the focus merely leaves, so only an entry the user
            // has modified is accepted, once per edit.
            if (entry->isModified()) {
                entry->setModified(false);
                post(Event::Accepted, entry);
            }
        });
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        connect(button, &QAbstractButton::clicked, this, [this, button] { post(Event::Accepted, button); });
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        connect(combo, &QComboBox::activated, this, [this, combo] { post(Event::Accepted, combo); });
    } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(control)) {
        connect(spin, &QAbstractSpinBox::editingFinished, this, [this, spin] { post(Event::Accepted, spin); });
    } else if (auto *sheet = qobject_cast<QTabWidget *>(control)) {
        connect(sheet, &QTabWidget::currentChanged, this, [this, sheet] { post(Event::NewSelection, sheet); });
    }
}

void WindowManager::watch(QAction *action)
{
    if (!action || !d->watched.insert(action).second)
        return;
    connect(action, &QObject::destroyed, this, [this, action] { d->watched.erase(action); });
    connect(action, &QAction::triggered, this, [this, action] { post(Event::Accepted, action); });
}

void WindowManager::display()
{
    for (const Binding &b : d->bindings)
        b.display();
}

void WindowManager::display(QWidget *control)
{
    if (const Binding *b = d->binding(control))
        b->display();
}

void WindowManager::update(QWidget *control)
{
    if (const Binding *b = d->binding(control))
        b->update();
}

void WindowManager::select(QWidget *control)
{
    // Set ahead of the null check, so that even a call without a control stops acceptAll().
    if (d->acceptAllRunning)
        d->acceptAllStopped = true;
    if (!control || !d->client)
        return;
    QWidget *target = control;
    if (!takesFocus(target, d->client)) {
        // A prompt or a panel hands the focus on to the next control that takes it.
        QWidget *w = target->nextInFocusChain();
        // The focus chain is a ring through the whole top-level window: controls outside the
        // client are passed over, and coming back to the start means that none takes the focus.
        while (w && w != target && !(d->client->isAncestorOf(w) && takesFocus(w, d->client)))
            w = w->nextInFocusChain();
        if (!w || w == target)
            return;
        target = w;
    }
    target->setFocus(Qt::OtherFocusReason);
    if (auto *entry = qobject_cast<QLineEdit *>(target))
        entry->selectAll();
}

void WindowManager::selectFirstField()
{
    if (FirstField)
        select(FirstField);
    else if (d->acceptAllRunning)
        d->acceptAllStopped = true;
}

} // namespace fw
