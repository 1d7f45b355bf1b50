#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace fw {

// Window sizes and control positions are given in dialog units, which
// follow the window's font: x is a quarter of the average character width,
// y an eighth of the character height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont &font);
    explicit DialogUnits(const QWidget *widget);

    int x(int units) const;
    int y(int units) const;
    QPoint point(int left, int top) const;
    QSize size(int width, int height) const;
    QRect rect(int left, int top, int width, int height) const;
    // Pixels back to dialog units, rounded.
    int toX(int pixels) const;
    int toY(int pixels) const;

    double baseX() const { return m_baseX; }
    double baseY() const { return m_baseY; }

private:
    double m_baseX; // average character width in pixels
    double m_baseY; // character height in pixels
};

// The property under which a control keeps its designed place, in dialog
// units, so that a window re-lays itself out when its font changes.
inline constexpr char kDesignProperty[] = "fw.design";

// The named font where it is installed, else a similar sans of that size.
QFont windowFont(const QString &family, int points, bool bold = false);

} // namespace fw
