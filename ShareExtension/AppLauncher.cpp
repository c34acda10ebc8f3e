/*
 * Finds the app beside the running program and starts it on one hand-off file, then polls the
 * child for a limited time. The start counts as good when the child exits with status 0, when the
 * file is gone, or when the child is still running once the time is up. Other outcomes are thrown,
 * and share() then removes the file.
 */
#include "AppLauncher.h"

#include "ShareError.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

QByteArray appNextToSelf()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminating NUL and cuts a long path without an error, so a result that
    // fills the buffer counts as unknown. The empty return ends in startApp() as AppMissing.
    if (n <= 0 || n >= ssize_t(sizeof buffer))
        return {};
    const QByteArray self(buffer, qsizetype(n));
    // For /opt/bin/x the last slash is at index 8, so the nine bytes /opt/bin/ are kept.
    return self.left(self.lastIndexOf('/') + 1) + "trovella";
}

void startApp(const QByteArray &app, const QByteArray &file, int patienceMilliseconds)
{
    struct stat st {};
    if (app.isEmpty() || ::stat(app.constData(), &st) != 0 || !S_ISREG(st.st_mode)
        || ::access(app.constData(), X_OK) != 0)
        throw ShareError(ShareStatus::AppMissing,
                         QStringLiteral("the Trovella app %1 is missing or not executable")
                             .arg(shownName(app.isEmpty() ? QByteArray("trovella") : app)));

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Standard input may have carried the shared data; the app gets none.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    char *const argv[] = {const_cast<char *>(app.constData()), const_cast<char *>(file.constData()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno.
    const int error = ::posix_spawn(&pid, app.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw ShareError(ShareStatus::LaunchFailed,
                         QStringLiteral("could not start %1: %2").arg(shownName(app), systemError(error)));

    // The app's own wait for a running app is 10 seconds; this one is longer.
    for (int waited = 0; waited < patienceMilliseconds; waited += 50) {
        // WNOHANG gives 0 while the child runs; the default patience allows 300 polls.
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return;
            throw ShareError(ShareStatus::NotTaken,
                             WIFEXITED(status)
                                 ? QStringLiteral("Trovella did not take the shared item (it ended with status %1)")
                                       .arg(WEXITSTATUS(status))
                                 : QStringLiteral("Trovella did not take the shared item (it was ended by signal %1)")
                                       .arg(WTERMSIG(status)));
        }
        // Taken and stored by the app, which removes the file.
        if (::access(file.constData(), F_OK) != 0 && errno == ENOENT)
            return;
        ::usleep(50'000);
    }
}
