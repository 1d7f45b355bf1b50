#pragma once

#include "platform/framework/files/Picture.h"
#include "platform/framework/files/Variable.h"
#include "platform/framework/reports/ReportPage.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

namespace fw {

// A band of a report: the page header, the page footer or a detail, with its
// controls placed in thousandths of an inch from the band's top left corner.
class ReportBand {
public:
    // A header's or footer's place on the page; a detail's size (its place
    // is where the detail area has room).
    QRect at;

    void addString(const QString &text, const QRect &at, const QFont &font,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
    // The variable's value when the band is printed, in the picture.
    void AddField(Variable variable, const QString &picture, const QRect &at, const QFont &font,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
    // The number of the page the band is printed on, in the picture.
    void addPageNumber(const QString &picture, const QRect &at, const QFont &font,
                       Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
    void addBox(const QRect &at, const QColor &fill = {});
    // A line from the top left to the bottom right corner of at.
    void addLine(const QRect &at);

private:
    friend class ReportLayout;
    enum class Source { Fixed, Field, PageNumber };
    struct Control {
        ReportItem item;
        Source source = Source::Fixed;
        Variable variable;
        Picture picture;
    };
    Control &addText(Source source, const QRect &at, const QFont &font, Qt::Alignment alignment);
    void place(std::vector<ReportItem> &items, QPoint origin, int pageNumber) const;

    std::vector<Control> m_controls;
};

// A report's page layout: the page header and footer on every page, the
// details one after another down the detail area, and a new page when the
// next detail does not fit.
class ReportLayout {
public:
    ReportBand Header;
    ReportBand Footer;
    // Where the details go on each page.
    QRect DetailArea;
    QSize Paper = kLetterPaper;

    // Starts an empty document.
    void open();
    // Lays out one detail with the values its fields hold now.
    void print(const ReportBand &detail);
    // Ends the last page.
    void close();

    int pageCount() const { return int(m_pages.size()); }
    const std::vector<ReportPage> &pages() const { return m_pages; }

private:
    void startPage();
    void endPage();

    std::vector<ReportPage> m_pages;
    ReportPage m_current;
    bool m_open = false;
    bool m_onPage = false;
    int m_detailsOnPage = 0;
    int m_y = 0;
};

} // namespace fw
