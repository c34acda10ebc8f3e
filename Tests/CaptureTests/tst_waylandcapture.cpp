// Clipboard capture on a Wayland desktop that serves clipboard managers
// (headless sway, scripts/with-wayland-desktop): copies made in a native
// Wayland window while the app has no focus, through data-control, with the
// activated window's app id from foreign-toplevel as their source.

#include "CaptureFixtures.h"
#include "CaptureSettings.h"
#include "ClipboardChangeCounter.h"
#include "ClipboardMonitor.h"
#include "DataControlChangeCounter.h"
#include "OfferTypes.h"
#include "WaylandActiveApplicationSource.h"
#include "WaylandSession.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWidget>

namespace {

const QString owner = QStringLiteral(TROVELLA_BIN_DIR "/../tests/wayland_clipboard_owner");

// Another client sets the clipboard and keeps serving it in the background
// until the next copy replaces it.
class Owner {
public:
    // "serve" with TYPE=FILE arguments, or "silent" with TYPE arguments.
    bool start(const QString &mode, const QStringList &args)
    {
        process_ = std::make_unique<QProcess>();
        process_->start(owner, QStringList{mode} + args);
        return process_->waitForStarted() && process_->waitForReadyRead(5000)
               && process_->readAllStandardOutput().startsWith("ready");
    }
    ~Owner()
    {
        if (process_) {
            process_->kill();
            process_->waitForFinished();
        }
    }

private:
    std::unique_ptr<QProcess> process_;
};

std::optional<Item> stored(const TestLibrary &lib, const QString &text)
{
    for (const Item &i : lib.allItems())
        if (i.text == text)
            return i;
    return std::nullopt;
}

// The longest the UI thread went without running its event loop while `f`
// waited for events.
class Heartbeat {
public:
    Heartbeat()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.restart());
        });
        since_.start();
        timer_.start();
    }
    qint64 longestGapMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

} // namespace

class TestWaylandCapture : public QObject {
    Q_OBJECT

    QTemporaryDir files;
    QProcess foot;

    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write(bytes);
        return path;
    }

    static bool focusFoot() { return run(QStringLiteral("swaymsg"), {QStringLiteral("[app_id=foot] focus")}); }

    // The app's clipboard monitor as the start-up wires it, on the
    // desktop's own clipboard and windows.
    struct Capture {
        SystemPasteboard pasteboard{QGuiApplication::clipboard(), ClipboardChangeCounter::create()};
        TestLibrary lib{&pasteboard};
        std::unique_ptr<ActiveApplicationSource> apps = ActiveApplicationSource::create();
        CaptureSettings settings{*lib.defaults};
        ClipboardMonitor monitor{pasteboard, *lib.store, settings, *apps};

        Capture()
        {
            settings.setCaptureText(true);
            settings.setCaptureImages(true);
            settings.setCaptureLinks(true);
            lib.store->onOwnPasteboardWrite = [this] { monitor.recordOwnWrite(); };
        }
        // Foot is known to be in front, then the monitor runs.
        bool start()
        {
            if (!QTest::qWaitFor([&] {
                    const auto front = apps->frontmost();
                    return front && front->bundleID == std::optional<QString>(QStringLiteral("foot"));
                }))
                return false;
            monitor.start();
            return true;
        }
        // Every change seen so far has been polled and its read is over.
        void settle()
        {
            QTest::qWait(ClipboardMonitor::appWaitMs + 500);
            QTRY_VERIFY_WITH_TIMEOUT(!monitor.reading(), 10000);
            lib.settle();
        }
    };

