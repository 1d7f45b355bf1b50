#include "platform/runtime/WindowingSystem.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace rt {

namespace {

struct Held {
    QtMsgType type;
    QByteArray category;
    QString text;
};

std::vector<Held> &held()
{
    static std::vector<Held> h;
    return h;
}

bool isDisplayNotSet()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool x11 = platform.isEmpty() || platform.startsWith("xcb");
    return x11 && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString reason(const QString &fatal)
{
    if (isDisplayNotSet())
        return QStringLiteral("DISPLAY is not set");
    // The platform plugin says what went wrong before Qt gives up.
    for (const Held &h : held()) {
        if (h.category.startsWith("qt.qpa"))
            return h.text.trimmed();
    }
    return fatal.section(QLatin1Char('.'), 0, 0).trimmed();
}

void whileStarting(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        const QString line = QStringLiteral("traspaso: no display to open its windows on (%1).\n").arg(reason(text));
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(nullptr);
        // Nothing of the program has started yet: no setting to give back, no table open.
        std::_Exit(1);
    }
    held().push_back({type, QByteArray(context.category), text});
}

} // namespace

std::unique_ptr<QApplication> startWindowingSystem(int &argc, char **argv)
{
    const QtMessageHandler previous = qInstallMessageHandler(whileStarting);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const Held &h : std::exchange(held(), {})) {
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         h.category.isEmpty() ? "default" : h.category.constData());
        qt_message_output(h.type, context, h.text);
    }
    return app;
}

} // namespace rt
