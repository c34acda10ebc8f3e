// One app per user and library: the lock, the private socket and the
// hand-over of a later launch's arguments; the launch arguments as URLs.

#include "LaunchArguments.h"
#include "LocalSingleInstance.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSysInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <sys/stat.h>

// Checks that one launch per folder and key becomes the primary and that a later one hands over
// its arguments or fails with a text. A test claims with one instance, which takes the lock, and
// then calls listen(), which opens the socket; a second claim runs on a worker thread while the
// test's own event loop lets the primary answer. The spy on received() shows what arrived. Each of
// these tests builds its folder in its own temporary directory, so no lock or socket passes from
// one to the next. The last tests need no instance: they turn arguments into URLs and encode and
// decode them.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void laterLaunchHandsOverItsArguments();
    void laterLaunchWaitsForAStartingPrimary();
    void deadPrimaryIsTakenOver();
    void silentPrimaryFailsTheLaterLaunch();
    void oversizedRequestSaysSo();
    void librariesDoNotShareAnInstance();
    void folderIsPrivate();
    // Qt Test does not run a _data slot as a test; it calls it to fill the table for the slot of
    // the same name, which then runs once per row.
    void foreignFolderRefusesToRun_data();
    void foreignFolderRefusesToRun();
    void malformedMessagesAreDropped();
    void launchArguments_data();
    void launchArguments();
    void encodingRoundTrips();
};

namespace {

// Claims on a worker thread (the later launch blocks while it waits for an
// answer) and spins this thread's loop so the primary can answer.
using Claim = SingleInstance::Claim;

// Returns the outcome of one later launch. The patience, in milliseconds, is how long that launch
// may go on trying; meanwhile, if given, runs on the calling thread while the claim is under way.
Claim claimFromAnotherThread(const QString &folder, const QString &key, const QStringList &arguments,
                             int patience = LocalSingleInstance::deliveryMilliseconds,
                             const std::function<void()> &meanwhile = {})
{
    // The captures are copies, so the worker shares no strings with the caller. The instance is
    // built inside the lambda and so belongs to the worker thread, and it is gone again when the
    // claim returns.
    QFuture<Claim> later = QtConcurrent::run([=] {
        LocalSingleInstance instance(folder, key, patience);
        return instance.claim(arguments);
    });
    if (meanwhile) {
        // The 300 ms let the worker reach its claim first, so that meanwhile() changes things
        // under a launch that is already trying.
        QTest::qWait(300);
        meanwhile();
    }
    // Waiting on the future directly would block this thread's event loop. The primary lives on
    // this thread and could then not answer, and the claim would run out of patience.
    while (!later.isFinished())
        QTest::qWait(10);
    return later.result();
}

// The lock a primary that died leaves behind: its pid names no process.
void writeDeadLock(const QString &path)
{
    // A real process that has ended gives a pid that was valid a moment ago, which is surer than a
    // made-up number.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    QVERIFY(gone.waitForStarted());
    // Read between the two waits: QProcess reports 0 once the process is no longer running. The
    // wait after it also reaps the child, so the pid does not linger as a zombie.
    const qint64 pid = gone.processId();
    QVERIFY(gone.waitForFinished());
    QFile lock(path);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // One value to a line: the pid, a program name and this machine's host name. A pid can be
    // checked only on the machine it came from, so the host has to be the local one.
    lock.write(QByteArray::number(pid) + "\ntrovella\n" + QSysInfo::machineHostName().toUtf8() + "\n");
}

} // namespace

