/*
 * Creates a window's widgets and sends them through place, which parents, names, positions and
 * shows them and has the window manager watch them; pages made by tab go straight into their
 * sheet. Builders with a variable bind it after placing. The order of calls matters: a prompt is
 * remembered until the next control that takes the Tab focus, which then gets its access key and,
 * if it has no name, its text as the spoken name. The help-text setters fill in names and
 * descriptions still lacking, and unnamed walks the finished window for what remains.
 */
#include "platform/framework/windows/Controls.h"

#include "platform/framework/windows/DialogUnits.h"

#include "platform/framework/windows/FrameRegistry.h"
#include "platform/framework/windows/WindowManager.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace fw {

namespace {

// "&Sort Order:" is spoken "Sort Order"; "&&" stands for one "&".
QString spoken(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the mark and lets the character after it through, so "&&" yields one "&" and
        // "R&&D:" becomes "R&D"; a lone mark at the end is dropped.
        if (text[i] == QLatin1Char('&') && ++i == text.size())
            break;
        out += text[i];
    }
    out = out.trimmed();
    if (out.endsWith(QLatin1Char(':')))
        out.chop(1);
    return out.trimmed();
}

// A button's, a box's or a prompt's own text is what a screen reader speaks for it.
bool showsItsName(const QWidget *control)
{
    if (const auto *b = qobject_cast<const QAbstractButton *>(control))
        return !b->text().isEmpty();
    if (const auto *g = qobject_cast<const QGroupBox *>(control))
        return !g->title().isEmpty();
    if (const auto *l = qobject_cast<const QLabel *>(control))
        return !l->text().isEmpty();
    return false;
}

// A button counts even when it refuses the focus, because it can still be clicked.
bool reachable(const QWidget *w)
{
    return w->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton *>(w);
}

// A help text names a control that nothing else names.
void nameFromHelp(QWidget *control, const QString &text)
{
    if (control->accessibleName().isEmpty() && !showsItsName(control) && !text.isEmpty())
        control->setAccessibleName(spoken(text));
}

// A description that only repeats the name is not spoken twice.
void describe(QWidget *control, const QString &text)
{
    control->setAccessibleDescription(spoken(text) == control->accessibleName() ? QString() : text);
}

// Walks the widget tree depth first and adds each reachable control whose accessible name is
// blank.
void collectUnnamed(QWidget *w, QWidget *window, QList<QWidget *> &out)
{
    // Asks whether the widget would show if the window did, so the check also works on a window
    // not yet on screen. A hidden widget is skipped with all it holds, such as a tab page that is
    // not in front.
    if (!w->isVisibleTo(window))
        return;
    // Separate top-level windows below this one are left out, but MDI children are searched as
    // part of it.
    if (w != window && w->isWindow() && !qobject_cast<QMdiSubWindow *>(w))
        return;
    // A widget with a focus proxy passes its focus to another control, which is checked in its own
    // right.
    if (!w->focusProxy() && !qobject_cast<QLabel *>(w) && reachable(w)) {
        const QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            out << w;
        // Its parts (a list's scroll bars, a drop-down's entry) are read as the control.
        if (w != window && !qobject_cast<QMdiSubWindow *>(w))
            return;
    }
    for (QObject *child : w->children()) {
        if (auto *cw = qobject_cast<QWidget *>(child))
            collectUnnamed(cw, window, out);
    }
}
} // namespace

Controls::Controls(WindowManager &window) : m_window(window), m_units(window.units()) { }

// A null parent means the window itself.
QWidget *Controls::container(QWidget *parent) const
{
    return parent ? parent : m_window.window();
}

QWidget *Controls::place(QWidget *widget, const QString &name, const QRect &du, QWidget *parent)
{
    QWidget *into = container(parent);
    // Reparenting hides a widget, so it is done only when needed, and show below makes the widget
    // visible again.
    if (widget->parentWidget() != into)
        widget->setParent(into);
    widget->setObjectName(name);
    QRect r = m_units.rect(du.x(), du.y(), du.width(), du.height());
    // Each dimension falls back by itself: a size of 50 by 0 keeps the converted width and takes
    // the natural height.
    if (du.width() <= 0 || du.height() <= 0) {
        const QSize natural = widget->sizeHint();
        if (du.width() <= 0)
            r.setWidth(natural.width());
        if (du.height() <= 0)
            r.setHeight(natural.height());
    }
    widget->setProperty(kDesignProperty, r);
    // Inside a tab the window moves it to its place once the sheet is laid out.
    widget->setGeometry(r);
    widget->show();
    // Labels and panels do not take the Tab focus, so the prompts wait past them for the next
    // control that does. With two marked prompts before one entry, both access keys lead to the
    // entry, but only the later prompt names it.
    if (widget->focusPolicy() & Qt::TabFocus) {
        for (const QPointer<QLabel> &prompt : m_pendingPrompts) {
            if (prompt)
                prompt->setBuddy(widget);
        }
        m_pendingPrompts.clear();
        // A name given before placing, or text the control shows itself, wins over the prompt. The
        // prompt is forgotten in either case, so it cannot name a later control.
        if (m_lastPrompt && widget->accessibleName().isEmpty() && !showsItsName(widget))
            widget->setAccessibleName(spoken(m_lastPrompt->text()));
        m_lastPrompt.clear();
    }
    m_window.watch(widget);
    return widget;
}

