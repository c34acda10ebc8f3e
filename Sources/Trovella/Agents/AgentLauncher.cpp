/*
 * Locates the server executable and points a symbolic link at it. refresh() compares the link's
 * stored text with the server's path and, when they differ, makes a new link under a temporary
 * name and renames it over the old one.
 */
#include "AgentLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace AgentLauncher {

// stat() follows links, so a link to an executable counts and a dangling one does not. Folders can
// carry the execute bit too, hence the regular-file test.
bool isExecutableFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    return ::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode)
        && ::access(native.constData(), X_OK) == 0;
}

std::optional<QString> bundledServer()
{
    if (!QCoreApplication::instance())
        return std::nullopt;
    const QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        return std::nullopt;
    const QString server = dir + QStringLiteral("/trovella-mcp");
    if (!isExecutableFile(server))
        return std::nullopt;
    return server;
}

namespace {

// The link's own target text, unresolved; nothing when `path` is no link.
std::optional<QByteArray> linkTarget(const QByteArray &path)
{
    char buffer[PATH_MAX + 1];
    const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
    // readlink() cuts a long target short without an error and adds no terminating zero, so a full
    // buffer counts as cut and the length is passed on.
    if (length < 0 || size_t(length) >= sizeof buffer)
        return std::nullopt;
    return QByteArray(buffer, qsizetype(length));
}

bool makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    // The library folder is private.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

} // namespace

bool refresh(const std::optional<QString> &server, const QString &at)
{
    if (!server)
        return isExecutableFile(at);

    const QByteArray link = QFile::encodeName(at);
    const QByteArray target = QFile::encodeName(*server);
    if (linkTarget(link) == target)
        return true;

    const QString folder = QFileInfo(at).path();
    if (!makeFolder(folder))
        return false;

    // The temporary link sits in the same folder because rename() cannot cross file systems, and
    // the UUID keeps two runs from choosing the same name.
    const QString temporary = folder + QStringLiteral("/.trovella-mcp-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    if (::symlink(target.constData(), nativeTemporary.constData()) != 0)
        return false;
    if (::rename(nativeTemporary.constData(), link.constData()) == 0)
        return true;
    ::unlink(nativeTemporary.constData());
    return false;
}

} // namespace AgentLauncher