void SingleInstanceTest::laterLaunchHandsOverItsArguments()
{
    QTemporaryDir root;
    const QString folder = root.filePath("Trovella");
    LocalSingleInstance primary(folder, QStringLiteral("instance-a"));
    QSignalSpy received(&primary, &SingleInstance::received);
    QCOMPARE(primary.claim({}), Claim::primary);
    primary.listen();
    QVERIFY(QFileInfo(primary.socketPath()).exists());

    // The %20 has to arrive as it was sent: the comparison is on the strings, not on decoded URLs.
    const QStringList arguments{"file:///tmp/a%20b.png", "trovella://item/k23456789a"};
    QCOMPARE(claimFromAnotherThread(folder, QStringLiteral("instance-a"), arguments), Claim::delivered);
    // Read without a further wait, so the signal has to be out by the time the claim has come
    // back.
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toStringList(), arguments);

    // A launch without arguments only asks for the window.
    QCOMPARE(claimFromAnotherThread(folder, QStringLiteral("instance-a"), {}), Claim::delivered);
    QCOMPARE(received.size(), 2);
    QVERIFY(received.at(1).at(0).toStringList().isEmpty());
}

void SingleInstanceTest::laterLaunchWaitsForAStartingPrimary()
{
    // The primary holds the lock but listens only once its application
    // object exists: the later launch keeps offering until then.
    QTemporaryDir root;
    const QString folder = root.filePath("Trovella");
    LocalSingleInstance primary(folder, QStringLiteral("instance-w"));
    QSignalSpy received(&primary, &SingleInstance::received);
    // No listen() here yet. It runs as the helper's callback, about 300 ms into the later claim,
    // so the first offers find no socket and the claim has to try again.
    QCOMPARE(primary.claim({}), Claim::primary);
    QCOMPARE(claimFromAnotherThread(folder, QStringLiteral("instance-w"), {"file:///tmp/x.png"},
                                    LocalSingleInstance::deliveryMilliseconds, [&] { primary.listen(); }),
             Claim::delivered);
    QCOMPARE(received.size(), 1);
}

void SingleInstanceTest::deadPrimaryIsTakenOver()
{
    QTemporaryDir root;
    const QString folder = root.filePath("Trovella");
    LocalSingleInstance later(folder, QStringLiteral("instance-d"));
    // The folder is made by hand because the lock has to lie in it before the claim. Its mode is
    // 0700, the one that folderIsPrivate() expects after a claim.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    writeDeadLock(later.lockPath());
    // Its socket is left too, and nobody answers on it.
    {
        QLocalServer dead;
        QVERIFY(dead.listen(later.socketPath()));
        dead.setSocketOptions(QLocalServer::UserAccessOption);
    }
    // The claim brings arguments but ends as primary, not delivered: there is nobody to hand them
    // to.
    QCOMPARE(later.claim({"file:///tmp/x.png"}), Claim::primary);
    later.listen();

    QSignalSpy received(&later, &SingleInstance::received);
    // A third launch reaches the new primary under the same key, which shows that the takeover
    // gave it a working socket and not just the lock.
    QCOMPARE(claimFromAnotherThread(folder, QStringLiteral("instance-d"), {}), Claim::delivered);
    QCOMPARE(received.size(), 1);
}

void SingleInstanceTest::silentPrimaryFailsTheLaterLaunch()
{
    // A primary that holds the lock and never answers (stopped, or hung):
    // the later launch gives up rather than run a second app on the library.
    QTemporaryDir root;
    const QString folder = root.filePath("Trovella");
    LocalSingleInstance primary(folder, QStringLiteral("instance-s"));
    QCOMPARE(primary.claim({}), Claim::primary);
    // Stands on the socket path the primary would use. Connecting succeeds, but nothing here reads
    // the request or replies, so the later launch meets silence rather than a missing socket.
    QLocalServer deaf;
    QVERIFY(deaf.listen(primary.socketPath()));

    // A patience of 600 ms in place of the default keeps the test short. The object is made here
    // and not through the helper because its failureText() is read after the claim.
    LocalSingleInstance later(folder, QStringLiteral("instance-s"), 600);
    QFuture<Claim> claimed = QtConcurrent::run([&] { return later.claim({"file:///tmp/x.png"}); });
    QVERIFY(QTest::qWaitFor([&] { return claimed.isFinished(); }, 60000));
    QCOMPARE(claimed.result(), Claim::failed);
    QVERIFY2(later.failureText().startsWith("Trovella is already running but did not answer"),
             qPrintable(later.failureText()));
}

