#include "platform/framework/lists/BrowseView.h"

#include "platform/framework/lists/BrowseModel.h"
#include "platform/framework/windows/DialogUnits.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <cmath>

namespace fw {

namespace {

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
        opt.state &= ~QStyle::State_HasFocus;
        const bool selected = opt.state & QStyle::State_Selected;
        if (selected) {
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
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

        const int indent = int(std::lround(index.data(BrowseModel::IndentRole).toInt() * baseX / 4.0));
        QRect r = opt.rect;
        if (opt.displayAlignment & Qt::AlignRight)
            r.setRight(r.right() - indent);
        else if (!(opt.displayAlignment & Qt::AlignHCenter))
            r.setLeft(r.left() + indent);
        painter->save();
        painter->setClipRect(opt.rect);
        painter->setFont(opt.font);
        const bool enabled = opt.state & QStyle::State_Enabled;
        style->drawItemText(painter, r, int(opt.displayAlignment | Qt::AlignVCenter) & ~Qt::AlignTop, opt.palette,
                            enabled, text, selected ? QPalette::HighlightedText : QPalette::Text);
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
    setItemDelegate(new BrowseDelegate(this));
    m_thumb = new QScrollBar(Qt::Vertical, this);
    m_thumb->setObjectName(QStringLiteral("thumb"));
    m_thumb->setRange(0, 100);
    m_thumb->setPageStep(10);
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
    static_cast<BrowseDelegate *>(itemDelegate())->baseX = du.baseX();
    verticalHeader()->setDefaultSectionSize(rowHeight());
    if (!model())
        return;
    QHeaderView *h = horizontalHeader();
    const int n = std::min(m_format.count(), model()->columnCount());
    for (int i = 0; i < n; ++i) {
        const ListColumn &c = m_format.column(i);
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
    if (!on)
        setViewportMargins(viewportMargins().left(), viewportMargins().top(), 0, 0);
    updateGeometries();
}

int BrowseView::rowHeight() const
{
    return fontMetrics().height() + 3;
}

int BrowseView::visibleRows() const
{
    int h = 0;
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
    int bottom = cr.bottom();
    if (horizontalScrollBar()->isVisible())
        bottom -= horizontalScrollBar()->height();
    m_thumb->setGeometry(cr.right() - w + 1, cr.top(), w, bottom - cr.top() + 1);
    m_thumb->raise();
}

void BrowseView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (m_thumbMode)
        placeThumb();
    const int rows = visibleRows();
    if (rows != m_lastRows) {
        m_lastRows = rows;
        emit pageSizeChanged();
    }
}

void BrowseView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyFormat();
}

} // namespace fw
