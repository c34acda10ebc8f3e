#include "CaptureFixtures.h"
#include "CaptureSettings.h"
#include "ClipboardChangeCounter.h"
#include "ClipboardMonitor.h"
#include "FakeActiveApplicationSource.h"
#include "FakeScreenCapture.h"
#include "Pasteboard.h"
#include "SnipService.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

namespace {

// The longest the UI thread went without running a 5 ms timer.
struct Heartbeat {
    QTimer timer;
    QElapsedTimer since;
    qint64 longest = 0;
    Heartbeat()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { longest = std::max(longest, since.restart()); });
        since.start();
        timer.start();
    }
};

// Runs the event loop for ms, with no sleeps in between.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The clipboard_owner program built beside this test.
struct Owner {
    QProcess process;
    bool start(const QStringList &args)
    {
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/clipboard_owner"), args);
        return process.waitForStarted() && process.waitForReadyRead(5000) && process.readLine() == "ready\n";
    }
    ~Owner()
    {
        process.kill();
        process.waitForFinished();
    }
};

// Well over the UI thread's usual stalls, far under one request's time-out.
// AddressSanitizer makes every event two to three times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 maxStallMs = 150;
#else
constexpr qint64 maxStallMs = 50;
#endif

} // namespace

class TestX11Clipboard : public QObject {
    Q_OBJECT

    // The monitor and the library on the X11 clipboard, every kind on, an
    // ordinary editor in front.
    struct Rig {
        SystemPasteboard pasteboard{QGuiApplication::clipboard(), ClipboardChangeCounter::create()};
        TestLibrary lib{&pasteboard};
        CaptureSettings settings{*lib.defaults};
        FakeActiveApplicationSource apps;
        ClipboardMonitor monitor{pasteboard, *lib.store, settings, apps};

        Rig()
        {
            settings.setCaptureText(true);
            settings.setCaptureLinks(true);
            settings.setCaptureImages(true);
            RunningApplication editor;
            editor.bundleID = QStringLiteral("org.gnome.TextEditor");
            editor.localizedName = QStringLiteral("Text Editor");
            apps.setFrontmost(editor);
            monitor.start();
        }
        // Every read and ingest so far has ended.
        void settle()
        {
            QTRY_VERIFY_WITH_TIMEOUT(!monitor.reading(), 10000);
            lib.settle();
        }
        bool stored(const QString &text)
        {
            const QList<Item> all = lib.allItems();
            return std::any_of(all.begin(), all.end(), [&](const Item &i) { return i.text == text; });
        }
    };

private slots:
    void initTestCase()
    {
        // make test runs this inside scripts/with-desktop.
        QVERIFY2(QGuiApplication::platformName() == u"xcb", "needs an X11 display");
    }