QPushButton *Controls::button(const QString &name, const QString &text, const QRect &du, const QIcon &icon,
                              QWidget *parent)
{
    auto *b = new QPushButton(icon, text);
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter would then press
    // whichever has the focus instead of the default button.
    b->setAutoDefault(false);
    place(b, name, du, parent);
    return b;
}

QPushButton *Controls::defaultButton(const QString &name, const QString &text, const QRect &du, const QIcon &icon,
                                     QWidget *parent)
{
    QPushButton *b = button(name, text, du, icon, parent);
    b->setDefault(true);
    return b;
}

QLineEdit *Controls::entry(const QString &name, const QRect &du, Variable variable, const QString &picture,
                           QWidget *parent)
{
    auto *e = new QLineEdit;
    place(e, name, du, parent);
    m_window.bind(e, variable, picture);
    return e;
}

QLabel *Controls::prompt(const QString &name, const QString &text, const QRect &du, QWidget *parent)
{
    auto *l = new QLabel(text);
    place(l, name, du, parent);
    // Only a prompt with a mark has an access key to hand on; one without it can still name the
    // next control.
    if (text.contains(QLatin1Char('&')))
        m_pendingPrompts.emplace_back(l);
    m_lastPrompt = l;
    return l;
}

QLabel *Controls::text(const QString &name, const QRect &du, Variable variable, const QString &picture, QWidget *parent)
{
    auto *l = new QLabel;
    // Keeps a value that looks like markup from being rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    place(l, name, du, parent);
    m_window.bind(l, variable, picture);
    return l;
}

QTabWidget *Controls::sheet(const QString &name, const QRect &du, QWidget *parent)
{
    auto *s = new QTabWidget;
    place(s, name, du, parent);
    return s;
}

QWidget *Controls::tab(QTabWidget *sheet, const QString &name, const QString &text)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    sheet->addTab(page, text);
    return page;
}

QFrame *Controls::panel(const QString &name, const QRect &du, QWidget *parent)
{
    auto *f = new QFrame;
    f->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    place(f, name, du, parent);
    return f;
}

QFrame *Controls::box(const QString &name, const QRect &du, QWidget *parent)
{
    auto *f = new QFrame;
    f->setFrameStyle(QFrame::Box | QFrame::Plain);
    place(f, name, du, parent);
    return f;
}

QGroupBox *Controls::group(const QString &name, const QString &text, const QRect &du, QWidget *parent)
{
    auto *g = new QGroupBox(text);
    place(g, name, du, parent);
    return g;
}

QComboBox *Controls::dropList(const QString &name, const QRect &du, const QString &from, Variable variable,
                              QWidget *parent)
{
    auto *c = new QComboBox;
    // An entry starts with its own text as its value, and a following "#" item replaces that
    // value: "Manual|#M|Otro" gives Manual the value M and Otro the value Otro. A "#" item at the
    // very start has no entry to belong to and becomes one itself.
    for (const QString &item : from.split(QLatin1Char('|'))) {
        if (item.startsWith(QLatin1Char('#')) && c->count() > 0)
            c->setItemData(c->count() - 1, item.mid(1));
        else
            c->addItem(item, item);
    }
    place(c, name, du, parent);
    m_window.bind(c, variable);
    return c;
}

QCheckBox *Controls::check(const QString &name, const QString &text, const QRect &du, Variable variable,
                           QWidget *parent)
{
    auto *c = new QCheckBox(text);
    place(c, name, du, parent);
    m_window.bind(c, variable);
    return c;
}

QSpinBox *Controls::spin(const QString &name, const QRect &du, int minimum, int maximum, QWidget *parent)
{
    auto *s = new QSpinBox;
    s->setRange(minimum, maximum);
    place(s, name, du, parent);
    return s;
}

void Controls::setStatusText(QWidget *control, const QString &text)
{
    FrameRegistry::setStatusText(control, text);
    // The name comes first because describe compares with it: "Sort Order:" on an unnamed list
    // becomes the name "Sort Order", and the description stays empty.
    nameFromHelp(control, text);
    // An existing tooltip or description takes precedence over the status text.
    if (control->toolTip().isEmpty() && control->accessibleDescription().isEmpty())
        describe(control, text);
}

void Controls::setTip(QWidget *control, const QString &statusText, const QString &toolTip)
{
    FrameRegistry::setStatusText(control, statusText);
    control->setToolTip(toolTip);
    // The tooltip serves as the help text, and the status text steps in only when the tooltip is
    // empty.
    nameFromHelp(control, toolTip.isEmpty() ? statusText : toolTip);
    describe(control, toolTip.isEmpty() ? statusText : toolTip);
}

void Controls::name(QWidget *control, const QString &text)
{
    control->setAccessibleName(spoken(text));
}

QList<QWidget *> Controls::unnamed(QWidget *window)
{
    QList<QWidget *> out;
    if (window)
        collectUnnamed(window, window, out);
    return out;
}

} // namespace fw
