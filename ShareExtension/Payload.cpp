#include "Payload.h"

#include "ImageSignature.h"
#include "ShareError.h"

#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray imageExtension = QByteArrayLiteral("trovellaimage");
const QByteArray textExtension = QByteArrayLiteral("trovellatext");

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { if (m_fd >= 0) ::close(m_fd); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads until end of file, but never more than maxPayloadSize + 1 bytes, so
// an endless source ends as "too large". Returns false with errno set on a
// read error.
bool readBounded(int fd, qint64 expected, QByteArray &out)
{
    constexpr qint64 cap = maxPayloadSize + 1;
    constexpr qint64 chunk = 1 << 20;
    out.clear();
    out.reserve(qsizetype(qMin(cap, expected > 0 ? expected + 1 : chunk)));
    qint64 total = 0;
    while (total < cap) {
        if (out.size() == total)
            out.resize(qsizetype(qMin(cap, total + chunk)));
        const ssize_t n = ::read(fd, out.data() + total, size_t(out.size() - total));
        if (n > 0) {
            total += n;
        } else if (n == 0) {
            break;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A non-blocking pipe on standard input: wait for data.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR)
                return false;
        } else {
            return false;
        }
    }
    out.resize(qsizetype(total));
    return true;
}

void checkSize(qint64 size, const QString &what)
{
    if (size == 0)
        throw ShareError(ShareStatus::BadSize, QStringLiteral("%1 is empty").arg(what));
    if (size > maxPayloadSize)
        throw ShareError(ShareStatus::BadSize,
                         QStringLiteral("%1 is too large to share (60 MB or more)").arg(what));
}

Payload textPayload(QByteArray bytes, const QString &what)
{
    // Judged before the byte order mark comes off: a bounded read that hit
    // its limit must not pass once three bytes are gone.
    checkSize(bytes.size(), what);
    if (!bytes.isValidUtf8())
        throw ShareError(ShareStatus::NotUtf8, QStringLiteral("%1 is not valid UTF-8").arg(what));
    // The hand-off text carries no byte order mark.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    checkSize(bytes.size(), what);
    return {bytes, textExtension};
}

Payload imageFilePayload(const QByteArray &path, const QString &shown)
{
    // Opened without blocking and checked on the open descriptor, so a FIFO
    // or a device is refused without waiting and nothing can be swapped in
    // between the check and the read.
    const FileDescriptor fd(::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        throw ShareError(ShareStatus::ReadFailed,
                         QStringLiteral("could not read %1: %2").arg(shown, systemError(errno)));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw ShareError(ShareStatus::ReadFailed,
                         QStringLiteral("could not read %1: %2").arg(shown, systemError(errno)));
    if (!S_ISREG(st.st_mode))
        throw ShareError(ShareStatus::ReadFailed, QStringLiteral("%1 is not a regular file").arg(shown));
    checkSize(st.st_size, shown);

    QByteArray bytes;
    if (!readBounded(fd.get(), st.st_size, bytes))
        throw ShareError(ShareStatus::ReadFailed,
                         QStringLiteral("could not read %1: %2").arg(shown, systemError(errno)));
    checkSize(bytes.size(), shown);   // the file may have changed since fstat
    if (!looksLikeImage(bytes))
        throw ShareError(ShareStatus::NotAnImage, QStringLiteral("%1 is not an image").arg(shown));
    return {bytes, imageExtension};
}

Payload argumentPayload(const QByteArray &arg)
{
    const QString shown = shownName(arg);
    const QString text = QString::fromUtf8(arg);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString scheme = colon > 0 ? text.left(colon).toLower() : QString();

    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        const QUrl url(text, QUrl::StrictMode);
        if (!arg.isValidUtf8() || !url.isValid() || url.host().isEmpty())
            throw ShareError(ShareStatus::ReadFailed, QStringLiteral("%1 is not a valid link").arg(shown));
        return {arg, textExtension};
    }
    if (scheme == QLatin1String("file")) {
        const QUrl url(text, QUrl::StrictMode);
        const QString host = url.host();
        if (!url.isValid() || (!host.isEmpty() && host != QLatin1String("localhost")))
            throw ShareError(ShareStatus::ReadFailed, QStringLiteral("%1 is not a local file").arg(shown));
        // Percent-escapes may stand for bytes that are not UTF-8. An escaped
        // NUL would cut the path short and name another file.
        const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (path.contains('\0'))
            throw ShareError(ShareStatus::ReadFailed, QStringLiteral("%1 is not a valid file URL").arg(shown));
        return imageFilePayload(path, shown);
    }
    return imageFilePayload(arg, shown);
}

Payload standardInputPayload()
{
    const QString what = QStringLiteral("standard input");
    QByteArray bytes;
    if (!readBounded(STDIN_FILENO, 0, bytes))
        throw ShareError(ShareStatus::ReadFailed,
                         QStringLiteral("could not read %1: %2").arg(what, systemError(errno)));
    if (looksLikeImage(bytes)) {
        checkSize(bytes.size(), what);
        return {bytes, imageExtension};
    }
    return textPayload(bytes, what);
}

} // namespace

Payload loadPayload(const ShareRequest::Attachment &attachment)
{
    switch (attachment.source) {
    case ShareRequest::Source::StandardInput:
        return standardInputPayload();
    case ShareRequest::Source::Text:
        return textPayload(attachment.value, QStringLiteral("the text"));
    case ShareRequest::Source::Argument:
        break;
    }
    return argumentPayload(attachment.value);
}
