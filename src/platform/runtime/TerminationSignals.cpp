/*
 * Turns termination signals into an orderly halt by way of a socket pair. The signal handler
 * writes the signal's number as one byte, and the notifier reads it in the event loop and calls
 * halt there. The pair and the notifier are set up before the handlers are installed, so that a
 * signal finds somewhere to write.
 */
#include "platform/runtime/TerminationSignals.h"

#include "platform/runtime/Halt.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace rt {

#ifdef Q_OS_UNIX

namespace {

int g_pipe[2] = {-1, -1}; // the handler writes to [1], the event loop reads [0]

extern "C" void noteSignal(int signal)
{
    // write may change errno, which the interrupted code might be about to read.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

} // namespace

void endOnTerminationSignals()
{
    if (g_pipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);

    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        unsigned char number = 0;
        // SIGTERM is 15, so it ends with exit code 143.
        if (::read(g_pipe[0], &number, 1) == 1)
            halt(128 + number);
    });

    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets many interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored by whoever started the program (nohup) stays ignored.
        struct sigaction before = {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

#else

void endOnTerminationSignals() { }

#endif

} // namespace rt
