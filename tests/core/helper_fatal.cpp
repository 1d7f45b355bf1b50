// Raises one message that must end the process, printing what the message box
// and the halt were given. Argument: the message id, or "unknown-severity" for
// an entry whose severity the service does not know.
#include "core/DefaultErrors.h"
#include "platform/framework/messages/ErrorClass.h"
#include "platform/runtime/Halt.h"
#include "platform/runtime/MessageBox.h"

#include "common/TestThread.h"

#include <QString>

#include <cstdio>

namespace {

void print(const char *key, const QString &value)
{
    std::printf("%s=%s\n", key, value.toUtf8().constData());
    // Flushed at once, so that lines already printed are not lost if the process ends abruptly.
    std::fflush(stdout);
}

constexpr fw::MessageId kUnknownSeverityId = 900;

} // namespace

int main(int argc, char **argv)
{
    const QString arg = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("26");

    TestThread thread;
    fw::ErrorStatusClass &status = thread.status;
    // Separate from suiteMessages(), because this run needs the program's own entries loaded.
    fw::ErrorClass errors;
    errors.Init(status, traspaso::DefaultErrors());

    // Both handlers must be in place before Throw, so that the box is printed and answered with OK
    // instead of waiting for a user.
    rt::setMessageBoxHandler([](const rt::MessageBoxRequest &r) {
        print("caption", r.caption);
        print("text", r.text);
        print("icon", QString::number(int(r.icon)));
        print("buttons", QString::number(r.buttons));
        print("default", QString::number(r.defaultButton));
        return int(rt::BUTTON_OK);
    });
    // Prints and returns without ending the process itself.
    rt::setHaltHandler([](int exitCode, const QString &message) {
        print("halt", QString::number(exitCode) + QLatin1Char('|') + message);
    });

    fw::MessageId id = kUnknownSeverityId;
    if (arg == QLatin1String("unknown-severity")) {
        const fw::ErrorEntry entry{kUnknownSeverityId, fw::Level(9), QStringLiteral("Gravedad desconocida"),
                                   QStringLiteral("Tabla %File.")};
        errors.AddErrors(std::span(&entry, 1));
    } else {
        // An argument that is not a number becomes id 0; with no argument at all the id is 26.
        id = fw::MessageId(arg.toUInt());
    }

    // The file name and the last error are set first, so that they are there when Throw builds the
    // message.
    errors.SetFile(status, QStringLiteral("PEO"));
    thread.lastError() = {2, QStringLiteral("Archivo no encontrado"), {}, {}};
    errors.Throw(status, id);

    // Printed only if Throw comes back, which tells the test that the message did not end the run.
    print("returned", QStringLiteral("the caller regained control"));
    return 0;
}
