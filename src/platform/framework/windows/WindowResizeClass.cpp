/*
 * Keeps a window's controls in proportion as it is resized. Init records each control's design
 * rectangle in window coordinates, links it to the container that holds it and sorts the list so
 * that parents come first. From then on the event filter calls Resize on every resize of the
 * window, and target derives each new rectangle from the design and the parent's new rectangle.
 * Because the design and not the present geometry is the starting point, rounding does not add up
 * over many resizes. Kill removes the filter and empties the list.
 */
#include "platform/framework/windows/WindowResizeClass.h"

#include "platform/framework/windows/DialogUnits.h"

#include "platform/framework/windows/WindowManager.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

constexpr char kKind[] = "fw.kind";

bool isContainer(WindowResizeClass::Kind k)
{
    return k == WindowResizeClass::Sheet || k == WindowResizeClass::Group || k == WindowResizeClass::Panel;
}

// A sheet's page is the sheet's own business.
bool isTabPage(const QWidget *w)
{
    const QWidget *p = w->parentWidget();
    // QTabWidget keeps its pages in an inner QStackedWidget, so a page is recognised by both
    // levels; a page of a plain stacked widget does not match.
    return p && qobject_cast<const QStackedWidget *>(p) && qobject_cast<const QTabWidget *>(p->parentWidget());
}

int scaled(int value, int now, int design)
{
    // Rounds to the nearest pixel: 50 in a design width of 200 becomes 75 at 300. A parent without
    // design extent leaves the value as it is, which also avoids dividing by zero.
    return design > 0 ? int(std::lround(double(value) * now / design)) : value;
}

} // namespace

void WindowResizeClass::setKind(QWidget *control, Kind kind)
{
    // Init copies the kind into its list, so a kind set after Init has no effect until the next
    // Init.
    control->setProperty(kKind, int(kind));
}

WindowResizeClass::Kind WindowResizeClass::kindOf(const QWidget *w)
{
    // A kind given through setKind wins over the widget's class.
    if (const QVariant k = w->property(kKind); k.isValid())
        return Kind(k.toInt());
    if (qobject_cast<const QAbstractItemView *>(w))
        return List;
    if (qobject_cast<const QTabWidget *>(w))
        return Sheet;
    if (qobject_cast<const QGroupBox *>(w))
        return Group;
    // A label counts as an image only if it already has its pixmap when Init runs.
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->pixmap().isNull() ? Prompt : Image;
    if (qobject_cast<const QLineEdit *>(w))
        return Entry;
    if (qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w))
        return Text;
    if (qobject_cast<const QComboBox *>(w))
        return Combo;
    if (qobject_cast<const QAbstractSpinBox *>(w))
        return Spin;
    if (qobject_cast<const QCheckBox *>(w))
        return Check;
    if (qobject_cast<const QRadioButton *>(w))
        return Radio;
    // Check boxes and radio buttons are QAbstractButtons too, so they have to be tested before
    // this.
    if (qobject_cast<const QAbstractButton *>(w))
        return Button;
    // The exact class is compared because labels, item views and others derive from QFrame; a
    // qobject_cast would make panels of them.
    if (w->metaObject() == &QFrame::staticMetaObject)
        return Panel;
    return Unknown;
}

void WindowResizeClass::Init(WindowManager &window, AppStrategy strategy, bool setMinSize, bool setMaxSize)
{
    (void)setMaxSize; // no window of the system limits its size
    m_strategy = strategy;
    m_window = window.window();
    m_items.clear();
    if (!m_window)
        return;
    m_design = m_window->size();
    if (setMinSize)
        m_window->setMinimumSize(m_design);

    for (QWidget *w : m_window->findChildren<QWidget *>()) {
        const QVariant design = w->property(kDesignProperty);
        // A control takes part if it carries a design rectangle or its object name starts with
        // '?'; others are left alone.
        if (!design.isValid() && !w->objectName().startsWith(QLatin1Char('?')))
            continue;
        if (isTabPage(w))
            continue;
        // Without a stored design, the present place counts, mapped from the direct parent's
        // coordinates to the window's.
        QRect r =
            design.isValid() ? design.toRect() : QRect(w->parentWidget()->mapTo(m_window.data(), w->pos()), w->size());
        m_items.push_back({w, kindOf(w), r, -1});
    }

    // The parent that holds a control in the window's structure, else the
    // smallest container whose area holds it.
    const int n = int(m_items.size());
    for (int i = 0; i < n; ++i) {
        Item &item = m_items[i];
        // The nearest listed container among the ancestors wins; ancestors that are not listed are
        // passed over.
        for (QWidget *up = item.control->parentWidget(); up && up != m_window && item.parent < 0;
             up = up->parentWidget()) {
            for (int j = 0; j < n; ++j) {
                if (j != i && m_items[j].control == up && isContainer(m_items[j].kind))
                    item.parent = j;
            }
        }
        if (item.parent >= 0)
            continue;
        const qint64 area = qint64(item.design.width()) * item.design.height();
        qint64 best = 0;
        for (int j = 0; j < n; ++j) {
            const Item &c = m_items[j];
            const qint64 cArea = qint64(c.design.width()) * c.design.height();
            // The container must be strictly larger, so two controls with the same rectangle
            // cannot become each other's parent here.
            if (j == i || !isContainer(c.kind) || !c.design.contains(item.design) || cArea <= area)
                continue;
            if (item.parent < 0 || cArea < best) {
                item.parent = j;
                best = cArea;
            }
        }
    }

    // Parents first: order by depth, keeping the creation order within a depth.
    std::vector<int> depth(n, 0);
    for (int i = 0; i < n; ++i) {
        // The bound on depth ends the walk even if the parent links form a loop.
        for (int p = m_items[i].parent; p >= 0 && depth[i] <= n; p = m_items[p].parent)
            ++depth[i];
    }
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depth[a] < depth[b]; });
    // The inverse of order, needed because parent holds an index: with order {2, 0, 1}, old index
    // 2 moves to 0, so a parent of 2 is rewritten as 0.
    std::vector<int> position(n);
    for (int i = 0; i < n; ++i)
        position[order[i]] = i;
    std::vector<Item> sorted;
    sorted.reserve(n);
    for (int i : order) {
        Item item = m_items[i];
        if (item.parent >= 0)
            item.parent = position[item.parent];
        sorted.push_back(item);
    }
    m_items = std::move(sorted);

    m_window->installEventFilter(this);
    window.AddItem(*this);
}