void SingleInstanceTest::oversizedRequestSaysSo()
{
    // The primary refuses a message over its limit; the later launch says
    // so rather than that the primary did not answer.
    QTemporaryDir root;
    const QString folder = root.filePath("Trovella");
    LocalSingleInstance primary(folder, QStringLiteral("instance-o"));
    QSignalSpy received(&primary, &SingleInstance::received);
    QCOMPARE(primary.claim({}), Claim::primary);
    primary.listen();

    LocalSingleInstance later(folder, QStringLiteral("instance-o"));
    // 2 << 20 is 2,097,152 characters. Each is one byte in UTF-8, so the argument alone is about 2
    // MB, twice the limit named in the failure text.
    const QStringList arguments{QString(2 << 20, u'a')};
    QFuture<Claim> claimed = QtConcurrent::run([&] { return later.claim(arguments); });
    QVERIFY(QTest::qWaitFor([&] { return claimed.isFinished(); }, 60000));
    QCOMPARE(claimed.result(), Claim::failed);
    QCOMPARE(later.failureText(), QStringLiteral("Trovella is already running, but the request was too large to hand "
                                                 "over (more than 1 MB); nothing was handed to it."));
    QCOMPARE(received.size(), 0);
}

void SingleInstanceTest::librariesDoNotShareAnInstance()
{
    QTemporaryDir root;
    const QString folder = root.filePath("Trovella");
    // The key comes from the library's path: two paths give two keys, and a trailing slash makes
    // no difference, so both spellings of one library meet at the same lock.
    QVERIFY(LocalSingleInstance::keyFor("/a/library") != LocalSingleInstance::keyFor("/b/library"));
    QCOMPARE(LocalSingleInstance::keyFor("/a/library/"), LocalSingleInstance::keyFor("/a/library"));

    LocalSingleInstance first(folder, LocalSingleInstance::keyFor("/a/library"));
    QCOMPARE(first.claim({}), Claim::primary);
    // The first instance is still alive and holds its lock in the same folder. The key alone keeps
    // the two apart; with a shared one this claim could not end as primary.
    LocalSingleInstance second(folder, LocalSingleInstance::keyFor("/b/library"));
    QCOMPARE(second.claim({}), Claim::primary);
}

void SingleInstanceTest::folderIsPrivate()
{
    QTemporaryDir root;
    const QString folder = root.filePath("Trovella");
    QVERIFY(QDir().mkpath(folder));
    // Qt's flags use one hex digit each for owner, user, group and other, so 0x7777 opens the
    // folder to everybody, 0777 on disk. The claim has to tighten a folder that already exists.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    LocalSingleInstance primary(folder, QStringLiteral("instance-p"));
    QCOMPARE(primary.claim({}), Claim::primary);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also holds and leaves the permissions, 0700.
    QCOMPARE(st.st_mode & 0777, 0700u);
}

void SingleInstanceTest::foreignFolderRefusesToRun_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("a link in its place") << true;
    QTest::newRow("a file in its place") << false;
}

void SingleInstanceTest::foreignFolderRefusesToRun()
{
    // Every launch would run on its own beside such a folder: none runs.
    QFETCH(bool, link);
    QTemporaryDir root;
    // The link's target is an ordinary directory made by the same user, so it is the link itself
    // that has to be refused.
    QTemporaryDir other;
    const QString planted = root.filePath("Trovella");
    if (link)
        QVERIFY(QFile::link(other.path(), planted));
    else
        QVERIFY(QFile(planted).open(QIODevice::WriteOnly));
    LocalSingleInstance instance(planted, QStringLiteral("instance-l"));
    QCOMPARE(instance.claim({}), Claim::failed);
    QCOMPARE(instance.failureText(), "Trovella did not start: " + planted +
                                         " is not a private folder of this user. Remove it and start Trovella again.");
    // After a failed claim listen() must leave no trace. A socket or lock written through the link
    // would turn up in the other directory; in the file row nothing points there.
    instance.listen();
    QVERIFY(QDir(other.path()).isEmpty());
}

