#pragma once

#include <QColor>
#include <QFont>
#include <QPageSize>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;

namespace fw {

// One thing printed on a page, placed in thousandths of an inch from the
// paper's top left corner.
struct ReportItem {
    enum class Kind { Text, Box, Line };
    Kind kind = Kind::Text;
    QRect at; // a line runs from the top left to the bottom right corner
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    QColor fill; // a box's filling; none when invalid
};

// A laid-out page: its items in the order they are drawn.
struct ReportPage {
    std::vector<ReportItem> items;
};

// Letter paper, in thousandths of an inch.
inline constexpr QSize kLetterPaper{8500, 11000};
// Paper of that size in thousandths of an inch, as a printer takes it.
QPageSize paperSize(QSize paper);

// Draws the page on the painter's device at the device's own resolution, so
// that a preview and a printer show the same page. The device's origin is
// the paper's corner.
void paintReportPage(QPainter &painter, const ReportPage &page);

} // namespace fw
