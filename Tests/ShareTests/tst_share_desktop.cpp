// End to end on the private desktop: the real app runs on a temporary
// library, trovella-share hands it an image and a link, and both items
// turn up in the library database.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include "../Support/ReadOnlyQuery.h"

#include <csignal>
#include <sys/stat.h>

namespace {

// Each row comes back as a list of column texts, so first().first() in the tests is the first
// column of the first row.
QList<QStringList> query(const QString &database, const char *sql)
{
    return readOnlyQuery(database, sql);
}

// Searches the whole tree, so the caller needs to know neither the socket's name nor its
// subfolder. QDir::System is what makes the iterator list sockets at all.
bool hasSocket(const QString &folder)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link to a socket does not count. An entry
        // that vanished since it was listed fails here and is passed over.
        if (lstat(QFile::encodeName(it.next()).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            return true;
    }
    return false;
}

// Processes started for this library, found by its unique folder in their
// environment: the app and any launch the share program made.
QList<pid_t> processesFor(const QByteArray &marker)
{
    QList<pid_t> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        // Only names that are numbers throughout are processes: "1234" converts, while "self" and
        // "sys" do not.
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        // The file holds NAME=value entries separated by NUL bytes. Comparing whole entries keeps
        // out a library whose path merely begins with this one. A process that has ended, or whose
        // environment may not be read, is left out.
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(marker))
            pids << pid;
    }
    return pids;
}

// The app's environment for a library, runtime and config folder under root.
QProcessEnvironment appEnvironment(const QTemporaryDir &root)
{
    // Starts from the test's own environment, so the display settings still reach the app. The app
    // and the share program must get the same result, or they would look for each other in
    // different folders.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TROVELLA_HOME"), root.filePath(QStringLiteral("library")));
    env.insert(QStringLiteral("TROVELLA_DEFAULTS_SUITE"), QStringLiteral("share-desktop-test"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    return env;
}

} // namespace

// QTest runs the private slots in the order declared. The two that start the app each build their
// own temporary root, so neither depends on what the other left.
class ShareDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void entryOffersWhatTheAppDecodes();
    void sharesReachTheRunningApp();
    void stoppedAppMakesTheShareFail();
};