void SingleInstanceTest::malformedMessagesAreDropped()
{
    QTemporaryDir root;
    LocalSingleInstance primary(root.filePath("Trovella"), QStringLiteral("instance-m"));
    QSignalSpy received(&primary, &SingleInstance::received);
    QCOMPARE(primary.claim({}), Claim::primary);
    primary.listen();
    // An object, a list without strings and plain text. Each ends in a newline, so the primary
    // gets a whole line to judge and not an unfinished one.
    for (const QByteArray &message : {QByteArray("{\"a\":1}\n"), QByteArray("[1,2]\n"), QByteArray("not json\n")}) {
        QLocalSocket socket;
        socket.connectToServer(primary.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(message);
        socket.flush();
        // The primary has to hang up on each bad message. The macro runs the event loop while it
        // waits, which the primary needs as it shares this thread.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    }
    QCOMPARE(received.size(), 0);
}

void SingleInstanceTest::launchArguments_data()
{
    QTest::addColumn<QString>("argument");
    // The expected URL; an empty one stands for an argument that is dropped.
    QTest::addColumn<QUrl>("url");
    QTest::newRow("relative path") << "shot.png" << QUrl::fromLocalFile("/work/dir/shot.png");
    QTest::newRow("absolute path") << "/tmp/x.png" << QUrl::fromLocalFile("/tmp/x.png");
    // Resolved against /work/dir, the folder passed in launchArguments(): the dot segment removes
    // dir and leaves /work/y.png.
    QTest::newRow("dot segments") << "../y.png" << QUrl::fromLocalFile("/work/y.png");
    QTest::newRow("item link") << "trovella://item/k23456789a" << QUrl("trovella://item/k23456789a");
    QTest::newRow("file URL") << "file:///tmp/a%20b.trovellatext" << QUrl::fromLocalFile("/tmp/a b.trovellatext");
    QTest::newRow("web link") << "https://example.com/x" << QUrl("https://example.com/x");
    // Read as a URL, the part from # on would be a fragment and the path would end at a. As a
    // local file the whole name is kept.
    QTest::newRow("hash in a file name") << "a#b.png" << QUrl::fromLocalFile("/work/dir/a#b.png");
    // Scheme and host are matched as written, though QUrl lowers them.
    QTest::newRow("item link in capitals") << "TROVELLA://ITEM/k23456789a" << QUrl();
    QTest::newRow("item link, host in capitals") << "trovella://Item/k23456789a" << QUrl();
    QTest::newRow("web link in capitals") << "HTTPS://EXAMPLE.COM/x" << QUrl("https://example.com/x");
}

void SingleInstanceTest::launchArguments()
{
    QFETCH(QString, argument);
    QFETCH(QUrl, url);
    // A dropped argument must leave an empty list, not a list holding an empty URL.
    QCOMPARE(LaunchArguments::urls({argument}, QStringLiteral("/work/dir")),
             url.isEmpty() ? QList<QUrl>{} : QList<QUrl>{url});
}

void SingleInstanceTest::encodingRoundTrips()
{
    // A space, #, ? and a letter outside ASCII each have a special form in a URL, so a wrong step
    // of escaping on either side would change one of these. The order has to survive too.
    const QList<QUrl> urls{QUrl::fromLocalFile("/tmp/a b#c?.png"), QUrl("trovella://item/k23456789a"),
                           QUrl::fromLocalFile(QString::fromUtf8("/tmp/gr\u00fcn.png"))};
    QCOMPARE(LaunchArguments::decode(LaunchArguments::encode(urls)), urls);
}

QTEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
