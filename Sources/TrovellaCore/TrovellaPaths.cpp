#include "TrovellaPaths.h"

#include "Log.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

QString resolveRoot()
{
    const QString home = qEnvironmentVariable("TROVELLA_HOME");
    if (!home.isEmpty()) {
        QString path = QDir::isAbsolutePath(home) ? home : QDir::current().absoluteFilePath(home);
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return path;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) {
        // Without a home folder there is nowhere to keep a library.
        trovellaLog(QStringLiteral("Trovella: no data folder for the library (is HOME set?)"));
        std::exit(EXIT_FAILURE);
    }
    return data + QStringLiteral("/Trovella");
}

bool isDirectory(const QByteArray &path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void fail(const QString &path, int error)
{
    throw FileSystemError(path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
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
        const int error = errno;
        if (error == EEXIST && isDirectory(native))
            return;
        fail(path, error == EEXIST ? ENOTDIR : error);
    }
}

} // namespace

QString TrovellaPaths::root()
{
    static const QString path = resolveRoot();
    return path;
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
    makePath(root(), 0700);
    makePath(assets(), 0700);
    makePath(thumbs(), 0700);
}
