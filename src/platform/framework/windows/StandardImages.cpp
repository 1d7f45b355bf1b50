/*
 * Draws the requested image with a few antialiased strokes on a 16 by 16 pixmap and returns it as
 * an icon. Nothing is cached, so each call draws again.
 */
#include "platform/framework/windows/StandardImages.h"

#include <QPainter>
#include <QPixmap>

namespace fw {

QIcon standardIcon(StandardImage image)
{
    QPixmap pm(16, 16);
    // A new pixmap has undefined contents; without the fill, the area around the strokes would
    // show them.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (image) {
    case StandardImage::Ok:
        p.setPen(QPen(QColor(20, 130, 40), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case StandardImage::Close:
        p.setPen(QPen(QColor(170, 20, 20), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case StandardImage::Zoom:
        p.setPen(QPen(Qt::black, 1.2));
        p.setBrush(QColor(210, 230, 255));
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        // The handle comes after the lens so that its thick end covers the rim.
        p.setPen(QPen(Qt::black, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        break;
    case StandardImage::Print:
        p.setPen(QPen(Qt::black, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        p.setBrush(Qt::white);
        // The sheet coming out is drawn last because it overlaps the body, from y 10.5 to 12.5.
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        break;
    }
    return QIcon(pm);
}

} // namespace fw
