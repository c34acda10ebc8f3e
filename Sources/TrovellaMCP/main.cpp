// trovella-mcp: read-only access to the Trovella library for AI agents, over
// JSON-RPC on standard input and output.

#include "Log.h"
#include "Prompts.h"
#include "Tools.h"
#include "Transport.h"

#include <QtGlobal>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// Clients read our standard error as a log or show it as a failure; point it
// at /dev/null so nothing (Qt, image plugins, SQLite) can reach it.
void closeStandardError()
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        if (null != STDERR_FILENO)
            ::close(null);
    }
}

} // namespace

int main()
{
    qInstallMessageHandler(discardMessage);
    setTrovellaLogSilent(true);
    closeStandardError();
    // A client that has gone away must not kill us with SIGPIPE; the write fails instead.
    std::signal(SIGPIPE, SIG_IGN);
    // The tables exist before the first line is read.
    AgentServer::tools();
    AgentServer::prompts();
    return AgentServer::serve(STDIN_FILENO, STDOUT_FILENO);
}
