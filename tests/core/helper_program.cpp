// The program body with a main procedure that closes at once: "normal"
// reports the dragging setting while it runs; "fatal" raises a fatal message.
// The arguments after the mode are the program's command line.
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
    std::printf("dragging while running: %d\n", rt::dragFullWindows() ? 1 : 0);
    std::fflush(stdout);
    if (g_fatal)
        t.Errors().Throw(fw::Msg::TableOpenFailed);
    co_return;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 3;
    g_fatal = std::strcmp(argv[1], "fatal") == 0;
    rt::setMessageBoxHandler([](const rt::MessageBoxRequest &r) {
        std::printf("box: %s\n", qPrintable(r.caption));
        return r.defaultButton;
    });
    argv[1] = argv[0];
    return runProgram(argc - 1, argv + 1, &quickMain);
}
