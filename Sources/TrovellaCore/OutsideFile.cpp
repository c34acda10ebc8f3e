/*
 * Reads a file through one descriptor: open it, check its type and size with fstat, then read to
 * the end into a growing buffer. Checking the descriptor instead of the path means that the file
 * tested is the file read. The extension tests go by name alone and do not open the file.
 */
#include "OutsideFile.h"

#include "SystemError.h"

#include <QFile>
#include <QMimeDatabase>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OutsideFile {

namespace {
void fail(Result &r, int err)
{
    r.status = Status::failed;
    r.errorCode = err;
    r.error = systemErrorText(err);
}

QMimeType typeForName(const QString &fileName)
{
    static const QMimeDatabase db;
    return db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
}
} // namespace

Result read(const QString &path, qint64 maxBytes)
{
    Result r;
    // O_NONBLOCK so that opening a FIFO does not wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        fail(r, errno);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        fail(r, errno);
        ::close(fd);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.status = Status::notRegular;
        ::close(fd);
        return r;
    }
    r.size = st.st_size;
    if (st.st_size > maxBytes) {
        r.status = Status::tooLarge;
        ::close(fd);
        return r;
    }

    // The file may grow between fstat and read: read one byte past the
    // limit to notice.
    QByteArray buf;
    // The spare byte lets a file of unchanged size reach its end without growing the buffer. A
    // file that reports 0 bytes starts with one byte and doubles from there.
    buf.resize(qsizetype(st.st_size) + 1);
    qsizetype got = 0;
    for (;;) {
        if (got == buf.size()) {
            // With a limit of 100 and a 10-byte file that keeps growing, the buffer goes 11, 22,
            // 44, 88, 101; once 101 bytes are filled, the file is known to be too large.
            if (buf.size() > maxBytes)
                break;
            buf.resize(std::min<qsizetype>(buf.size() * 2, qsizetype(maxBytes) + 1));
        }
        const ssize_t n = ::read(fd, buf.data() + got, size_t(buf.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(r, errno);
            ::close(fd);
            return r;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes) {
        r.status = Status::tooLarge;
        return r;
    }
    buf.truncate(got);
    r.bytes = std::move(buf);
    r.size = got;
    r.status = Status::ok;
    return r;
}

bool hasImageExtension(const QString &fileName)
{
    const QMimeType t = typeForName(fileName);
    return t.isValid() && !t.isDefault() && t.name().startsWith(QLatin1String("image/"));
}

bool hasVectorImageExtension(const QString &fileName)
{
    const QMimeType t = typeForName(fileName);
    // The compressed type is compared by name, so it counts whether or not the MIME database
    // derives it from SVG.
    return t.inherits(QStringLiteral("image/svg+xml")) || t.name() == QLatin1String("image/svg+xml-compressed");
}

} // namespace OutsideFile
