// Whole-or-nothing writes of library files, and the system's own text when
// the file system refuses one.

#include "AtomicFile.h"
#include "TrovellaPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes files through AtomicFile in temporary folders and checks the bytes, what the folder holds
// afterwards and the text of the error. The failures come from the kernel: a file system of 64 KiB
// mounted in a child process, a lowered file-size limit, or a folder that does not exist. One
// helper turns a failed write into its text and another lists the files left, hidden ones too
// because a temporary's name starts with a dot. Both results travel as lines of one byte array, so
// the child can send them through a pipe.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// Catches only FileSystemError. A write that succeeds gives "(written)", so an expected failure
// that does not happen shows up as a readable difference.
QString failureOf(const QString &path, const QByteArray &bytes)
{
    try {
        AtomicFile::write(path, bytes, AtomicFile::Sync::durable);
    } catch (const FileSystemError &error) {
        return error.description();
    }
    return QStringLiteral("(written)");
}

// Hands the text over in a single write, as the kernel asks for the id maps under /proc. A short
// write counts as failure, and a file that does not exist is not created.
bool writeWhole(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
    if (fd >= 0)
        ::close(fd);
    return written;
}

// Runs work in a child process that has a 64 KiB file system of its own at
// folder: as root, in a mount namespace of its own; else, as the user, in a
// user namespace, as an unprivileged user may. The mount never reaches this
// process. Gives what work returned, or nothing where this kernel allows
// neither.
std::optional<QByteArray> inSmallFileSystem(const QString &folder, const std::function<QByteArray()> &work)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    const QByteArray where = QFile::encodeName(folder);
    // Both ids are read before the fork: in a new user namespace they show as the overflow id
    // until a map is written.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        if (::unshare(CLONE_NEWNS) != 0) {
            // setgroups has to be denied before the kernel lets an unprivileged user write
            // gid_map. For user 1000 the map reads "0 1000 1", which makes that user root inside
            // the namespace only.
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeWhole("/proc/self/setgroups", "deny")
                || !writeWhole("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1")
                || !writeWhole("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
                ::_exit(77);
        }
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        // Mounted over the existing folder, so the path in the error text is the same as outside.
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(77);
        // The child then ends with _exit, so it never returns into the test and runs no
        // destructors, which would delete the temporary folder the parent still uses.
        const QByteArray result = work();
        ::_exit(::write(out[1], result.constData(), size_t(result.size())) == result.size() ? 0 : 1);
    }
    ::close(out[1]);
    QByteArray result;
    char buffer[4096];
    // Reads until the child's end of the pipe closes, and only then waits for the child; the other
    // way round, a result larger than the pipe's buffer would block both.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    // Exit code 77 is the child's sign that it could not set up the file system. A failed fork or
    // a child ended by a signal also gives nothing.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 77)
        return std::nullopt;
    return result;
}

// A file-size limit for this process while it lives; SIGXFSZ ignored, so
// a write past it fails with EFBIG instead of ending the process.
struct FileSizeLimit {
    rlimit old {};
    void (*oldHandler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        // Ignored before the limit is lowered, so no write can meet the limit while the signal
        // would still end the process.
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old;
        // Lowers only the soft limit. The hard one stays, so the destructor may raise the soft
        // limit again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // Lifts the limit before the old handler returns, for the same reason in reverse.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
};

} // namespace

class AtomicFileTest : public QObject {
    Q_OBJECT
private slots:
    void writesWholeFileAndLeavesNoTemporary_data();
    void writesWholeFileAndLeavesNoTemporary();
    void failureGivesTheSystemText_data();
    void failureGivesTheSystemText();
    void temporaryNames_data();
    void temporaryNames();
};

void AtomicFileTest::writesWholeFileAndLeavesNoTemporary_data()
{
    QTest::addColumn<AtomicFile::Sync>("sync");
    QTest::addColumn<bool>("existing");
    QTest::newRow("durable, new file") << AtomicFile::Sync::durable << false;
    QTest::newRow("not synced, new file") << AtomicFile::Sync::none << false;
    QTest::newRow("durable, over an old file") << AtomicFile::Sync::durable << true;
}

