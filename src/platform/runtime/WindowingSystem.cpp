#include "platform/runtime/WindowingSystem.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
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
        return QStringLiteral("DISPLAY no está definida");
    // The platform plugin says what went wrong before Qt gives up.
    for (const Held &h : held()) {
        if (h.category.startsWith("qt.qpa"))
            return h.text.trimmed();
    }
    return fatal.section(QLatin1Char('.'), 0, 0).trimmed();
}

[[noreturn]] void endWithoutDisplay(const QString &why)
{
    const QString line = QStringLiteral("traspaso: no hay pantalla donde abrir las ventanas (%1).\n").arg(why);
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(nullptr);
    // Nothing of the program has started yet: no setting to give back, no table open.
    std::_Exit(1);
}

void whileStarting(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        endWithoutDisplay(reason(text));
    held().push_back({type, QByteArray(context.category), text});
}

// A platform that starts without a screen (linuxfb without a frame buffer)
// would abort on the first window: what it said while starting is the reason.
QString noScreenReason()
{
    // The plugin's own word ("linuxfb: Failed to initialize screen") first.
    const QString own = QGuiApplication::platformName() + QLatin1Char(':');
    for (const Held &h : held()) {
        if (h.text.startsWith(own))
            return h.text.trimmed();
    }
    for (const Held &h : held()) {
        if (h.type != QtDebugMsg && h.type != QtInfoMsg && !h.text.contains(QStringLiteral("XDG_RUNTIME_DIR")))
            return h.text.trimmed();
    }
    return QStringLiteral("ninguna pantalla disponible");
}

} // namespace

std::unique_ptr<QApplication> startWindowingSystem(int &argc, char **argv)
{
    const QtMessageHandler previous = qInstallMessageHandler(whileStarting);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    if (!QGuiApplication::primaryScreen())
        endWithoutDisplay(noScreenReason());
    for (const Held &h : std::exchange(held(), {})) {
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         h.category.isEmpty() ? "default" : h.category.constData());
        qt_message_output(h.type, context, h.text);
    }
    return app;
}

} // namespace rt
