/*
 * Converts between dialog units and pixels from two font measures taken once at construction, so
 * an object does not follow a later font change. It also picks a window's font, with substitutes
 * where the named family is not installed.
 */
#include "platform/framework/windows/DialogUnits.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QWidget>

#include <cmath>

namespace fw {

namespace {
// The average width of the Latin letters, as Windows measures it for dialogs.
double averageCharWidth(const QFontMetricsF &m)
{
    static const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return m.horizontalAdvance(sample) / 52.0;
}
} // namespace

DialogUnits::DialogUnits(const QFont &font)
{
    const QFontMetricsF m(font);
    m_baseX = averageCharWidth(m);
    m_baseY = m.height();
}

DialogUnits::DialogUnits(const QWidget *widget) : DialogUnits(widget->font()) { }

// With an average width of 6.5 pixels, 50 units are 81.25, rounded to 81; toX(81) gives 49.8,
// rounded back to 50.
int DialogUnits::x(int units) const
{
    return int(std::lround(units * m_baseX / 4.0));
}

int DialogUnits::y(int units) const
{
    return int(std::lround(units * m_baseY / 8.0));
}

QPoint DialogUnits::point(int left, int top) const
{
    return {x(left), y(top)};
}

QSize DialogUnits::size(int width, int height) const
{
    return {x(width), y(height)};
}

// Position and size are rounded separately, so the right edge can differ from x(left + width): at
// 6.5 pixels, left 1 and width 1 give 2 + 2 = 4, but x(2) is 3.
QRect DialogUnits::rect(int left, int top, int width, int height) const
{
    return {point(left, top), size(width, height)};
}

int DialogUnits::toX(int pixels) const
{
    return int(std::lround(pixels * 4.0 / m_baseX));
}

int DialogUnits::toY(int pixels) const
{
    return int(std::lround(pixels * 8.0 / m_baseY));
}

QFont windowFont(const QString &family, int points, bool bold)
{
    QFont font(family, points);
    font.setBold(bold);
    if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
        // "MS Sans Serif" and "Arial" are Windows fonts; a sans of the same size stands in.
        font.setFamilies(
            {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
        font.setStyleHint(QFont::SansSerif);
    }
    return font;
}

} // namespace fw
