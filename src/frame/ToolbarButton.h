#pragma once

#include <QPushButton>

// A toolbar button whose text wraps beside its image, so that a long
// caption stays readable on a button of the designed size.
class ToolbarButton : public QPushButton {
    Q_OBJECT
public:
    ToolbarButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
