#include "core/ProgramBody.h"

#include "core/CommandLine.h"
#include "core/DefaultErrors.h"
#include "core/Globals.h"
#include "core/Thread.h"
#include "platform/runtime/DesktopSettings.h"
#include "platform/runtime/Halt.h"
#include "platform/runtime/TerminationSignals.h"
#include "platform/runtime/Translations.h"
#include "platform/runtime/WindowingSystem.h"

#include <QApplication>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace {

void restoreDragging()
{
    if (LCURRENTFDSETTING == 1)
        rt::setDragFullWindows(true);
}

QCoro::Task<> body(Thread &first, Procedure Main, bool &done)
{
    co_await Main(first);
    done = true;
    QCoreApplication::quit();
}

} // namespace

int runProgram(int argc, char **argv, Procedure Main)
{
    if (const std::optional<int> ended = traspaso::takeCommandLine(argc, argv))
        return *ended;
    const std::unique_ptr<QApplication> app = rt::startWindowingSystem(argc, argv);
    rt::loadSpanishTranslations();
    // Before the desktop setting is borrowed, so that no signal can leave it off.
    rt::endOnTerminationSignals();

    // The first thread: its state now, its managers once the services are up.
    auto first = std::make_unique<Thread>(0);
    GlobalErrors.Init(first->GlobalErrorStatus, traspaso::DefaultErrors());
    INIMgr.Init(QStringLiteral("./traspaso.INI"), fw::INIClass::Mode::IniFile);
    DctInit(*first);

    LCURRENTFDSETTING = rt::dragFullWindows() ? 1 : 0;
    if (LCURRENTFDSETTING == 1) {
        rt::setDragFullWindows(false);
        // A fatal end or a termination signal puts the user's setting back too.
        rt::addHaltHook(restoreDragging);
    }

    bool done = false;
    body(*first, Main, done);
    if (!done)
        QApplication::exec();

    rt::clearHaltHooks();
    restoreDragging();
    INIMgr.Kill();
    first.reset();
    return 0;
}