void WindowResizeClass::Kill()
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_items.clear();
}

QWidget *WindowResizeClass::parentOf(const QWidget *control) const
{
    // Null also comes back for a control that is not listed and for a parent widget that has been
    // destroyed.
    for (const Item &item : m_items) {
        if (item.control == control)
            return item.parent >= 0 ? m_items[item.parent].control.data() : nullptr;
    }
    return nullptr;
}

QRect WindowResizeClass::designOfParent(const Item &item) const
{
    return item.parent >= 0 ? m_items[item.parent].design : QRect(QPoint(0, 0), m_design);
}

// Needs now[item.parent] to be filled in already, which the parents-first order of m_items
// provides.
QRect WindowResizeClass::target(const Item &item, const std::vector<QRect> &now) const
{
    const QRect pd = designOfParent(item);
    const QRect pc = item.parent >= 0 ? now[item.parent] : QRect(QPoint(0, 0), m_window->size());
    const QRect d = item.design;
    const int left = d.x() - pd.x();
    const int top = d.y() - pd.y();
    // Worked out from x plus width, since QRect::right() is one less.
    const int right = pd.x() + pd.width() - (d.x() + d.width());
    const int bottom = pd.y() + pd.height() - (d.y() + d.height());
    switch (item.kind) {
    case List:
    case Sheet:
    case Group:
    case Panel:
    case Image:
        // In a parent grown from 200 to 300 wide, a list at 10 with width 150 has 40 to its right
        // and becomes 250 wide. The minimum of 1 holds when the parent shrinks below the margins.
        return QRect(pc.x() + left, pc.y() + top, std::max(1, pc.width() - left - right),
                     std::max(1, pc.height() - top - bottom));
    case Entry:
    case Prompt:
    case Text:
    case Combo:
    case Spin:
        return QRect(pc.x() + scaled(left, pc.width(), pd.width()), pc.y() + top,
                     std::max(1, scaled(d.width(), pc.width(), pd.width())), d.height());
    case Button:
    case Check:
    case Radio:
        // A button at 150 with width 40 in a parent 200 wide is nearer the right edge (10), so at
        // 300 it moves to 250. Equal distances keep it at the left or top.
        return QRect(left <= right ? pc.x() + left : pc.x() + pc.width() - right - d.width(),
                     top <= bottom ? pc.y() + top : pc.y() + pc.height() - bottom - d.height(), d.width(), d.height());
    case Unknown:
        break;
    }
    return QRect(pc.x() + left, pc.y() + top, d.width(), d.height());
}

void WindowResizeClass::Resize()
{
    if (!m_window || m_strategy == AppStrategy::None)
        return;
    std::vector<QRect> now(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        // Computed even if the widget is gone, since controls placed relative to it still need its
        // rectangle.
        now[i] = target(item, now);
        QWidget *w = item.control;
        if (!w)
            continue;
        QWidget *holder = w->parentWidget();
        // setGeometry expects the direct parent's coordinates, and that widget may differ from the
        // item's parent. With the holder at (20, 30), a target of (50, 70) becomes (30, 40).
        const QPoint origin = holder == m_window ? QPoint(0, 0) : holder->mapTo(m_window.data(), QPoint(0, 0));
        w->setGeometry(now[i].translated(-origin));
    }
}

bool WindowResizeClass::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        Resize();
    // The event is passed on, so the window still handles its own resize.
    return QObject::eventFilter(watched, event);
}

} // namespace fw
