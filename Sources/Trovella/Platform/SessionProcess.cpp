#include "SessionProcess.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <signal.h>
#include <unistd.h>

namespace {

void keepTail(QByteArray &output)
{
    if (output.size() > SessionProcess::outputLimit)
        output.remove(0, output.size() - SessionProcess::outputLimit);
}

// Collects output until the direct child has exited (true) or the deadline
// passes (false). Qt stops reading once the child is gone, so an open pipe
// held by a grandchild does not keep this waiting.
bool collectUntil(QProcess &process, QByteArray &output, QDeadlineTimer deadline)
{
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired())
            return false;
        process.waitForReadyRead(int(qMax<qint64>(0, deadline.remainingTime())));
        output += process.readAllStandardOutput();
        keepTail(output);
    }
    output += process.readAllStandardOutput();
    keepTail(output);
    return true;
}

// The pid must be the one seen at start: processId() is 0 once the child is
// reaped, and kill(-0, …) would signal our own process group.
void signalGroup(const QProcess &process, qint64 pid, int signal)
{
    if (pid > 0 && process.state() != QProcess::NotRunning)
        ::kill(pid_t(-pid), signal);
}

} // namespace

SessionProcess::Result SessionProcess::run(const Request &request)
{
    Result result;
    QProcess process;
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    process.setProcessEnvironment(request.environment);
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    if (request.mergeStandardError)
        process.setProcessChannelMode(QProcess::MergedChannels);
    else
        process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier([] { ::setsid(); });

    const QDeadlineTimer deadline(request.timeLimit);
    process.start();
    if (!process.waitForStarted())
        return result;
    result.started = true;
    const qint64 pid = process.processId();

    if (!collectUntil(process, result.output, deadline)) {
        result.timedOut = true;
        signalGroup(process, pid, SIGTERM);
        if (!collectUntil(process, result.output, QDeadlineTimer(request.grace))) {
            signalGroup(process, pid, SIGKILL);
            collectUntil(process, result.output, QDeadlineTimer(std::chrono::seconds(5)));
        }
    }
    result.exitedNormally = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    return result;
}
