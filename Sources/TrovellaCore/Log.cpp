/*
 * Sends a line to standard error and then to syslog, whose connection is opened once, by the first
 * call that gets past the silence check.
 */
#include "Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <syslog.h>

namespace {
std::atomic<bool> silent{false};
std::once_flag syslogOpened;
} // namespace

void setTrovellaLogSilent(bool value)
{
    silent = value;
}

void trovellaLog(const QString &line)
{
    if (silent)
        return;
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
    std::call_once(syslogOpened, [] { ::openlog("trovella", LOG_PID, LOG_USER); });
    ::syslog(LOG_NOTICE, "%s", bytes.constData());
}
