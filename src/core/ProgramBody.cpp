#include "core/ProgramBody.h"

#include "core/DefaultErrors.h"
#include "core/Globals.h"
#include "core/Thread.h"
#include "platform/runtime/DesktopSettings.h"
#include "platform/runtime/Halt.h"

#include <QApplication>
#include <QCoro/QCoroTask>

#include <cstdio>
#include <cstdlib>

namespace {

bool displayAvailable()
{
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

void restoreDragging()
{
    if (LCURRENTFDSETTING == 1)
        rt::SetDragFullWindows(true);
}

QCoro::Task<> body(Thread &first, Procedure Main, bool &done)
{
    co_await Main(first);
    done = true;
    QCoreApplication::quit();
}

} // namespace

int RunProgram(int argc, char **argv, Procedure Main)
{
    if (!displayAvailable()) {
        std::fputs("traspaso: no display to open its windows on (DISPLAY is not set).\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("traspaso"));

    // The first thread: its state now, its managers once the services are up.
    auto first = std::make_unique<Thread>(0);
    GlobalErrors.Init(first->GlobalErrorStatus, traspaso::DefaultErrors());
    INIMgr.Init(QStringLiteral("./traspaso.INI"), fw::INIClass::IniFile);
    DctInit(*first);

    LCURRENTFDSETTING = rt::DragFullWindows() ? 1 : 0;
    if (LCURRENTFDSETTING == 1) {
        rt::SetDragFullWindows(false);
        // A fatal end puts the user's setting back too.
        rt::AddHaltHook(restoreDragging);
    }

    bool done = false;
    body(*first, Main, done);
    if (!done)
        app.exec();

    rt::ClearHaltHooks();
    restoreDragging();
    INIMgr.Kill();
    first.reset();
    return 0;
}