void AtomicFileTest::writesWholeFileAndLeavesNoTemporary()
{
    QFETCH(AtomicFile::Sync, sync);
    QFETCH(bool, existing);
    QTemporaryDir dir;
    const QString path = dir.filePath("item.png");
    if (existing) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older and longer file");
    }
    const QByteArray bytes(300 * 1024, 'x');
    AtomicFile::write(path, bytes, sync);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    // The listing includes hidden files, so a temporary left behind would show up here.
    QCOMPARE(filesIn(dir.path()), QStringList{"item.png"});
}

void AtomicFileTest::failureGivesTheSystemText_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("text");
    QTest::newRow("full file system") << "full" << "No space left on device";
    QTest::newRow("over the file size limit") << "limit" << "File too large";
    QTest::newRow("folder missing") << "missing" << "No such file or directory";
}

void AtomicFileTest::failureGivesTheSystemText()
{
    QFETCH(QString, cause);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QString folder = dir.path();
    // 204800 bytes, more than three times the 65536 that either the small file system or the limit
    // allows.
    const QByteArray bytes(200 * 1024, 'x');
    std::unique_ptr<FileSizeLimit> limit;
    if (cause == "full") {
        // Has to exist beforehand, as it serves as the mount point.
        folder = dir.filePath("small");
        QVERIFY(QDir().mkpath(folder));
    } else if (cause == "limit") {
        limit = std::make_unique<FileSizeLimit>(64 * 1024);
    } else {
        // Named but never created.
        folder = dir.filePath("gone");
    }
    const QString path = folder + "/item.png";
    // The failure's text, then the files left, a line each.
    auto attempt = [&] { return (QStringList{failureOf(path, bytes)} + filesIn(folder)).join(u'\n').toUtf8(); };
    std::optional<QByteArray> outcome;
    if (cause == "full") {
        // The write and the listing both run in the child, because the mount is visible only
        // there; the parent sees the empty folder beneath it.
        outcome = inSmallFileSystem(folder, attempt);
        if (!outcome)
            QSKIP("this kernel lets neither root mount a file system nor a user make a namespace to mount one in");
    } else {
        outcome = attempt();
    }
    // The limit holds for the whole process, so it is lifted before Qt Test may write its results
    // to a file.
    limit.reset();
    // A clean failure gives a single line, the error text; each file left behind would add one
    // more.
    const QStringList lines = QString::fromUtf8(*outcome).split(u'\n');
    QCOMPARE(lines.first(), QStringLiteral("Could not write %1: %2").arg(path, text));
    // Neither the file nor its temporary is left behind.
    QCOMPARE(lines.mid(1), QStringList());
}

// A name counts as temporary only with all three parts: the leading dot, the mark, and letters
// after the mark. Each of the last two rows lacks just one of them.
void AtomicFileTest::temporaryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("temporary");
    QTest::newRow("a write's temporary") << ".0A1B.png.trovella-part-Ab12Cd34" << true;
    QTest::newRow("an item's image") << "0A1B.png" << false;
    QTest::newRow("an item's thumbnail") << "0A1B.jpg" << false;
    QTest::newRow("another program's temporary") << "0A1B.png.Ab12Cd" << false;
    QTest::newRow("a user's hidden image") << ".holiday.png" << false;
    QTest::newRow("mark without its letters") << ".0A1B.png.trovella-part-" << false;
    QTest::newRow("mark, but not hidden") << "0A1B.png.trovella-part-Ab12Cd34" << false;
}

void AtomicFileTest::temporaryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, temporary);
    QCOMPARE(AtomicFile::isTemporaryName(name), temporary);
}

// Needs no display: only a QCoreApplication is created.
QTEST_GUILESS_MAIN(AtomicFileTest)
#include "tst_atomicfile.moc"