    // An owner that never answers a data request, re-taking the clipboard
    // every 2 s, and one that exits when asked: the UI thread never stalls,
    // nothing is stored, and a normal copy afterwards is.
    void hungOwnerNeverFreezesTheApp_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("never answers") << QStringLiteral("silent");
        QTest::newRow("exits when asked") << QStringLiteral("exit");
    }
    void hungOwnerNeverFreezesTheApp()
    {
        QFETCH(QString, mode);
        Rig rig;
        Heartbeat heart;
        {
            Owner owner;
            QVERIFY(owner.start({mode}));
            // Two of the silent owner's re-takes.
            spin(4500);
            QVERIFY2(heart.longest < maxStallMs, qPrintable(QString::number(heart.longest)));
            rig.settle();
            QCOMPARE(rig.lib.allItems().size(), 0);
        }
        // The copy itself blocks this thread while xclip starts: not the app's stall.
        heart.timer.stop();
        xclipCopy(QStringLiteral("copied after the hung owner"));
        heart.since.restart();
        heart.timer.start();
        QTRY_VERIFY(rig.stored(QStringLiteral("copied after the hung owner")));
        QVERIFY2(heart.longest < maxStallMs, qPrintable(QString::number(heart.longest)));
    }

    void saveClipboardWithAHungOwner()
    {
        Rig rig;
        Owner owner;
        QVERIFY(owner.start({QStringLiteral("silent")}));
        Heartbeat heart;
        rig.lib.store->saveClipboard();
        QTRY_COMPARE_WITH_TIMEOUT(rig.lib.workspace.beeps, 1, 5000);
        QCOMPARE(rig.lib.store->errorMessage(), QStringLiteral("The clipboard holds nothing Trovella can save."));
        QVERIFY2(heart.longest < maxStallMs, qPrintable(QString::number(heart.longest)));
    }

    // A snip the desktop's tool sent to the clipboard, whose owner then
    // hangs: the snip ends without a picture and without a stall.
    void snipFromAHungClipboard_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("never answers") << QStringLiteral("silent");
        QTest::newRow("exits when asked") << QStringLiteral("exit");
    }
    void snipFromAHungClipboard()
    {
        QFETCH(QString, mode);
        Rig rig;
        auto owned = std::make_unique<FakeScreenCapture>();
        FakeScreenCapture *capture = owned.get();
        SnipService snipper(*rig.lib.store, std::move(owned), &rig.apps, &rig.pasteboard);
        snipper.snip();
        const qint64 before = rig.pasteboard.changeCount();
        Owner owner;
        QVERIFY(owner.start({mode, QStringLiteral("image/png")}));
        QTRY_VERIFY(rig.pasteboard.changeCount() != before);
        Heartbeat heart;
        capture->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!snipper.running(), 10000);
        // A stall inside cancel() shows at the heartbeat's next beat.
        spin(50);
        QVERIFY2(heart.longest < maxStallMs, qPrintable(QString::number(heart.longest)));
        rig.settle();
        QCOMPARE(rig.lib.allItems().size(), 0);
    }

    // Large content arrives in INCR chunks and is stored whole.
    void incrementalTransfers_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("bytes");
        QTest::newRow("text of 400,000 bytes") << QStringLiteral("UTF8_STRING") << 400'000;
        QTest::newRow("picture of over 2 MB") << QStringLiteral("image/png") << 0;
    }
    void incrementalTransfers()
    {
        QFETCH(QString, target);
        QFETCH(int, bytes);
        Rig rig;
        QTemporaryDir dir;
        QString payload = QString::number(bytes);
        QImage noise(1024, 768, QImage::Format_RGB32);
        if (target == u"image/png") {
            // Noise does not compress: well over 2 MB as PNG.
            for (int y = 0; y < noise.height(); ++y)
                QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.scanLine(y)), noise.width());
            payload = dir.filePath(QStringLiteral("noise.png"));
            QVERIFY(noise.save(payload));
            QVERIFY(QFileInfo(payload).size() > 2'000'000);
        }
        Owner owner;
        QVERIFY(owner.start({QStringLiteral("serve"), target, payload}));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.lib.allItems().isEmpty(), 10000);
        rig.settle();
        const QList<Item> items = rig.lib.allItems();
        QCOMPARE(items.size(), 1);
        if (bytes) {
            QCOMPARE(items.first().kind, ItemKind::text);
            QCOMPARE(items.first().text.size(), bytes);
            QVERIFY(items.first().text.startsWith(u"abcdefghijklmnopqrstuvwxyzabc"));
        } else {
            QCOMPARE(items.first().kind, ItemKind::image);
            QCOMPARE(items.first().width, 1024);
            QCOMPARE(items.first().height, 768);
        }
    }

    // A 100 MB text: the transfer stops past the cap, nothing is stored.
    void hugeTextStopsPastTheCap()
    {
        Rig rig;
        Owner owner;
        QVERIFY(owner.start({QStringLiteral("serve"), QStringLiteral("UTF8_STRING"), QStringLiteral("100000000")}));
        QTRY_VERIFY_WITH_TIMEOUT(owner.process.canReadLine(), 10000);
        const QByteArray line = owner.process.readLine();
        QVERIFY2(line.startsWith("abandoned after "), line.constData());
        const qint64 sent = line.mid(16).split(' ').first().toLongLong();
        QVERIFY2(sent <= ClipboardFetcher::maxTextBytes + 2 * 64 * 1024, line.constData());
        rig.settle();
        QCOMPARE(rig.lib.allItems().size(), 0);
    }

    // Copies 20 ms apart, far faster than the poll: each announced change
    // is read as it comes (the poll alone keeps one in fifteen).
    void copiesAreReadAsTheyAreAnnounced()
    {
        Rig rig;
        Owner owner;
        QVERIFY(owner.start({QStringLiteral("burst"), QStringLiteral("20"), QStringLiteral("20")}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.stored(QStringLiteral("burst copy 20")), 5000);
        rig.settle();
        // Slack for a loaded machine; a copy overtaken by the next is gone.
        QVERIFY2(rig.lib.allItems().size() >= 15, qPrintable(QString::number(rig.lib.allItems().size())));
    }

    // Another client copies while a slow transfer runs: the content under
    // way is dropped, the new copy is read after it.
    void copyDuringAReadIsDropped()
    {
        Rig rig;
        Owner owner;
        QVERIFY(owner.start({QStringLiteral("serve"), QStringLiteral("UTF8_STRING"), QStringLiteral("400000"),
                             QStringLiteral("60")}));
        QTRY_VERIFY(rig.monitor.reading());
        xclipCopy(QStringLiteral("copied during the read"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.stored(QStringLiteral("copied during the read")), 10000);
        rig.settle();
        const QList<Item> items = rig.lib.allItems();
        QCOMPARE(items.size(), 1);
    }
};

QTEST_MAIN(TestX11Clipboard)
#include "tst_x11clipboard.moc"