private slots:
    void initTestCase()
    {
        // CTest runs this inside scripts/with-wayland-desktop, whose sway
        // offers both protocols.
        QVERIFY2(QGuiApplication::platformName().startsWith(u"wayland"), "needs a Wayland compositor");
        WaylandSession *session = WaylandSession::shared();
        QVERIFY2(session && session->hasDataControl() && session->hasToplevels(),
                 "the compositor serves no clipboard managers or task bars");
        // A desktop entry for foot with a name of the test's own.
        const QString apps = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("applications"));
        QVERIFY(QDir().mkpath(apps));
        QFile entry(apps + QStringLiteral("/foot.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Foot Terminal\nExec=foot\n");
        entry.close();

        foot.start(QStringLiteral("foot"), {QStringLiteral("sleep"), QStringLiteral("600")});
        QVERIFY(foot.waitForStarted());
        QString tree;
        QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")}, &tree)
                                     && tree.contains(u"\"app_id\": \"foot\""),
                                 10000);
        QVERIFY(focusFoot());
    }
    void cleanupTestCase()
    {
        foot.kill();
        foot.waitForFinished();
    }
    void init() { QVERIFY(focusFoot()); }

    void activatedWindowIsTheFrontApp()
    {
        auto source = ActiveApplicationSource::create();
        QVERIFY(qobject_cast<WaylandActiveApplicationSource *>(source.get()));
        QList<RunningApplication> seen;
        connect(source.get(), &ActiveApplicationSource::activated, this,
                [&](const RunningApplication &app) { seen.append(app); });
        connect(source.get(), &ActiveApplicationSource::frontmostFound, this,
                [&](const RunningApplication &app) { seen.append(app); });
        const RunningApplication footApp{QStringLiteral("foot"), QStringLiteral("Foot Terminal"), 0};
        QTRY_COMPARE(source->frontmost(), std::optional<RunningApplication>(footApp));

        // A window of ours comes to the front, then foot again.
        QWidget window;
        window.resize(200, 100);
        window.show();
        QTRY_VERIFY(!seen.isEmpty() && seen.last() != footApp);
        QVERIFY(seen.last().bundleID);
        window.close();
        QVERIFY(focusFoot());
        QTRY_COMPARE(seen.last(), footApp);
    }

    void changeCountFollowsOtherClients()
    {
        auto counter = ClipboardChangeCounter::create();
        QVERIFY(qobject_cast<DataControlChangeCounter *>(counter.get()));
        const qint64 before = counter->count();
        const quint32 ownerBefore = counter->owner();
        QVERIFY(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf one | wl-copy")}));
        QTRY_COMPARE(counter->count(), before + 1);
        QVERIFY(counter->owner() != ownerBefore);
        // The same client copying again is one more change.
        QVERIFY(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf two | wl-copy")}));
        QTRY_COMPARE(counter->count(), before + 2);
    }

    // What another client copies while foot is in front: stored or not.
    void copiesInAnotherApp_data()
    {
        QTest::addColumn<QStringList>("offer");
        QTest::addColumn<bool>("excluded");
        QTest::addColumn<bool>("captured");
        const QString text = file(QStringLiteral("text.txt"), "copied on wayland");
        QTest::newRow("text") << QStringList{"text/plain;charset=utf-8=" + text, "UTF8_STRING=" + text} << false
                              << true;
        QTest::newRow("password manager's marker")
            << QStringList{"text/plain;charset=utf-8=" + text, "x-kde-passwordManagerHint=" + text} << false << false;
        QTest::newRow("foot excluded") << QStringList{"text/plain;charset=utf-8=" + text} << true << false;
    }
    void copiesInAnotherApp()
    {
        QFETCH(QStringList, offer);
        QFETCH(bool, excluded);
        QFETCH(bool, captured);
        Capture c;
        if (excluded)
            c.settings.setExcludedApps({ExcludedApp{QStringLiteral("foot"), QStringLiteral("Foot Terminal")}});
        QVERIFY(c.start());
        Owner copy;
        QVERIFY(copy.start(QStringLiteral("serve"), offer));
        const QString text = QStringLiteral("copied on wayland");
        if (captured) {
            QTRY_VERIFY(stored(c.lib, text));
            const Item item = *stored(c.lib, text);
            QCOMPARE(item.method, CaptureMethod::clipboard);
            QCOMPARE(item.sourceBundleID, std::optional<QString>(QStringLiteral("foot")));
            QCOMPARE(item.sourceApp, std::optional<QString>(QStringLiteral("Foot Terminal")));
        } else {
            c.settle();
            QVERIFY(!stored(c.lib, text));
        }
    }

    void imageIsStored()
    {
        Capture c;
        QVERIFY(c.start());
        const QString png = file(QStringLiteral("shot.png"), encodedImage(filledImage(40, 30, Qt::red)));
        QVERIFY(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("wl-copy -t image/png < \"$0\""), png}));
        QTRY_VERIFY(!c.lib.allItems().isEmpty());
        const Item item = c.lib.allItems().first();
        QCOMPARE(item.kind, ItemKind::image);
        QCOMPARE(item.width, 40);
        QCOMPARE(item.height, 30);
        QCOMPARE(item.sourceBundleID, std::optional<QString>(QStringLiteral("foot")));
    }

    // Our own Copy: the selection it becomes carries our mark and is not
    // captured; one the compositor refused (no key or button press of ours
    // came before it, as on this headless desktop) holds up no later copy.
    void ownCopyIsNotCaptured()
    {
        Capture c;
        QVERIFY(c.start());
        const QString text = QStringLiteral("saved by hand, copied by us");
        c.lib.store->ingest(ClipContent::text(text), CaptureMethod::manual, std::nullopt, false);
        QTRY_VERIFY(stored(c.lib, text));
        QWidget window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString ours = QStringLiteral("[pid=%1] focus").arg(QCoreApplication::applicationPid());
        QTRY_VERIFY(run(QStringLiteral("swaymsg"), {ours}));
        QVERIFY(c.lib.store->copy(*stored(c.lib, text)));
        QTest::qWait(500);
        window.close();
        QVERIFY(focusFoot());
        c.settle();
        int copies = 0;
        for (const Item &i : c.lib.allItems())
            copies += i.text == text;
        QCOMPARE(copies, 1);

        const QString after = QStringLiteral("copied in foot after ours");
        QVERIFY(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$0\" | wl-copy"), after}));
        QTRY_VERIFY(stored(c.lib, after));

        // What the compositor reports for a copy of ours it took.
        const QString marked = QStringLiteral("marked as ours");
        const QString path = file(QStringLiteral("marked.txt"), marked.toUtf8());
        Owner copy;
        QVERIFY(copy.start(QStringLiteral("serve"),
                           {"text/plain;charset=utf-8=" + path, OfferTypes::ownCopy + u'=' + path}));
        c.settle();
        QVERIFY(!stored(c.lib, marked));
    }

    // An owner that offers text and never sends it: the read gives up on the
    // fetcher's thread, the UI thread keeps running, nothing is stored, and
    // the next copy is read as usual.
    void ownerThatNeverAnswers()
    {
        Capture c;
        QVERIFY(c.start());
        Heartbeat heartbeat;
        Owner silent;
        QVERIFY(silent.start(QStringLiteral("silent"), {QStringLiteral("text/plain;charset=utf-8")}));
        QTest::qWait(2500);
        QVERIFY2(heartbeat.longestGapMs() < 250, qPrintable(QString::number(heartbeat.longestGapMs())));
        QVERIFY(c.lib.allItems().isEmpty());

        QVERIFY(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf 'after the silent one' | wl-copy")}));
        QTRY_VERIFY(stored(c.lib, QStringLiteral("after the silent one")));
    }
};

QTEST_MAIN(TestWaylandCapture)
#include "tst_waylandcapture.moc"
