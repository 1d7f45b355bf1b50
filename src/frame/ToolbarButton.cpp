/*
 * Paints the button in two steps: the style draws an empty button, then the image and the wrapped
 * text are laid over it by hand.
 */
#include "frame/ToolbarButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

ToolbarButton::ToolbarButton(const QIcon &icon, const QString &text, QWidget *parent) : QPushButton(icon, text, parent)
{
}

void ToolbarButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Left in, the text and icon would be drawn twice, once by the style.
    option.text.clear();
    option.icon = QIcon();
    p.drawControl(QStyle::CE_PushButton, option);

    QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // Image and text move together with the pressed button.
    if (isDown()) {
        r.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                    style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    }
    const QSize image = iconSize();
    const QRect imageRect(r.left() + 2, r.top() + (r.height() - image.height()) / 2, image.width(), image.height());
    icon().paint(&p, imageRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // With a 16-pixel image the text starts 20 pixels in, which leaves 2 on each side of the
    // image.
    const QRect textRect = r.adjusted(image.width() + 4, 0, 0, 0);
    style()->drawItemText(&p, textRect, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), text(),
                          QPalette::ButtonText);
}
