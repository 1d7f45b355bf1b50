#include "platform/framework/windows/FrameRegistry.h"

#include <QMainWindow>
#include <QMdiArea>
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

void FrameRegistry::SetFrame(QMainWindow *frame, QMdiArea *area)
{
    current() = {frame, area};
}

void FrameRegistry::ClearFrame()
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

void FrameRegistry::SetStatusText(QWidget *control, const QString &text)
{
    if (control)
        control->setProperty(kStatusText, text);
}

QString FrameRegistry::StatusText(const QWidget *control)
{
    return control ? control->property(kStatusText).toString() : QString();
}

} // namespace fw
