/*
 * Shows a browse list as a table laid out by its format string, with cells painted by a delegate
 * and, in thumb mode, a scroll bar of its own in place of Qt's. applyFormat turns dialog units
 * into pixels for the current font and hands the delegate its base width, so it runs again when
 * the format, the font or the model changes. Row height decides how many whole rows fit, and a
 * change of that number is signalled so that the owner can read a page of the new size. Thumb mode
 * reserves a strip at the right edge whenever the table lays itself out.
 */
#include "platform/framework/lists/BrowseView.h"

#include "platform/framework/lists/BrowseModel.h"
#include "platform/framework/windows/DialogUnits.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

// WCAG's relative luminance, and the contrast ratio of two colours.
double luminance(const QColor &c)
{
    const auto channel = [](double s) { return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, black and white give 1.05 / 0.05 = 21.
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The style's greyed text, taken just as far towards black or white as it
// must go to be read on the background (WCAG AA, with a margin for the
// softened edges of small text).
QColor readableOn(const QColor &text, const QColor &background)
{
    constexpr double kReadable = 5.0;
    if (contrast(text, background) >= kReadable)
        return text;
    // Whichever of black and white stands out more is the end to move towards, so the last step
    // has the best contrast to be had.
    const QColor towards =
        contrast(Qt::black, background) >= contrast(Qt::white, background) ? QColor(Qt::black) : QColor(Qt::white);
    for (int step = 1; step <= 20; ++step) {
        // Each step goes a twentieth of the way: a channel of 0.5 moving towards black is 0.4 at
        // step 4. The first readable mix wins, which keeps the text as close to the greyed colour
        // as it can be.
        const double t = step / 20.0;
        const QColor c = QColor::fromRgbF(float(text.redF() + (towards.redF() - text.redF()) * t),
                                          float(text.greenF() + (towards.greenF() - text.greenF()) * t),
                                          float(text.blueF() + (towards.blueF() - text.blueF()) * t));
        if (contrast(c, background) >= kReadable)
            return c;
    }
    // On a middling background neither black nor white reaches 5 (the better one may give only
    // about 4.6), so the end colour is then the answer.
    return towards;
}

// The colour the cell is painted on, as the style paints it.
QColor backgroundOf(const QStyleOptionViewItem &opt, bool selected)
{
    const QPalette::ColorGroup group = opt.palette.currentColorGroup();
    // The selection covers a cell's own brush, and that brush covers the alternating row colours,
    // so they are asked in this order.
    if (selected)
        return opt.palette.color(group, QPalette::Highlight);
    if (opt.backgroundBrush.style() != Qt::NoBrush)
        return opt.backgroundBrush.color();
    return opt.palette.color(
        group, (opt.features & QStyleOptionViewItem::Alternate) ? QPalette::AlternateBase : QPalette::Base);
}

// Paints a cell as the list's format asks: the text at the column's indent,
// clipped rather than elided, a right border and an underline where the
// column has them, and the cell's own colours when the queue gives them.
class BrowseDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    double baseX = 0; // pixels of four dialog units across

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The whole row is highlighted, so no focus frame is drawn around a single cell.
        opt.state &= ~QStyle::State_HasFocus;
        const bool selected = opt.state & QStyle::State_Selected;
        if (selected) {
            // The cell's selected colours go into the palette before the style draws, so that the
            // background, the text and the contrast check all use them.
            const QVariant fg = index.data(BrowseModel::SelectedForegroundRole);
            const QVariant bg = index.data(BrowseModel::SelectedBackgroundRole);
            if (fg.isValid())
                opt.palette.setColor(QPalette::HighlightedText, fg.value<QColor>());
            if (bg.isValid())
                opt.palette.setColor(QPalette::Highlight, bg.value<QColor>());
        }
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();

        const QString text = opt.text;
        // The style draws only the background and decoration; with the text left in, it would draw
        // it too, elided and without the indent.
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

        // Indents are in dialog units, four to baseX: an indent of 2 at a baseX of 7 is 3.5
        // pixels, rounded to 4.
        const int indent = int(std::lround(index.data(BrowseModel::IndentRole).toInt() * baseX / 4.0));
        QRect r = opt.rect;
        // The indent is taken from the side the text leans on; centred text has none.
        if (opt.displayAlignment & Qt::AlignRight)
            r.setRight(r.right() - indent);
        else if (!(opt.displayAlignment & Qt::AlignHCenter))
            r.setLeft(r.left() + indent);
        // The painter is shared with the cells that follow, so clip, font and pen are put back at
        // the end.
        painter->save();
        painter->setClipRect(opt.rect);
        painter->setFont(opt.font);
        const bool enabled = opt.state & QStyle::State_Enabled;
        const QPalette::ColorRole role = selected ? QPalette::HighlightedText : QPalette::Text;
        // A disabled list (its window waits for a form) stays readable on every row colour.
        if (!enabled)
            opt.palette.setColor(
                opt.palette.currentColorGroup(), role,
                readableOn(opt.palette.color(opt.palette.currentColorGroup(), role), backgroundOf(opt, selected)));
        // AlignTop is removed because it would contradict the vertical centring added here.
        style->drawItemText(painter, r, int(opt.displayAlignment | Qt::AlignVCenter) & ~Qt::AlignTop, opt.palette,
                            enabled, text, role);
        // The view's grid is switched off, so the borders drawn here take the style's grid colour
        // to look like one.
        const QColor line(static_cast<QRgb>(style->styleHint(QStyle::SH_Table_GridLineColor, &opt, w)));
        painter->setPen(line);
        if (index.data(BrowseModel::RightBorderRole).toBool())
            painter->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
        if (index.data(BrowseModel::UnderlineRole).toBool())
            painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

BrowseView::BrowseView(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A list has no horizontal scroll bar unless its window gives it one.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionsMovable(false);
    // The delegate has to be in place before applyFormat below, which casts it and sets its baseX.
    setItemDelegate(new BrowseDelegate(this));
    m_thumb = new QScrollBar(Qt::Vertical, this);
    m_thumb->setObjectName(QStringLiteral("thumb"));
    // The range is the percentile scale that the scroller reads and sets.
    m_thumb->setRange(0, 100);
    m_thumb->setPageStep(10);
    // A click on the bar leaves the keyboard focus where it was.
    m_thumb->setFocusPolicy(Qt::NoFocus);
    m_thumb->hide();
    applyFormat();
}

void BrowseView::setFormat(const QString &format)
{
    m_format = ListFormat(format);
    applyFormat();
}

void BrowseView::applyFormat()
{
    const DialogUnits du(font());
    // The cast relies on the constructor's delegate; another kind of delegate must not be set on
    // this view.
    static_cast<BrowseDelegate *>(itemDelegate())->baseX = du.baseX();
    verticalHeader()->setDefaultSectionSize(rowHeight());
    // Row height and indents need no model, the columns do, so they wait for a call made after
    // setModel.
    if (!model())
        return;
    QHeaderView *h = horizontalHeader();
    // The format and the model may differ in their number of columns; only sections that both have
    // are touched.
    const int n = std::min(m_format.count(), model()->columnCount());
    for (int i = 0; i < n; ++i) {
        const ListColumn &c = m_format.column(i);
        // A width of 0 hides the column, and a later format with a width shows it again.
        setColumnHidden(i, c.width == 0);
        if (c.width > 0)
            h->resizeSection(i, du.x(c.width));
        h->setSectionResizeMode(i, c.resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    }
}

void BrowseView::setThumbMode(bool on)
{
    if (m_thumbMode == on)
        return;
    m_thumbMode = on;
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    m_thumb->setVisible(on);
    // Outside thumb mode updateGeometries leaves the margins to Qt, so the strip kept for the
    // thumb is given back here.
    if (!on)
        setViewportMargins(viewportMargins().left(), viewportMargins().top(), 0, 0);
    updateGeometries();
}

int BrowseView::rowHeight() const
{
    // Both the row sections and visibleRows() use this height, which keeps the count in line with
    // what is drawn.
    return fontMetrics().height() + 3;
}

int BrowseView::visibleRows() const
{
    int h = 0;
    // Before the list is shown its viewport has not been laid out, so the height is worked out
    // from the widget. At 200 pixels with a frame of 1, a header of 24 and rows of 19, 174 are
    // left and 9 rows fit.
    if (isVisible()) {
        h = viewport()->height();
    } else {
        h = height() - 2 * frameWidth();
        if (!horizontalHeader()->isHidden())
            h -= horizontalHeader()->sizeHint().height();
    }
    return std::max(1, h / rowHeight());
}

void BrowseView::updateGeometries()
{
    // The base class goes first because it sets the viewport margins for the headers; a right
    // margin set before it would be lost.
    QTableView::updateGeometries();
    if (!m_thumbMode)
        return;
    // Qt's own bar is off; this one takes its place at the right edge.
    const QMargins m = viewportMargins();
    const int w = m_thumb->sizeHint().width();
    if (m.right() != w)
        setViewportMargins(m.left(), m.top(), w, m.bottom());
    placeThumb();
}

void BrowseView::placeThumb()
{
    const QRect cr = contentsRect();
    const int w = m_thumb->sizeHint().width();
    // The thumb ends above a visible horizontal scroll bar instead of covering it.
    int bottom = cr.bottom();
    if (horizontalScrollBar()->isVisible())
        bottom -= horizontalScrollBar()->height();
    // QRect's right and bottom are the last pixels inside, hence the added ones: with a right edge
    // of 99 and a width of 16 the bar starts at 84 and covers 84 to 99.
    m_thumb->setGeometry(cr.right() - w + 1, cr.top(), w, bottom - cr.top() + 1);
    m_thumb->raise();
}

void BrowseView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (m_thumbMode)
        placeThumb();
    const int rows = visibleRows();
    // Only a change in whole rows is signalled, as a few pixels more or less need no new read.
    // m_lastRows starts at 0 and at least 1 row is counted, so the first resize signals too.
    if (rows != m_lastRows) {
        m_lastRows = rows;
        emit pageSizeChanged();
    }
}

void BrowseView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // Column widths, indents and row height all depend on the font.
    if (event->type() == QEvent::FontChange)
        applyFormat();
}

} // namespace fw
