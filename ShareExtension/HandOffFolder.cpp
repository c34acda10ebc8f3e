/*
 * Manages the folder through which a share reaches the app. The constructor finds or makes it,
 * opens it and checks owner and mode on the open descriptor; the other methods name entries
 * relative to that descriptor. Writing fills a hidden temporary and renames it once complete, and
 * pruning recognises both name shapes, so leftovers of an interrupted write are cleared in time
 * too.
 */
#include "HandOffFolder.h"

#include "ShareError.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In seconds, to be taken from tv_sec: 24 hours.
constexpr time_t maxAge = 86'400;

[[noreturn]] void folderFailed(const QByteArray &path, const QString &why)
{
    throw ShareError(ShareStatus::FolderFailed,
                     QStringLiteral("could not use the share folder %1: %2").arg(shownName(path), why));
}

void makeFolder(const QByteArray &path)
{
    // EEXIST passes for an entry of any kind, even a file or a link; the constructor's open
    // decides whether the last one is a real folder.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        folderFailed(path, systemError(errno));
}

QByteArray locateFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value falls through to the cache folder.
    if (runtime.startsWith('/')) {
        // The runtime folder belongs to the session; only our folder is made.
        const QByteArray path = runtime + "/TrovellaShares";
        makeFolder(path);
        return path;
    }
    const QByteArray cache = QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    if (!cache.startsWith('/'))
        folderFailed("TrovellaShares", QStringLiteral("no runtime or cache folder is known"));
    QByteArray path;
    // mkdir makes one level at a time, so /home/u/.cache is tried as /home, /home/u and
    // /home/u/.cache; levels already there pass as EEXIST.
    for (const QByteArray &part : cache.split('/')) {
        if (part.isEmpty())
            continue;
        path += '/' + part;
        makeFolder(path);
    }
    path += "/Trovella";
    makeFolder(path);
    path += "/TrovellaShares";
    makeFolder(path);
    return path;
}

bool earlier(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may take only part of the bytes, so the loop goes on from where it stopped.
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

} // namespace

HandOffFolder::HandOffFolder()
    : m_path(locateFolder())
{
    m_fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        folderFailed(m_path, error == ELOOP || error == ENOTDIR ? QStringLiteral("it is not a folder")
                                                                : systemError(error));
    }
    struct stat st {};
    // The destructor does not run when a constructor throws, so each failure from here on closes
    // the descriptor itself, after saving errno.
    if (::fstat(m_fd, &st) != 0) {
        const int error = errno;
        ::close(m_fd);
        folderFailed(m_path, systemError(error));
    }
    if (st.st_uid != ::geteuid()) {
        ::close(m_fd);
        folderFailed(m_path, QStringLiteral("it belongs to another user"));
    }
    // The mask takes in the setuid, setgid and sticky bits, so 02700 is reset to 0700 just as 0755
    // is.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(m_fd, 0700) != 0) {
        const int error = errno;
        ::close(m_fd);
        folderFailed(m_path, systemError(error));
    }
}

HandOffFolder::~HandOffFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool HandOffFolder::isOurName(const QByteArray &name)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.trovella(?:image|text)"
        "|\\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.trovella(?:image|text)\\.part)$"));
    // fromLatin1 maps each byte to one character, so names in any encoding can be tested.
    return pattern.match(QString::fromLatin1(name)).hasMatch();
}

void HandOffFolder::prune()
{
    // A fresh open of the folder has its own read position, and closedir can close it while m_fd
    // stays open.
    const int listFd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        const int error = errno;
        if (listFd >= 0)
            ::close(listFd);
        folderFailed(m_path, systemError(error));
    }

    timespec cutoff {};
    ::clock_gettime(CLOCK_REALTIME, &cutoff);
    cutoff.tv_sec -= maxAge;

    for (;;) {
        // readdir returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            const int error = errno;
            ::closedir(dir);
            if (error != 0)
                folderFailed(m_path, systemError(error));
            return;
        }
        const QByteArray name(entry->d_name);
        if (!isOurName(name))
            continue;
        struct stat st {};
        if (::fstatat(m_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // unlinkat removes the name itself, so an entry replaced by a link
        // in the meantime still never leads elsewhere.
        if (earlier(st.st_mtim, cutoff))
            ::unlinkat(m_fd, entry->d_name, 0);
    }
}

QByteArray HandOffFolder::write(const Payload &payload)
{
    // The upper-case UUID must keep matching isOurName(), or prune() would leave these files
    // behind.
    const QByteArray name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1()
                            + '.' + payload.extension;
    const QByteArray temporary = '.' + name + ".part";
    // The error is passed by value, so unlinkat cannot change it before it is reported.
    const auto failed = [&](int error) {
        ::unlinkat(m_fd, temporary.constData(), 0);
        throw ShareError(ShareStatus::WriteFailed,
                         QStringLiteral("could not write the share file in %1: %2")
                             .arg(shownName(m_path), systemError(error)));
    };

    // O_EXCL refuses a name that exists. When this open fails there is no temporary of ours to
    // unlink, so failed() is not used.
    const int fd = ::openat(m_fd, temporary.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw ShareError(ShareStatus::WriteFailed,
                         QStringLiteral("could not write the share file in %1: %2")
                             .arg(shownName(m_path), systemError(errno)));
    if (!writeAll(fd, payload.bytes)) {
        const int error = errno;
        ::close(fd);
        failed(error);
    }
    // close can still report a write error, so it is checked before the file gets its final name.
    if (::close(fd) != 0)
        failed(errno);
    if (::renameat(m_fd, temporary.constData(), m_fd, name.constData()) != 0)
        failed(errno);
    return m_path + '/' + name;
}

void HandOffFolder::remove(const QByteArray &filePath)
{
    // Only the part after the last slash is used, looked up in the open folder.
    const QByteArray name = filePath.mid(filePath.lastIndexOf('/') + 1);
    ::unlinkat(m_fd, name.constData(), 0);
}
