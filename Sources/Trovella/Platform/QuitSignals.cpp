/*
 * Turns termination signals into bytes on a pipe, which a socket notifier reads on the event loop
 * before calling quit.
 */
#include "QuitSignals.h"

#include "Log.h"
#include "SystemError.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace QuitSignals {

namespace {

int pipeEnds[2] = {-1, -1};

void onSignal(int number)
{
    // The handler can interrupt code that is about to read errno, so write() must not leave its
    // own value there.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a quit request: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

void install(QObject *context, std::function<void()> quit)
{
    if (pipeEnds[0] >= 0)
        return;
    // Non-blocking at both ends: the handler never waits on a full pipe, and the draining loop
    // ends once the pipe is empty.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        trovellaLog(QStringLiteral("Trovella: cannot watch for quit signals: ") + systemErrorText(errno));
        return;
    }
    auto *notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [quit = std::move(quit)] {
        unsigned char bytes[64];
        while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
        }
        quit();
    });
    // Handlers go in last, when the pipe they write to exists.
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

} // namespace QuitSignals