// "Open With" offers the program only for images the app can store.
void ShareDesktopTest::entryOffersWhatTheAppDecodes()
{
    QFile entry(QStringLiteral(TROVELLA_SOURCE_DIR "/ShareExtension/trovella-share.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QByteArray types;
    for (const QByteArray &line : entry.readAll().split('\n'))
        if (line.startsWith("MimeType="))
            types = line.mid(9);
    QVERIFY(!types.isEmpty());
    // This list depends on the image plugins Qt finds at run time, so the result can differ
    // between machines.
    const QList<QByteArray> decoded = QImageReader::supportedMimeTypes();
    for (const QByteArray &type : types.split(';')) {
        // A closing semicolon yields an empty last piece, which is skipped. SVG is refused even
        // where a Qt plugin can decode it.
        if (!type.isEmpty())
            QVERIFY2(decoded.contains(type) && type != "image/svg+xml", type.constData());
    }
}

void ShareDesktopTest::sharesReachTheRunningApp()
{
    const QString app = QStringLiteral(TROVELLA_BIN_DIR "/trovella");
    const QString share = QStringLiteral(TROVELLA_BIN_DIR "/trovella-share");
    if (!QFile::exists(app))
        QSKIP("the trovella app is not built");
    QVERIFY(QFile::exists(share));

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString library = root.filePath(QStringLiteral("library"));
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    // The XDG base directory rules want a runtime folder that only its owner can use, mode 0700.
    // mkpath alone leaves the mode to the umask.
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QProcessEnvironment env = appEnvironment(root);
    // Must match the TROVELLA_HOME entry of appEnvironment byte for byte, as processesFor compares
    // whole entries.
    const QByteArray marker = "TROVELLA_HOME=" + QFile::encodeName(library);

    // What a run killed before it took a share leaves behind.
    const QString shares = runtime + QStringLiteral("/TrovellaShares");
    QVERIFY(QDir().mkpath(shares));
    {
        // The inner block closes the file, and so writes it out, before the app starts and can
        // look for leftovers.
        QFile leftover(shares + QStringLiteral("/0F0F0F0F-0000-4000-8000-000000000000.trovellatext"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("shared before the app died");
    }

    QProcess running;
    running.setProcessEnvironment(env);
    running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    running.start(app, {});
    QVERIFY(running.waitForStarted());
    // A failed QVERIFY returns from the function, so the clean-up sits in a guard. Declared after
    // root and running, it runs before both are destroyed, so the processes are gone when the
    // temporary folder is removed. The final sweep ends launches that are not children of this
    // test.
    const auto stop = qScopeGuard([&] {
        running.terminate();
        if (!running.waitForFinished(10000))
            running.kill();
        running.waitForFinished();
        for (pid_t pid : processesFor(marker))
            ::kill(pid, SIGKILL);
    });
    // Up when its library exists and it listens for further launches.
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(library + "/trovella.sqlite") && hasSocket(runtime),
                              "the app made no library or no instance socket in XDG_RUNTIME_DIR", 30000);

    // The sides differ, so a swapped width and height would show up in the database check.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The temporary painter is destroyed at the end of this statement, which finishes painting
    // before the image is saved.
    QPainter(&image).fillRect(5, 5, 20, 10, Qt::darkGreen);
    const QString picture = root.filePath(QStringLiteral("shared.png"));
    QVERIFY(image.save(picture));

    // Each share runs to its end before the next begins, and must report success before the
    // database is consulted.
    for (const QString &attachment : {picture, QStringLiteral("https://example.com/shared")}) {
        QProcess sharing;
        sharing.setProcessEnvironment(env);
        sharing.start(share, {attachment});
        QVERIFY(sharing.waitForFinished(30000));
        QVERIFY2(sharing.exitCode() == 0, sharing.readAllStandardError().constData());
    }

    const QString database = library + "/trovella.sqlite";
    const char *texts = "SELECT text FROM items WHERE kind = 'text'";
    // The file left in the folder is the only source of a text item here, so one row is expected.
    // Waiting for the size first matters, because first() must not be called on an empty list.
    QTRY_COMPARE_WITH_TIMEOUT(query(database, texts).size(), 1, 30000);
    QCOMPARE(query(database, texts).first().first(), QStringLiteral("shared before the app died"));
    const char *images = "SELECT method, width, height FROM items WHERE kind = 'image'";
    QTRY_COMPARE_WITH_TIMEOUT(query(database, images).size(), 1, 30000);
    // Columns are compared as text, so the 40 by 30 picture gives "40" and "30".
    QCOMPARE(query(database, images).first(), (QStringList{"manual", "40", "30"}));
    const char *links = "SELECT text FROM items WHERE kind = 'link'";
    QTRY_COMPARE_WITH_TIMEOUT(query(database, links).size(), 1, 30000);
    QCOMPARE(query(database, links).first().first(), QStringLiteral("https://example.com/shared"));

    // A committed share leaves no hand-off file behind.
    QTRY_COMPARE(QDir(runtime + "/TrovellaShares").entryList(QDir::Files).size(), 0);
    // The process started at the top is still the one running, so it took the shares without
    // quitting or restarting.
    QCOMPARE(running.state(), QProcess::Running);
}

// Freezes a fully started app, shares a text with it, and checks the exit code, both error
// messages, the processes left and the hand-off folder.
void ShareDesktopTest::stoppedAppMakesTheShareFail()
{
    const QString app = QStringLiteral(TROVELLA_BIN_DIR "/trovella");
    const QString share = QStringLiteral(TROVELLA_BIN_DIR "/trovella-share");
    if (!QFile::exists(app))
        QSKIP("the trovella app is not built");

    QTemporaryDir root;
    const QString library = root.filePath(QStringLiteral("library"));
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QProcessEnvironment env = appEnvironment(root);
    const QByteArray marker = "TROVELLA_HOME=" + QFile::encodeName(library);

    QProcess running;
    running.setProcessEnvironment(env);
    running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    running.start(app, {});
    QVERIFY(running.waitForStarted());
    // A stopped process does not act on SIGTERM until it is continued, so SIGCONT goes first.
    // Without it, terminate would use up its 10 seconds and end in kill.
    const auto stop = qScopeGuard([&] {
        ::kill(pid_t(running.processId()), SIGCONT);
        running.terminate();
        if (!running.waitForFinished(10000))
            running.kill();
        running.waitForFinished();
        for (pid_t pid : processesFor(marker))
            ::kill(pid, SIGKILL);
    });
    // Freezing has to wait until the socket exists, otherwise the test would stop an app that is
    // still starting.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(library + "/trovella.sqlite") && hasSocket(runtime), 30000);

    // Stopped: it holds the lock and never answers. The launch the share
    // makes gives up, and no second app runs on the library.
    QCOMPARE(::kill(pid_t(running.processId()), SIGSTOP), 0);
    QProcess sharing;
    sharing.setProcessEnvironment(env);
    sharing.start(share, {QStringLiteral("--text"), QStringLiteral("shared while stopped")});
    // Leaves ample room for the 10 seconds the launched app waits before it gives up.
    QVERIFY(sharing.waitForFinished(40000));
    // 13 is the share program's own exit code. The status 1 in its message below belongs to the
    // launch it made.
    QCOMPARE(sharing.exitCode(), 13);
    // The app's own line says why, the share program's what it means.
    const QByteArray errors = sharing.readAllStandardError();
    QVERIFY2(errors.contains("Trovella is already running but did not answer within 10 seconds"), errors.constData());
    QVERIFY2(errors.contains("trovella-share: Trovella did not take the shared item (it ended with status 1)"),
             errors.constData());
    // A stopped process keeps its /proc entry, so the app is still found. Any further process on
    // this library would make the list longer.
    QCOMPARE(processesFor(marker), QList<pid_t>{pid_t(running.processId())});
    // Also holds when the folder was never created, since a missing folder lists as empty.
    QCOMPARE(QDir(runtime + "/TrovellaShares").entryList(QDir::Files), QStringList());
}

// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(ShareDesktopTest)
#include "tst_share_desktop.moc"
