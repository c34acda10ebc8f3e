// One app per user and library: the lock, the private socket and the
// hand-over of a later launch's arguments; the launch arguments as URLs.

#include "LaunchArguments.h"
#include "LocalSingleInstance.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <sys/stat.h>

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void laterLaunchHandsOverItsArguments();
    void librariesDoNotShareAnInstance();
    void folderIsPrivate();
    void malformedMessagesAreDropped();
    void launchArguments_data();
    void launchArguments();
    void encodingRoundTrips();
};

namespace {

// Claims on a worker thread (the later launch blocks while it waits for an
// answer) and spins this thread's loop so the primary can answer.
bool claimFromAnotherThread(const QString &folder, const QString &key, const QStringList &arguments)
{
    QFuture<bool> later = QtConcurrent::run([=] {
        LocalSingleInstance instance(folder, key);
        return instance.claim(arguments);
    });
    while (!later.isFinished())
        QTest::qWait(10);
    return later.result();
}

} // namespace

void SingleInstanceTest::laterLaunchHandsOverItsArguments()
{
    QTemporaryDir root;
    const QString folder = root.filePath("Trovella");
    LocalSingleInstance primary(folder, QStringLiteral("instance-a"));
    QSignalSpy received(&primary, &SingleInstance::received);
    QVERIFY(primary.claim({}));
    QVERIFY(QFileInfo(primary.socketPath()).exists());

    const QStringList arguments{"file:///tmp/a%20b.png", "trovella://item/k23456789a"};
    QVERIFY(!claimFromAnotherThread(folder, QStringLiteral("instance-a"), arguments));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toStringList(), arguments);

    // A launch without arguments only asks for the window.
    QVERIFY(!claimFromAnotherThread(folder, QStringLiteral("instance-a"), {}));
    QCOMPARE(received.size(), 2);
    QVERIFY(received.at(1).at(0).toStringList().isEmpty());
}

void SingleInstanceTest::librariesDoNotShareAnInstance()
{
    QTemporaryDir root;
    const QString folder = root.filePath("Trovella");
    QVERIFY(LocalSingleInstance::keyFor("/a/library") != LocalSingleInstance::keyFor("/b/library"));
    QCOMPARE(LocalSingleInstance::keyFor("/a/library/"), LocalSingleInstance::keyFor("/a/library"));

    LocalSingleInstance first(folder, LocalSingleInstance::keyFor("/a/library"));
    QVERIFY(first.claim({}));
    LocalSingleInstance second(folder, LocalSingleInstance::keyFor("/b/library"));
    QVERIFY(second.claim({}));
}

void SingleInstanceTest::folderIsPrivate()
{
    QTemporaryDir root;
    const QString folder = root.filePath("Trovella");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    LocalSingleInstance primary(folder, QStringLiteral("instance-p"));
    QVERIFY(primary.claim({}));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);

    // A link in its place is not followed: the launch runs on its own.
    QTemporaryDir other;
    const QString link = root.filePath("Linked");
    QVERIFY(QFile::link(other.path(), link));
    LocalSingleInstance linked(link, QStringLiteral("instance-l"));
    QVERIFY(linked.claim({}));
    QVERIFY(QDir(other.path()).isEmpty());
}

void SingleInstanceTest::malformedMessagesAreDropped()
{
    QTemporaryDir root;
    LocalSingleInstance primary(root.filePath("Trovella"), QStringLiteral("instance-m"));
    QSignalSpy received(&primary, &SingleInstance::received);
    QVERIFY(primary.claim({}));
    for (const QByteArray &message : {QByteArray("{\"a\":1}\n"), QByteArray("[1,2]\n"), QByteArray("not json\n")}) {
        QLocalSocket socket;
        socket.connectToServer(primary.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(message);
        socket.flush();
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    }
    QCOMPARE(received.size(), 0);
}

void SingleInstanceTest::launchArguments_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("relative path") << "shot.png" << QUrl::fromLocalFile("/work/dir/shot.png");
    QTest::newRow("absolute path") << "/tmp/x.png" << QUrl::fromLocalFile("/tmp/x.png");
    QTest::newRow("dot segments") << "../y.png" << QUrl::fromLocalFile("/work/y.png");
    QTest::newRow("item link") << "trovella://item/k23456789a" << QUrl("trovella://item/k23456789a");
    QTest::newRow("file URL") << "file:///tmp/a%20b.trovellatext" << QUrl::fromLocalFile("/tmp/a b.trovellatext");
    QTest::newRow("web link") << "https://example.com/x" << QUrl("https://example.com/x");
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
    QCOMPARE(LaunchArguments::urls({argument}, QStringLiteral("/work/dir")),
             url.isEmpty() ? QList<QUrl>{} : QList<QUrl>{url});
}

void SingleInstanceTest::encodingRoundTrips()
{
    const QList<QUrl> urls{QUrl::fromLocalFile("/tmp/a b#c?.png"), QUrl("trovella://item/k23456789a"),
                           QUrl::fromLocalFile(QString::fromUtf8("/tmp/gr\u00fcn.png"))};
    QCOMPARE(LaunchArguments::decode(LaunchArguments::encode(urls)), urls);
}

QTEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
