#include "AppLauncher.h"

#include "ShareError.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

QByteArray appNextToSelf()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || n >= ssize_t(sizeof buffer))
        return {};
    const QByteArray self(buffer, qsizetype(n));
    return self.left(self.lastIndexOf('/') + 1) + "trovella";
}

void startApp(const QByteArray &app, const QByteArray &file)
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
    const int error = ::posix_spawn(&pid, app.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw ShareError(ShareStatus::LaunchFailed,
                         QStringLiteral("could not start %1: %2").arg(shownName(app), systemError(error)));
}
