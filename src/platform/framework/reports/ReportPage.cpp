/*
 * Turns laid-out pages into drawing calls, scaling thousandths of an inch to device units by the
 * device's logical resolution. Items are drawn in list order, so later ones cover earlier ones.
 */
#include "platform/framework/reports/ReportPage.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace fw {

namespace {
// Rules and box borders: half a point, never thinner than a dot.
constexpr double kPenThou = 7.0;
} // namespace

QPageSize paperSize(QSize paper)
{
    return QPageSize(QSizeF(paper.width() / 1000.0, paper.height() / 1000.0), QPageSize::Inch);
}

void paintReportPage(QPainter &painter, const ReportPage &page)
{
    const QPaintDevice *device = painter.device();
    // At 96 dots per inch the factor is 0.096, so letter paper 8500 wide becomes 816 units.
    const double kx = device->logicalDpiX() / 1000.0;
    const double ky = device->logicalDpiY() / 1000.0;
    const auto toDevice = [kx, ky](const QRect &r) {
        return QRectF(r.x() * kx, r.y() * ky, r.width() * kx, r.height() * ky);
    };
    painter.save();
    QPen pen(Qt::black);
    // At 96 dots per inch 7 * 0.096 is 0.67 and is raised to 1; at 600 it is 4.2.
    pen.setWidthF(std::max(1.0, kPenThou * kx));
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    for (const ReportItem &item : page.items) {
        switch (item.kind) {
        case ReportItem::Kind::Box: {
            const QRectF r = toDevice(item.at);
            // The filling goes first so that the border, drawn without a brush, stays whole on top
            // of it.
            if (item.fill.isValid())
                painter.fillRect(r, item.fill);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            break;
        }
        case ReportItem::Kind::Line: {
            const QRectF r = toDevice(item.at);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case ReportItem::Kind::Text:
            painter.setFont(item.font);
            painter.drawText(toDevice(item.at), int(item.alignment) | Qt::TextSingleLine, item.text);
            break;
        }
    }
    painter.restore();
}

} // namespace fw
