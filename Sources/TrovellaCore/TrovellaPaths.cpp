/*
 * Works out where the library lives and creates its folders. The root comes from the environment
 * once, and the other locations are formed from it by appending a name. Every location therefore
 * fails with the same FileSystemError when no root can be formed, and ensure() reports a folder it
 * cannot make the same way.
 */
#include "TrovellaPaths.h"

#include "SystemError.h"

#include <QDir>

#include <cerrno>

#include <sys/stat.h>

FileSystemError::FileSystemError(const QString &description)
    : std::runtime_error(description.toStdString())
{
}

QString FileSystemError::description() const
{
    return QString::fromUtf8(what());
}

namespace {

struct Root {
    QString path;
    QString error; // set when no folder can be formed
};

// $XDG_DATA_HOME, else $HOME/.local/share. Base directories must be
// absolute: a relative value is ignored, as the XDG rules ask.
QString dataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    const QString home = qEnvironmentVariable("HOME");
    if (QDir::isAbsolutePath(home))
        return QDir::cleanPath(home + QStringLiteral("/.local/share"));
    return {};
}

Root resolveRoot()
{
    const QString home = qEnvironmentVariable("TROVELLA_HOME");
    if (!home.isEmpty()) {
        QString path = QDir::isAbsolutePath(home) ? home : QDir::current().absoluteFilePath(home);
        // With "/x/", makePath() would take "/x" for a parent and create it with the default mode
        // instead of 0700. A lone "/" is kept.
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return {path, {}};
    }
    const QString data = dataHome();
    if (data.isEmpty())
        return {{}, QStringLiteral("no data folder for the library: HOME is not set to an absolute path")};
    return {data + QStringLiteral("/Trovella"), {}};
}

bool isDirectory(const QByteArray &path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void fail(const QString &path, int error)
{
    throw FileSystemError(path + QStringLiteral(": ") + systemErrorText(error));
}

// mkdir -p; only the last component gets `mode`, the others the default.
void makePath(const QString &path, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    if (isDirectory(native))
        return;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        makePath(path.left(slash), 0777);
    if (::mkdir(native.constData(), mode) != 0) {
        // Saved first, since the stat() in isDirectory() may overwrite errno. EEXIST with a folder
        // in place means someone else made it in the meantime, which is fine; with anything else
        // there, "not a directory" tells more than "file exists".
        const int error = errno;
        if (error == EEXIST && isDirectory(native))
            return;
        fail(path, error == EEXIST ? ENOTDIR : error);
    }
}

} // namespace

QString TrovellaPaths::root()
{
    // The error is kept, not thrown, during initialisation: a static whose initialiser throws is
    // tried again on the next call, and the outcome could then change within a process.
    static const Root resolved = resolveRoot();
    if (!resolved.error.isEmpty())
        throw FileSystemError(resolved.error);
    return resolved.path;
}

QString TrovellaPaths::database()
{
    return root() + QStringLiteral("/trovella.sqlite");
}

QString TrovellaPaths::assets()
{
    return root() + QStringLiteral("/assets");
}

QString TrovellaPaths::thumbs()
{
    return root() + QStringLiteral("/thumbs");
}

void TrovellaPaths::ensure()
{
    // The root goes first: made as the parent of assets, it would get the default mode.
    makePath(root(), 0700);
    makePath(assets(), 0700);
    makePath(thumbs(), 0700);
}
