// Whole-or-nothing writes of library files, and the system's own text when
// the file system refuses one.

#include "AtomicFile.h"
#include "TrovellaPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

QString failureOf(const QString &path, const QByteArray &bytes)
{
    try {
        AtomicFile::write(path, bytes, AtomicFile::Sync::durable);
    } catch (const FileSystemError &error) {
        return error.description();
    }
    return QStringLiteral("(written)");
}

// A file-size limit for this process while it lives; SIGXFSZ ignored, so
// a write past it fails with EFBIG instead of ending the process.
struct FileSizeLimit {
    rlimit old {};
    void (*oldHandler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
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
    const QByteArray bytes(200 * 1024, 'x');
    std::unique_ptr<FileSizeLimit> limit;
    bool mounted = false;
    if (cause == "full") {
        folder = dir.filePath("small");
        QVERIFY(QDir().mkpath(folder));
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("a small file system cannot be mounted here (it needs root)");
        mounted = true;
    } else if (cause == "limit") {
        limit = std::make_unique<FileSizeLimit>(64 * 1024);
    } else {
        folder = dir.filePath("gone");
    }
    const QString path = folder + "/item.png";
    const QString failure = failureOf(path, bytes);
    limit.reset();
    const QStringList left = filesIn(folder);
    if (mounted)
        ::umount(QFile::encodeName(folder).constData());
    QCOMPARE(failure, QStringLiteral("Could not write %1: %2").arg(path, text));
    // Neither the file nor its temporary is left behind.
    QCOMPARE(left, QStringList());
}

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

QTEST_GUILESS_MAIN(AtomicFileTest)
#include "tst_atomicfile.moc"
