#include "platform/framework/windows/AccessKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTabBar>

#include <climits>
#include <vector>

namespace fw {

namespace {

// A control that carries an access key: a button, a prompt with its
// control, or one tab of a tab bar.
struct Carrier {
    QWidget *control = nullptr;
    int tab = -1;

    bool enabled() const
    {
        if (!control->isEnabled())
            return false;
        if (auto *bar = qobject_cast<QTabBar *>(control))
            return bar->isTabEnabled(tab);
        if (auto *prompt = qobject_cast<QLabel *>(control))
            return prompt->buddy()->isEnabled();
        return true;
    }

    // Where the focus goes when the key reaches it.
    QWidget *focusTarget() const
    {
        if (auto *prompt = qobject_cast<QLabel *>(control))
            return prompt->buddy();
        return control;
    }
};

bool carries(const QString &text, const QKeySequence &pressed)
{
    return !text.isEmpty() && QKeySequence::mnemonic(text) == pressed;
}

std::vector<Carrier> carriersOf(QWidget *window, const QKeySequence &pressed)
{
    std::vector<Carrier> found;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // A control on a tab that is not shown, or in a window of its own, is not the window's now.
        if (w->isWindow() || !w->isVisible())
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (carries(button->text(), pressed))
                found.push_back({button});
        } else if (auto *prompt = qobject_cast<QLabel *>(w)) {
            if (prompt->buddy() && carries(prompt->text(), pressed))
                found.push_back({prompt});
        } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < bar->count(); ++i) {
                if (bar->isTabVisible(i) && carries(bar->tabText(i), pressed))
                    found.push_back({bar, i});
            }
        }
    }
    return found;
}

// The place of a widget in the focus chain of the window it lives in.
int chainIndex(const QWidget *w)
{
    if (!w)
        return -1;
    const QWidget *top = w->window();
    int i = 0;
    for (const QWidget *p = top->nextInFocusChain(); p && p != top; p = p->nextInFocusChain(), ++i) {
        if (p == w)
            return i;
    }
    return INT_MAX;
}

void giveFocus(QWidget *w)
{
    if (w->focusPolicy() == Qt::NoFocus)
        return;
    w->setFocus(Qt::ShortcutFocusReason);
    w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
}

// What the key does to the one control that carries it, as Qt does it.
void reach(const Carrier &c)
{
    if (auto *bar = qobject_cast<QTabBar *>(c.control)) {
        bar->setCurrentIndex(c.tab);
        giveFocus(bar);
        return;
    }
    QWidget *target = c.focusTarget();
    giveFocus(target);
    if (auto *button = qobject_cast<QAbstractButton *>(target))
        button->animateClick();
}

// Several controls carry the key: the focus goes to the next of them, after the one that has it.
void cycle(const std::vector<Carrier> &enabled)
{
    const int at = chainIndex(QApplication::focusWidget());
    const Carrier *next = nullptr;
    const Carrier *first = nullptr;
    int nextIndex = INT_MAX;
    int firstIndex = INT_MAX;
    for (const Carrier &c : enabled) {
        const int i = chainIndex(c.focusTarget());
        if (i < firstIndex || !first) {
            first = &c;
            firstIndex = i;
        }
        if (i > at && (i < nextIndex || !next)) {
            next = &c;
            nextIndex = i;
        }
    }
    giveFocus((next ? next : first)->focusTarget());
}

} // namespace

AccessKeys::AccessKeys(QMainWindow *frame) : QObject(frame), m_frame(frame)
{
    qApp->installEventFilter(this);
}

AccessKeys::~AccessKeys()
{
    qApp->removeEventFilter(this);
}

QWidget *AccessKeys::activeWindow() const
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub->widget();
    }
    auto *area = qobject_cast<QMdiArea *>(m_frame->centralWidget());
    QMdiSubWindow *sub = area ? area->activeSubWindow() : nullptr;
    return sub ? sub->widget() : nullptr;
}

bool AccessKeys::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if ((!press && event->type() != QEvent::ShortcutOverride) || !watched->isWidgetType() || !m_frame)
        return false;
    // An open menu or drop-down takes its own keys.
    if (QApplication::activePopupWidget() || static_cast<QWidget *>(watched)->window() != m_frame)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;

    if (key->key() == Qt::Key_F10 && modifiers == Qt::NoModifier) {
        if (press && !key->isAutoRepeat()) {
            QMenuBar *bar = m_frame->menuBar();
            for (QAction *a : bar->actions()) {
                if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
                    bar->setActiveAction(a);
                    break;
                }
            }
        }
        key->accept();
        return true;
    }

    // The menu bar the user walks takes its letters.
    if (modifiers != Qt::AltModifier || qobject_cast<QMenuBar *>(QApplication::focusWidget()))
        return false;
    QWidget *window = activeWindow();
    if (!window)
        return false;
    const std::vector<Carrier> found =
        carriersOf(window, QKeySequence(QKeyCombination(modifiers, Qt::Key(key->key()))));
    // No control of the window carries it: the frame's menus may.
    if (found.empty())
        return false;
    key->accept();
    if (!press || key->isAutoRepeat())
        return true;
    std::vector<Carrier> enabled;
    for (const Carrier &c : found) {
        if (c.enabled())
            enabled.push_back(c);
    }
    if (enabled.size() == 1)
        reach(enabled.front());
    else if (!enabled.empty())
        cycle(enabled);
    return true;
}

} // namespace fw
