// The program body with a main procedure that closes at once: "normal"
// reports the dragging setting while it runs; "fatal" raises a fatal message.
#include "core/ProgramBody.h"
#include "core/Thread.h"
#include "platform/framework/messages/MessageIds.h"
#include "platform/runtime/DesktopSettings.h"
#include "platform/runtime/MessageBox.h"

#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace {
bool g_fatal = false;

QCoro::Task<> quickMain(Thread &t)
{
    std::printf("dragging while running: %d\n", rt::DragFullWindows() ? 1 : 0);
    std::fflush(stdout);
    if (g_fatal)
        t.Errors().Throw(fw::Msg::TableOpenFailed);
    co_return;
}
} // namespace

int main(int argc, char **argv)
{
    g_fatal = argc > 1 && std::strcmp(argv[1], "fatal") == 0;
    rt::SetMessageBoxHandler([](const rt::MessageBoxRequest &r) {
        std::printf("box: %s\n", qPrintable(r.caption));
        return r.defaultButton;
    });
    return RunProgram(argc, argv, &quickMain);
}
