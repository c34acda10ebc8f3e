/*
 * Writes a file by filling a hidden temporary in the target's own folder and renaming it over the
 * target, which is atomic because both are on one file system. The steps run in a fixed order:
 * write, optional fsync, close, rename, then an fsync of the folder. The first error is kept and
 * thrown as a FileSystemError that names the target, not the temporary.
 */
#include "AtomicFile.h"

#include "SystemError.h"
#include "TrovellaPaths.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

const QLatin1String temporaryMark(".trovella-part-");
constexpr int randomLength = 8;

// ".<name>.trovella-part-<8 letters or digits>": hidden, and never the name
// of an item's file.
QString temporaryName(const QString &name)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    // sizeof counts the closing NUL, so 63 - 1 leaves 62 and the index runs from 0 to 61, never
    // onto the NUL.
    for (int i = 0; i < randomLength; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return QLatin1Char('.') + name + temporaryMark + suffix;
}

// Returns false with errno set by the failed write. One call may take only part of the bytes: of
// 100 with 60 written, the loop goes on with the last 40.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

[[noreturn]] void fail(const QString &path, int error)
{
    throw FileSystemError(QStringLiteral("Could not write %1: %2").arg(path, systemErrorText(error)));
}

} // namespace

void write(const QString &path, const QByteArray &bytes, Sync sync)
{
    // "/a/b.png" gives folder "/a", "/b.png" gives "/", and "b.png" without a slash gives ".".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0 ? path.left(slash) : (slash == 0 ? QStringLiteral("/") : QStringLiteral("."));
    const QString temporary = folder + QLatin1Char('/') + temporaryName(path.mid(slash + 1));
    const QByteArray nativeTemporary = QFile::encodeName(temporary);

    // O_EXCL makes an existing name an error, so another writer's temporary is never overwritten.
    const int fd = ::open(nativeTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(path, errno);
    // A full disk shows at write, at fsync or only at close (network file
    // systems): each is checked, and the temporary goes with any failure.
    int error = 0;
    if (!writeAll(fd, bytes))
        error = errno;
    else if (sync == Sync::durable && ::fsync(fd) != 0)
        error = errno;
    // An earlier error takes precedence over close's. EINTR is let pass, since on Linux the
    // descriptor is released even then.
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(nativeTemporary.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(nativeTemporary.constData());
        fail(path, error);
    }
    if (sync == Sync::durable) {
        // The new name is on the disk only once its folder is.
        const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            fail(path, errno);
        const int synced = ::fsync(dir) == 0 ? 0 : errno;
        ::close(dir);
        if (synced != 0)
            fail(path, synced);
    }
}

bool isTemporaryName(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+%1[A-Za-z0-9]{%2}$")
                                                .arg(QRegularExpression::escape(temporaryMark))
                                                .arg(randomLength));
    return pattern.match(fileName).hasMatch();
}

} // namespace AtomicFile
