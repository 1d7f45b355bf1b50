/*
 * Bands hold their controls as page items placed relative to the band, and placing a band copies
 * them to a page with an offset, filling in field and page-number texts at that moment. The layout
 * collects the current page in m_current while m_y moves down the detail area, then moves the
 * finished page into m_pages. The order is open, print for each detail, close; print does nothing
 * while the layout is not open.
 */
#include "platform/framework/reports/ReportLayout.h"

namespace fw {

ReportBand::Control &ReportBand::addText(Source source, const QRect &where, const QFont &font, Qt::Alignment alignment)
{
    // The returned reference points into m_controls, so it holds only until the next control is
    // added.
    Control &c = m_controls.emplace_back();
    c.item = {ReportItem::Kind::Text, where, {}, font, alignment, {}};
    c.source = source;
    return c;
}

void ReportBand::addString(const QString &text, const QRect &where, const QFont &font, Qt::Alignment alignment)
{
    addText(Source::Fixed, where, font, alignment).item.text = text;
}

void ReportBand::AddField(Variable variable, const QString &picture, const QRect &where, const QFont &font,
                          Qt::Alignment alignment)
{
    Control &c = addText(Source::Field, where, font, alignment);
    c.variable = variable;
    c.picture = Picture(picture);
}

void ReportBand::addPageNumber(const QString &picture, const QRect &where, const QFont &font, Qt::Alignment alignment)
{
    addText(Source::PageNumber, where, font, alignment).picture = Picture(picture);
}

void ReportBand::addBox(const QRect &where, const QColor &fill)
{
    Control c;
    c.item.kind = ReportItem::Kind::Box;
    c.item.at = where;
    c.item.fill = fill;
    m_controls.push_back(std::move(c));
}

void ReportBand::addLine(const QRect &where)
{
    Control c;
    c.item.kind = ReportItem::Kind::Line;
    c.item.at = where;
    m_controls.push_back(std::move(c));
}

void ReportBand::place(std::vector<ReportItem> &items, QPoint origin, int pageNumber) const
{
    for (const Control &c : m_controls) {
        ReportItem item = c.item;
        item.at.translate(origin);
        switch (c.source) {
        case Source::Fixed:
            break;
        case Source::Field:
            item.text = c.picture.format(c.variable.text());
            break;
        case Source::PageNumber:
            item.text = c.picture.format(QString::number(pageNumber));
            break;
        }
        items.push_back(std::move(item));
    }
}

void ReportLayout::open()
{
    m_pages.clear();
    m_current = {};
    m_onPage = false;
    m_detailsOnPage = 0;
    m_open = true;
}

void ReportLayout::print(const ReportBand &detail)
{
    if (!m_open)
        return;
    if (!m_onPage)
        startPage();
    // A detail taller than the whole area still goes on a page of its own.
    if (m_detailsOnPage > 0 && m_y + detail.at.height() > DetailArea.bottom() + 1) {
        // QRect's bottom() is top + height - 1, hence the + 1 in the test: with an area from 1000
        // and 9000 high, a 250 detail at 9750 ends at 10000 and still fits.
        endPage();
        startPage();
    }
    // pageCount() counts finished pages only, so with two stored this one is number 3.
    detail.place(m_current.items, QPoint(DetailArea.left(), m_y), pageCount() + 1);
    m_y += detail.at.height();
    ++m_detailsOnPage;
}

void ReportLayout::close()
{
    // A run without details never started a page, so it leaves no pages at all.
    if (m_onPage)
        endPage();
    m_open = false;
}

void ReportLayout::startPage()
{
    m_current = {};
    Header.place(m_current.items, Header.at.topLeft(), pageCount() + 1);
    m_y = DetailArea.top();
    m_detailsOnPage = 0;
    m_onPage = true;
}

void ReportLayout::endPage()
{
    Footer.place(m_current.items, Footer.at.topLeft(), pageCount() + 1);
    m_pages.push_back(std::move(m_current));
    m_current = {};
    m_onPage = false;
}

} // namespace fw
