/*
 * Holds the process's one frame and its MDI area, and keeps each control's status text as a
 * property on the control itself. Both windows are held by guarded pointers without ownership, so
 * the getters return null after clearFrame or once the window is destroyed.
 */
#include "platform/framework/windows/FrameRegistry.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusTipEvent>
#include <QVariant>

namespace fw {

namespace {
constexpr char kStatusText[] = "fw.statusText";

struct Frame {
    QPointer<QMainWindow> frame;
    QPointer<QMdiArea> area;
};

Frame &current()
{
    static Frame f;
    return f;
}
} // namespace

void FrameRegistry::setFrame(QMainWindow *frame, QMdiArea *area)
{
    current() = {frame, area};
}

void FrameRegistry::clearFrame()
{
    current() = {};
}

QMainWindow *FrameRegistry::frame()
{
    return current().frame;
}

QMdiArea *FrameRegistry::area()
{
    return current().area;
}

void FrameRegistry::setStatusText(QWidget *control, const QString &text)
{
    if (control)
        control->setProperty(kStatusText, text);
}

QString FrameRegistry::statusText(const QWidget *control)
{
    // A null control, or one that was never given a text, yields an empty string.
    return control ? control->property(kStatusText).toString() : QString();
}

void FrameRegistry::showStatus(const QString &text)
{
    if (QMainWindow *f = frame()) {
        // sendEvent delivers before it returns, so the event can live on the stack.
        QStatusTipEvent tip(text);
        QCoreApplication::sendEvent(f, &tip);
    }
}

} // namespace fw
