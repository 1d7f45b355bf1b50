#pragma once

#include <QPointer>
#include <QString>

class QMainWindow;
class QMdiArea;
class QWidget;

namespace fw {

// The application frame, one for the process: where MDI children open and
// where the status text of the focused control is shown.
class FrameRegistry {
public:
    static void setFrame(QMainWindow *frame, QMdiArea *area);
    static void clearFrame();
    static QMainWindow *frame();
    static QMdiArea *area();

    // The text the frame's first status-bar zone shows while the control has focus.
    static void setStatusText(QWidget *control, const QString &text);
    static QString statusText(const QWidget *control);
    // A word for the user in the frame's first status-bar zone, until the focus moves on.
    static void showStatus(const QString &text);
};

} // namespace fw
