// Clipboard capture and snips against a real X server (Xvfb with openbox).

#include "CaptureFixtures.h"
#include "CaptureSettings.h"
#include "ClipboardChangeCounter.h"
#include "ClipboardMonitor.h"
#include "ClipboardReader.h"
#include "FakeScreenshotPortal.h"
#include "HeldResolver.h"
#include "PortalScreenCapture.h"
#include "PrivateSessionBus.h"
#include "ScreenCapture.h"
#include "SnipOverlay.h"
#include "SnipService.h"
#include "X11ActiveApplicationSource.h"
#include "XFixesClipboardChangeCounter.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// The root window names no window as the active one.
bool clearActiveWindow()
{
    // Writes the property straight onto the root window as one 32-bit zero, the value of
    // XCB_WINDOW_NONE. The window manager is not asked, so its own idea of the focused window
    // stays as it was.
    return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-f"),
                                         QStringLiteral("_NET_ACTIVE_WINDOW"), QStringLiteral("32c"),
                                         QStringLiteral("-set"), QStringLiteral("_NET_ACTIVE_WINDOW"),
                                         QStringLiteral("0")});
}

// With --sync, xdotool returns only after the window has become active, so callers need no wait of
// their own for the switch itself. What the source under test makes of the switch still has to be
// waited for.
bool activate(const QWidget &window)
{
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window.winId())});
}

// A source whose window matches wait for `held` to open.
std::unique_ptr<X11ActiveApplicationSource> heldSource(HeldResolver &held)
{
    // The lambda keeps a reference to `held`, so the resolver must outlive the source. The tests
    // declare it first, which makes it the later of the two to be destroyed.
    return X11ActiveApplicationSource::create(
        nullptr, [&held](const DesktopAppResolver::WindowHints &hints) { return held.resolve(hints); });
}

// The notice the X server sends when the active window changes.
xcb_property_notify_event_t activeWindowNotice()
{
    // This interface exists only on the xcb platform plugin; initTestCase() skips the whole class
    // elsewhere, so the pointer is not checked.
    xcb_connection_t *c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    // Fields not set below stay zero, which in `state` means XCB_PROPERTY_NEW_VALUE. The notice
    // says that the property changed, not to what, so whoever receives it has to read the active
    // window from the root itself.
    xcb_property_notify_event_t notice{};
    notice.response_type = XCB_PROPERTY_NOTIFY;
    notice.window = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_ACTIVE_WINDOW";
    // The length leaves out the terminating NUL: sizeof is 19 for 18 characters. The 0 for
    // only_if_exists makes the server create the atom if it is not there yet.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    notice.atom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    // XCB hands replies over as malloc'd memory that the caller frees; a null reply is fine here
    // too.
    std::free(atom);
    return notice;
}

// Waits, without running the event loop, until the root window names
// `window` as the active one.
bool becameActive(uint32_t window)
{
    xcb_connection_t *c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    // Borrowed only for its root window and atom; no notice is sent from here.
    const xcb_property_notify_event_t notice = activeWindowNotice();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        // Offset 0 and length 1 count 32-bit units, so this asks for exactly one window id. A
        // property stored with another type comes back with an empty value: after
        // clearActiveWindow() has written a cardinal, the length is 0 and `active` stays
        // XCB_WINDOW_NONE.
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, notice.window, notice.atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        uint32_t active = XCB_WINDOW_NONE;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            std::memcpy(&active, xcb_get_property_value(reply), 4);
        std::free(reply);
        if (active == window)
            return true;
        // Sleeping instead of spinning an event loop keeps the real property notice undispatched,
        // so a test can hand its own notice to the source while this window is still the active
        // one.
        QThread::msleep(10);
    }
    return false;
}

// A known picture over the whole screen, left alone by the window manager
// and never active, so the snip does not clear it away.
class PatternWindow : public QWidget {
public:
    explicit PatternWindow(QScreen *screen)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint
                               | Qt::WindowDoesNotAcceptFocus)
    {
        // The picture is built in device pixels, so that one image pixel lands on one screen
        // pixel. A 1280x720 screen at ratio 1.5 gets a 1920x1080 image.
        const QSize size = screen->geometry().size() * screen->devicePixelRatio();
        image = QImage(size, QImage::Format_RGB32);
        // Red and green repeat every 256 pixels and blue tells the repeats apart: pixel (300, 520)
        // becomes red 44, green 8, blue 1*32 + 2*4 = 40. Up to 2048 by 2048 pixels no two colours
        // are equal, so a cut that is off by a single pixel does not match.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 32 + (y / 256) * 4));
        // Without the ratio, paintEvent() would draw the image at its device size in logical
        // units, enlarged and running off the window.
        image.setDevicePixelRatio(screen->devicePixelRatio());
        setAttribute(Qt::WA_ShowWithoutActivating);
        setGeometry(screen->geometry());
    }
    // Public because snip() cuts its expected result out of this image.
    QImage image;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(QPointF(0, 0), image); }
};

// The system clipboard with a hook that runs once, right after the formats
// have been read and before any content is.
class HookedPasteboard final : public Pasteboard {
public:
    // Keeps a reference, so the wrapped pasteboard has to outlive this object.
    explicit HookedPasteboard(Pasteboard &inner) : inner_(inner) {}
    // Mutable because the const formats() empties it. An empty function means there is no hook, or
    // that it has already run.
    mutable std::function<void()> afterFormats;

    qint64 changeCount() const override { return inner_.changeCount(); }
    quint32 owner() const override { return inner_.owner(); }
    QStringList formats() const override
    {
        // The list is taken before the hook runs, so the caller gets the formats of the old owner
        // while the calls to data() and text() that follow reach the new one.
        const QStringList f = inner_.formats();
        // The hook is moved out before it is called, so a call of formats() from inside the hook,
        // or a later one, finds it empty and does not run it again.
        if (const auto hook = std::exchange(afterFormats, {}))
            hook();
        return f;
    }
    std::optional<QByteArray> data(const QString &format) const override { return inner_.data(format); }
    std::optional<QString> text() const override { return inner_.text(); }
    bool ownsContent() const override { return inner_.ownsContent(); }
    void setMimeData(QMimeData *data) override { inner_.setMimeData(data); }

private:
    Pasteboard &inner_;
};

} // namespace

// The xmessage window started in initTestCase() stands for an application other than this process,
// and the cases switch between it and windows of their own. The active window, the clipboard, the
// session bus and the environment are shared by all cases, so a case sets up the state it depends
// on first and puts back what would disturb the next.
class TestX11Capture : public QObject {
    Q_OBJECT

public:
    // The portal cases stand in for the desktop portal on a bus of the
    // test's own, so no portal of the machine's answers there.
    static void initMain() { PrivateSessionBus::start(); }

private:
    // Serves as XDG_DATA_HOME and holds the tester's desktop entry, so it has to last as long as
    // the cases that resolve the tester window.
    QTemporaryDir data;
    QProcess tester;
    // The window id in decimal, as xdotool prints and accepts it; the cases convert it with
    // toUInt() for becameActive().
    QString testerWindow;

    void activateTester()
    {
        QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), testerWindow}));
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips all the test functions with it.
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X server");
        // A desktop entry that claims the tester window's class.
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        // QFile::open() does not create missing directories.
        QDir(data.path()).mkpath(QStringLiteral("applications"));
        QFile entry(data.filePath(QStringLiteral("applications/org.example.Tester.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // StartupWMClass has to equal the class given to the window below. The cases expect the
        // file's name without its suffix, org.example.Tester, as the bundle id and the Name entry
        // as the localized name.
        entry.write("[Desktop Entry]\nType=Application\nName=Window Tester\nExec=xmessage\nStartupWMClass=TesterClass\n");
        // Closing flushes the buffered text, so the entry is complete on disk before a resolver
        // looks for it.
        entry.close();

        tester.start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("trovtester"),
                                                 QStringLiteral("tester window")});
        QVERIFY(tester.waitForStarted());
        // The search goes by the instance name set with -name above, since the class is changed
        // only afterwards. --sync waits for the window to appear, because a started process need
        // not have one yet.
        QVERIFY(run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--classname"),
                     QStringLiteral("trovtester")},
                    &testerWindow));
        // Keeps the first id if several lines come back, and drops the line break: "4194315\n"
        // becomes "4194315".
        testerWindow = testerWindow.section(u'\n', 0, 0);
        QVERIFY(run(QStringLiteral("xdotool"),
                    {QStringLiteral("set_window"), QStringLiteral("--class"), QStringLiteral("TesterClass"), testerWindow}));
    }
    void cleanupTestCase()
    {
        tester.kill();
        tester.waitForFinished();
    }

    void counterSeesOtherClients()
    {
        auto counter = XFixesClipboardChangeCounter::create();
        QVERIFY(counter);
        // The counts are compared with > and not with exact steps, because one copy may raise the
        // counter by more than one.
        const qint64 before = counter->count();
        xclipCopy(QStringLiteral("first"));
        QTRY_VERIFY(counter->count() > before);
        const qint64 afterOne = counter->count();
        // The same client copying again keeps no other owner: still counted.
        xclipCopy(QStringLiteral("second"));
        QTRY_VERIFY(counter->count() > afterOne);

        // The counter moves into the pasteboard here, so the local pointer is empty from now on.
        // The clipboard still belongs to xclip, hence the expected false from ownsContent() until
        // setMimeData() takes it over.
        SystemPasteboard pb(QGuiApplication::clipboard(), std::move(counter));
        QVERIFY(!pb.ownsContent());
        auto *mime = new QMimeData;
        mime->setText(QStringLiteral("ours"));
        pb.setMimeData(mime);
        QVERIFY(pb.ownsContent());
        QTRY_COMPARE(pb.text(), std::optional<QString>(QStringLiteral("ours")));
    }

    // Another client takes the clipboard while it is being read, and no
    // event is dispatched meanwhile: the mixed read is dropped.
    void clipboardTakenDuringTheReadIsDropped()
    {
        SystemPasteboard system(QGuiApplication::clipboard(), ClipboardChangeCounter::create());
        xclipCopy(QStringLiteral("copied before"));
        // Waits until the first copy can be read, so that the owner noted next is the xclip that
        // serves it and not an earlier one.
        QTRY_COMPARE(system.text(), std::optional<QString>(QStringLiteral("copied before")));
        const quint32 ownerBefore = system.owner();
        // Zero means that nobody owns the selection; the hook needs a real owner to see it
        // replaced.
        QVERIFY(ownerBefore != 0);

        HookedPasteboard pb(system);
        // Runs inside read(), between the formats and the content. It returns once the selection
        // has a new owner, or after 5 s, and sleeps meanwhile so that no clipboard event reaches
        // the application: the reader has to notice the change by itself.
        pb.afterFormats = [&] {
            xclipCopy(QStringLiteral("taken meanwhile"));
            QElapsedTimer waited;
            waited.start();
            while (system.owner() == ownerBefore && waited.elapsed() < 5000)
                QThread::msleep(10);
        };
        const std::optional<ClipContent> mixed = ClipboardReader::read(pb, true, true, true);
        // An emptied hook proves that the read got as far as the formats, so the missing result
        // below does not come from a read that ended before the takeover.
        QVERIFY(!pb.afterFormats);
        QVERIFY2(!mixed, qPrintable(mixed ? mixed->string() : QString()));
        // The new content is read whole by the next read.
        QTRY_VERIFY(ClipboardReader::read(system, true, true, true)
                    == std::optional<ClipContent>(ClipContent::text(QStringLiteral("taken meanwhile"))));
    }

    void activeWindowResolves()
    {
        auto source = X11ActiveApplicationSource::create();
        QVERIFY(source);
        QList<RunningApplication> seen;
        connect(source.get(), &ActiveApplicationSource::activated, this,
                [&](const RunningApplication &a) { seen << a; });
        // Away from the tester to a window of ours, then back.
        QWidget ours;
        ours.setWindowTitle(QStringLiteral("ours"));
        ours.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours));
        // Activating a window of this process first makes the later return to the tester a real
        // change, whichever window was active when the source was created.
        QVERIFY(activate(ours));
        QTRY_VERIFY(!seen.isEmpty());
        // The window belongs to the test program itself, so the source must report this process's
        // id.
        QCOMPARE(seen.last().pid, QCoreApplication::applicationPid());
        activateTester();
        QTRY_VERIFY(seen.size() >= 2);
        QCOMPARE(seen.last().bundleID, std::optional<QString>(QStringLiteral("org.example.Tester")));
        QCOMPARE(seen.last().localizedName, std::optional<QString>(QStringLiteral("Window Tester")));
        QCOMPARE(source->frontmost(), seen.last());
    }

    // No active X window: on a Wayland desktop an application without an
    // id (so copies are refused), on an X11 desktop nothing.
    void noActiveWindow_data()
    {
        QTest::addColumn<bool>("waylandDesktop");
        QTest::newRow("X11 desktop") << false;
        QTest::newRow("Wayland desktop") << true;
    }
    void noActiveWindow()
    {
        QFETCH(bool, waylandDesktop);
        // The variable is set only around create() and yet decides the results further down, so
        // the source has to settle which kind of desktop it is on while it is being created.
        if (waylandDesktop)
            qputenv("WAYLAND_DISPLAY", "wayland-0");
        auto source = X11ActiveApplicationSource::create();
        qunsetenv("WAYLAND_DISPLAY");
        QVERIFY(source);
        QList<RunningApplication> seen;
        connect(source.get(), &ActiveApplicationSource::activated, this,
                [&](const RunningApplication &a) { seen << a; });
        QVERIFY(clearActiveWindow());
        if (waylandDesktop) {
            QTRY_VERIFY(!seen.isEmpty());
            // A default RunningApplication differs from no application: frontmost() then holds a
            // value, and that value has no bundle id.
            QCOMPARE(seen.last(), RunningApplication{});
            QCOMPARE(source->frontmost(), std::optional<RunningApplication>(RunningApplication{}));
        } else {
            QTRY_VERIFY(!source->frontmost());
            // That no signal comes can be shown only by giving a late one time to arrive.
            QTest::qWait(100);
            QVERIFY(seen.isEmpty());
        }
        // The window manager writes the property again only when focus moves.
        QWidget ours;
        ours.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours));
        // The window manager may still take the tester for the focused window, so activating it
        // directly might move nothing. Going by way of another window gets the property written
        // again.
        QVERIFY(activate(ours));
        activateTester();
    }

    // Windows made active one after another while the match of the first is
    // still running: only the window active at the end is announced.
    void matchesRunOffTheUIThreadAndOnlyTheNewestCounts_data()
    {
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<QStringList>("announced");
        // The first column lists the windows in the order they are activated, the second the
        // announcements expected after the resolver opens. In "away and back" the same window
        // comes first and last, and still just one announcement is allowed.
        QTest::newRow("one window") << QStringList{"ours"} << QStringList{"ours"};
        QTest::newRow("left before its match") << QStringList{"ours", "tester"} << QStringList{"tester"};
        QTest::newRow("away and back") << QStringList{"ours", "tester", "ours"} << QStringList{"ours"};
    }
    void matchesRunOffTheUIThreadAndOnlyTheNewestCounts()
    {
        QFETCH(QStringList, windows);
        QFETCH(QStringList, announced);
        QWidget ours;
        ours.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours));
        // The window manager's active window is the tester, but no window is
        // active when the source starts, so it starts knowing none.
        activateTester();
        QVERIFY(clearActiveWindow());
        HeldResolver held;
        auto source = heldSource(held);
        QVERIFY(source);
        // A failing QVERIFY returns early while a match may still be waiting in the resolver. The
        // guard is destroyed before the source and the resolver, so the match is let go before
        // either of them goes away.
        const auto opened = qScopeGuard([&] { held.open(); });
        QStringList seen;
        connect(source.get(), &ActiveApplicationSource::activated, this, [&](const RunningApplication &a) {
            // Both windows are reduced to the names used in the data rows: the tester is known by
            // its desktop entry, ours by the process id. "other" matches no row and so makes the
            // comparison fail.
            seen << (a.bundleID == QStringLiteral("org.example.Tester") ? QStringLiteral("tester")
                     : a.pid == QCoreApplication::applicationPid()       ? QStringLiteral("ours")
                                                                         : QStringLiteral("other"));
        });
        // One notice serves for all switches, because it does not carry the id of the active
        // window.
        xcb_property_notify_event_t notice = activeWindowNotice();
        for (const QString &window : windows) {
            const QString id = window == u"ours" ? QString::number(ours.winId()) : testerWindow;
            QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}));
            // The source reads the active window when it handles the notice, so the property has
            // to name this window before the notice is handed over.
            QVERIFY(becameActive(id.toUInt()));
            // Calling the filter directly gives the source each switch in turn. Left to the event
            // loop, the notices could be handled after the last switch, when the root already
            // names the final window.
            source->nativeEventFilter("xcb_generic_event_t", &notice, nullptr);
        }
        // The first match waits in the resolver while the UI thread goes on.
        QTRY_COMPARE(held.held(), 1);
        QTest::qWait(50);
        QVERIFY(seen.isEmpty());
        held.open();
        QTRY_COMPARE(seen, announced);
        // The list is compared again after a pause, to catch a second announcement that comes
        // late, such as one for a window already left.
        QTest::qWait(200);
        QCOMPARE(seen, announced);
        QVERIFY(!held.ranOnUIThread());
        activateTester();
    }

    // A copy made after switching windows, while the matches are held: it is
    // judged once they are back, with every window that was active, also
    // one left before its match came.
    void copyAfterASwitchWaitsForTheMatch_data()
    {
        QTest::addColumn<QStringList>("windows");
        // The excluded app and the tester are the two applications in play: `vaultExcluded` sets
        // the rule and `captured` the expected outcome. In the second row the tester is in front
        // at the copy, yet having passed through the vault is enough to refuse it.
        QTest::addColumn<bool>("vaultExcluded");
        QTest::addColumn<bool>("captured");
        QTest::newRow("to an excluded app") << QStringList{"vault"} << true << false;
        QTest::newRow("through an excluded app") << QStringList{"vault", "tester"} << true << false;
        QTest::newRow("to an app not excluded") << QStringList{"vault"} << false << true;
    }
    void copyAfterASwitchWaitsForTheMatch()
    {
        QFETCH(QStringList, windows);
        QFETCH(bool, vaultExcluded);
        QFETCH(bool, captured);
        QWidget vault;
        vault.show();
        QVERIFY(QTest::qWaitForWindowExposed(&vault));
        // The vault window belongs to this process, so it needs an application id of its own to
        // count as another application. The format 8u stores the value as UTF-8 text.
        QVERIFY(run(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(vault.winId()), QStringLiteral("-f"),
                     QStringLiteral("_GTK_APPLICATION_ID"), QStringLiteral("8u"), QStringLiteral("-set"),
                     QStringLiteral("_GTK_APPLICATION_ID"), QStringLiteral("com.example.Vault")}));
        activateTester();

        HeldResolver held;
        // Atomic because the UI thread sets it while the resolver function reads it on the thread
        // that runs the matches.
        std::atomic<bool> holding = false;
        // Until `holding` is set, matches go through the shared resolver and finish, so the
        // monitor starts with the tester already known as the app in front. Only the switches made
        // afterwards are held.
        auto source = X11ActiveApplicationSource::create(nullptr, [&](const DesktopAppResolver::WindowHints &hints) {
            return holding ? held.resolve(hints) : DesktopAppResolver::shared().resolve(hints);
        });
        QVERIFY(source);
        const auto opened = qScopeGuard([&] { held.open(); });
        TestLibrary lib;
        CaptureSettings settings(*lib.defaults);
        settings.setCaptureText(true);
        if (vaultExcluded)
            settings.setExcludedApps({ExcludedApp{QStringLiteral("com.example.Vault"), QStringLiteral("Vault")}});
        ClipboardMonitor monitor(lib.pasteboard, *lib.store, settings, *source);
        // A match still running from the start would otherwise be mixed up with the held ones
        // below.
        QTRY_VERIFY(!source->resolving());
        monitor.start();
        monitor.tick();

        holding = true;
        // Each notice is handled while its window is still the active one.
        xcb_property_notify_event_t notice = activeWindowNotice();
        for (const QString &window : windows) {
            const QString id = window == u"vault" ? QString::number(vault.winId()) : testerWindow;
            QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}));
            QVERIFY(becameActive(id.toUInt()));
            source->nativeEventFilter("xcb_generic_event_t", &notice, nullptr);
        }
        // The copy must come after a match has reached the resolver; otherwise the test would not
        // show a copy judged late.
        QTRY_COMPARE(held.held(), 1);
        QVERIFY(source->resolving());
        lib.pasteboard.setContent({{QStringLiteral("text/plain"), QByteArray("copied after the switch")}});
        monitor.tick();
        lib.settle();
        // This alone does not tell a waiting copy from a refused one; the row with `captured` true
        // does, since its copy appears after the resolver opens.
        QVERIFY(lib.allItems().isEmpty());

        held.open();
        QTRY_VERIFY(!source->resolving());
        lib.settle();
        const QList<Item> items = lib.allItems();
        QCOMPARE(items.size(), captured ? 1 : 0);
        // The stored item is expected to name the tester, which was in front before the switch,
        // and not the vault window that was active at the copy.
        if (captured)
            QCOMPARE(items.first().sourceBundleID, std::optional<QString>(QStringLiteral("org.example.Tester")));
        activateTester();
    }

    // A window not matched yet: frontmost() names nothing and looks it up on
    // the resolving thread; once found, it names the window's app.
    void frontmostLooksUpOffTheUIThread()
    {
        QWidget ours;
        ours.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours));
        activateTester();
        // With no active window at its creation, the source has nothing to match yet, so the first
        // lookup comes after the switch below.
        QVERIFY(clearActiveWindow());
        HeldResolver held;
        auto source = heldSource(held);
        QVERIFY(source);
        const auto opened = qScopeGuard([&] { held.open(); });
        QList<RunningApplication> found;
        connect(source.get(), &ActiveApplicationSource::frontmostFound, this,
                [&](const RunningApplication &a) { found << a; });
        QVERIFY(activate(ours));
        // The property must already name our window, since frontmost() is asked next and has to
        // find a window it does not know.
        QVERIFY(becameActive(uint32_t(ours.winId())));

        QVERIFY(!source->frontmost());
        QVERIFY(source->resolving());
        // Asking again while the lookup runs still gives nothing, and must not lead to a second
        // result: frontmostFound is expected exactly once at the end.
        QVERIFY(!source->frontmost());
        QTRY_VERIFY(held.held() >= 1);
        QTest::qWait(50);
        QVERIFY(found.isEmpty());
        held.open();
        QTRY_COMPARE(found.size(), 1);
        QCOMPARE(found.first().pid, QCoreApplication::applicationPid());
        QTRY_VERIFY(!source->resolving());
        // The answer is now at hand without another lookup, and equals the one that the signal
        // carried.
        QCOMPARE(source->frontmost(), std::optional<RunningApplication>(found.first()));
        QTest::qWait(100);
        QCOMPARE(found.size(), 1);
        QVERIFY(!held.ranOnUIThread());
        activateTester();
    }

    // A copy made right after the monitor starts, before the app in front is
    // known, is judged against that app once it is.
    void firstCopyAfterStartWaitsForTheFrontApp_data()
    {
        QTest::addColumn<bool>("testerExcluded");
        QTest::newRow("front app not excluded") << false;
        QTest::newRow("front app excluded") << true;
    }
    void firstCopyAfterStartWaitsForTheFrontApp()
    {
        QFETCH(bool, testerExcluded);
        activateTester();
        // Notices of earlier switches are handled before the source exists.
        QTest::qWait(100);
        HeldResolver held;
        auto source = heldSource(held);
        QVERIFY(source);
        const auto opened = qScopeGuard([&] { held.open(); });
        TestLibrary lib;
        CaptureSettings settings(*lib.defaults);
        settings.setCaptureText(true);
        if (testerExcluded)
            settings.setExcludedApps({ExcludedApp{QStringLiteral("org.example.Tester"), QStringLiteral("Window Tester")}});
        ClipboardMonitor monitor(lib.pasteboard, *lib.store, settings, *source);
        monitor.start();
        // Starting the monitor is enough to set off the lookup of the app in front, and the held
        // resolver keeps it unfinished while the copy is made.
        QVERIFY(source->resolving());
        lib.pasteboard.setContent({{QStringLiteral("text/plain"), QByteArray("copied right after start")}});
        monitor.tick();
        lib.settle();
        QVERIFY(lib.allItems().isEmpty());

        held.open();
        QTRY_VERIFY(!source->resolving());
        lib.settle();
        const QList<Item> items = lib.allItems();
        // The copy is neither lost nor let through while the app is unknown: opening the resolver
        // gives one item when the tester is allowed and none when it is excluded.
        QCOMPARE(items.size(), testerExcluded ? 0 : 1);
        if (!testerExcluded)
            QCOMPARE(items.first().sourceBundleID, std::optional<QString>(QStringLiteral("org.example.Tester")));
        QVERIFY(!held.ranOnUIThread());
    }

    void copiesAreCapturedWithTheirSource()
    {
        TestLibrary lib;
        auto counter = ClipboardChangeCounter::create();
        SystemPasteboard pb(QGuiApplication::clipboard(), std::move(counter));
        auto apps = X11ActiveApplicationSource::create();
        CaptureSettings settings(*lib.defaults);
        settings.setCaptureText(true);
        ClipboardMonitor monitor(pb, *lib.store, settings, *apps);
        // The tester has to be in front before the copy, because xclip has no window and the item
        // is credited to the active application.
        activateTester();
        monitor.start();

        xclipCopy(QStringLiteral("copied under x11"));
        // Looks an item up by its text, as other items may be in the library too, and returns a
        // copy, or nothing if no text matches.
        const auto stored = [&](const QString &text) {
            const QList<Item> items = lib.allItems();
            for (const Item &i : items)
                if (i.text == text)
                    return std::optional<Item>(i);
            return std::optional<Item>();
        };
        QTRY_VERIFY(stored(QStringLiteral("copied under x11")));
        const Item item = *stored(QStringLiteral("copied under x11"));
        QCOMPARE(item.sourceBundleID, std::optional<QString>(QStringLiteral("org.example.Tester")));
        QCOMPARE(item.sourceApp, std::optional<QString>(QStringLiteral("Window Tester")));

        // The same application excluded: its copies are left alone.
        settings.setExcludedApps({ExcludedApp{QStringLiteral("org.example.Tester"), QStringLiteral("Window Tester")}});
        xclipCopy(QStringLiteral("copied while excluded"));
        // Nothing signals that a copy was refused, so the monitor gets time to see the change, and
        // settle() lets work already begun end before the library is checked.
        QTest::qWait(900);
        lib.settle();
        QVERIFY(!stored(QStringLiteral("copied while excluded")));
    }

    // An X11 client of a Wayland desktop snips through the portal: its X
    // screen shows only the X windows.
    void captureRoad_data()
    {
        QTest::addColumn<bool>("waylandDesktop");
        QTest::addColumn<bool>("portal");
        QTest::addColumn<bool>("screenshots");
        QTest::addColumn<bool>("portalRoad");
        // The portal is expected only when all three conditions hold: a Wayland desktop, a
        // registered portal name and a screenshot interface behind it. The other rows each lack
        // one or two and fall back to the X11 capture.
        QTest::newRow("X11 desktop with a portal") << false << true << true << false;
        QTest::newRow("Wayland desktop with a portal") << true << true << true << true;
        QTest::newRow("Wayland desktop, portal without screenshots") << true << true << false << false;
        QTest::newRow("Wayland desktop without a portal") << true << false << false << false;
    }
    void captureRoad()
    {
        QFETCH(bool, waylandDesktop);
        QFETCH(bool, portal);
        QFETCH(bool, screenshots);
        QFETCH(bool, portalRoad);
        const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");
        // A portal already on the bus would decide the rows that expect none. This also shows that
        // the row before has given the name back.
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(portalName));
        QDBusConnection standIn = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal-name"));
        FakeScreenshotPortal screenshot(standIn);
        // The object is exported before the name is registered, so whoever sees the name can call
        // it at once. Without it the name is there but a call finds no screenshot interface.
        if (screenshots)
            QVERIFY(standIn.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &screenshot,
                                           QDBusConnection::ExportAllSlots));
        if (portal)
            QVERIFY(standIn.registerService(portalName));
        if (waylandDesktop)
            qputenv("WAYLAND_DISPLAY", "wayland-0");
        std::unique_ptr<ScreenCapture> capture;
        // The choice is delivered through a callback and may come later, so the variable stays set
        // until the capture has arrived.
        ScreenCapture::choose(this, [&](std::unique_ptr<ScreenCapture> chosen) { capture = std::move(chosen); });
        QTRY_VERIFY(capture);
        qunsetenv("WAYLAND_DISPLAY");
        if (portal)
            standIn.unregisterService(portalName);
        standIn.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-name"));
        // The two checks together require exactly the expected class, so a null result or a third
        // kind of capture fails one of them.
        QCOMPARE(qobject_cast<PortalScreenCapture *>(capture.get()) != nullptr, portalRoad);
        QCOMPARE(qobject_cast<X11ScreenCapture *>(capture.get()) != nullptr, !portalRoad);
    }

    // The road is chosen at each snip: a portal that appears after the
    // service was made takes the next snip.
    void roadIsChosenAtEachSnip()
    {
        const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(portalName));
        TestLibrary lib;
        qputenv("WAYLAND_DISPLAY", "wayland-0");
        // The null in place of a capture leaves the choice of road to the service, which snip() in
        // this class avoids by passing an X11ScreenCapture.
        SnipService snipper(*lib.store, nullptr, nullptr, &lib.pasteboard);
        int grabs = 0;
        // Called only on the road that grabs the X screens, so `grabs` tells which road a snip
        // took. Returning nothing acts as a cancelled selection, and no picture is stored.
        snipper.selectOnScreens = [&](const QList<ScreenGrab> &) {
            ++grabs;
            return std::optional<QImage>();
        };
        snipper.snip();
        QTRY_VERIFY(!snipper.running());
        QCOMPARE(grabs, 1);

        QDBusConnection standIn = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("snip-portal"));
        {
            FakeScreenshotPortal portal(standIn);
            portal.code = 1;  // cancelled in the desktop's interface
            QVERIFY(standIn.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                           QDBusConnection::ExportAllSlots));
            QVERIFY(standIn.registerService(portalName));
            snipper.snip();
            QTRY_COMPARE(portal.calls, 1);
            QTRY_VERIFY(!snipper.running());
            // Still 1 from the first snip: the second went to the portal and did not fall back to
            // the X screens when the portal reported a cancel.
            QCOMPARE(grabs, 1);
            standIn.unregisterService(portalName);
            standIn.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("snip-portal"));
        qunsetenv("WAYLAND_DISPLAY");
        lib.settle();
        QVERIFY(lib.allItems().isEmpty());
    }

    // A drag on the overlay over the real screen stores exactly the dragged
    // region of what the screen showed; Esc and a right click store nothing;
    // a second snip meanwhile is ignored.
    void snip_data()
    {
        QTest::addColumn<QString>("finish");
        QTest::newRow("drag") << QStringLiteral("drag");
        QTest::newRow("escape") << QStringLiteral("escape");
        QTest::newRow("right click") << QStringLiteral("right click");
    }
    void snip()
    {
        QFETCH(QString, finish);
        activateTester();
        QScreen *screen = QGuiApplication::primaryScreen();
        // Shown after the tester is activated and without taking the focus, so the tester stays
        // the active window during the snip.
        PatternWindow shown(screen);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        // An exposed window need not have its picture on the screen yet; the pause lets the
        // painting get there before the grab.
        QTest::qWait(200);

        TestLibrary lib;
        SnipService snipper(*lib.store, std::make_unique<X11ScreenCapture>(), nullptr, &lib.pasteboard);
        snipper.selectOnScreens = &SnipOverlay::select;
        // Both corners are in the global logical coordinates that xdotool moves to at ratio 1; the
        // offset from the screen's corner is taken off again for the comparison at the end.
        const QPoint a = screen->geometry().topLeft() + QPoint(37, 41);
        const QPoint b = a + QPoint(211, 97);
        int overlays = 0;
        QTimer poll;
        poll.setInterval(100);
        connect(&poll, &QTimer::timeout, this, [&] {
            // Input from xdotool goes to whoever holds the grabs, so nothing is sent before the
            // overlay is visible and has both mouse and keyboard. Until then the timer simply
            // tries again.
            auto *overlay = qobject_cast<SnipOverlay *>(QWidget::mouseGrabber());
            if (!overlay || !overlay->isVisible() || QWidget::keyboardGrabber() != overlay)
                return;
            // Stopped before anything is sent, so the input goes out once, and a second overlay
            // would get none.
            poll.stop();
            ++overlays;
            QCOMPARE(overlay->geometry(), screen->geometry());
            snipper.snip();  // ignored: one snip at a time
            // Gives the words of one xdotool mousemove; several commands can be chained in a
            // single call, so press, moves and release keep their order.
            const auto at = [](const QPoint &p) { return QStringList{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}; };
            QStringList args = at(a);
            if (finish == u"escape")
                args = {QStringLiteral("key"), QStringLiteral("Escape")};
            else if (finish == u"right click")
                args << QStringLiteral("click") << QStringLiteral("3");
            else
                args << QStringLiteral("mousedown") << QStringLiteral("1") << at((a + b) / 2) << at(b)
                     << QStringLiteral("mouseup") << QStringLiteral("1");
            // Detached because this handler runs on the UI thread: waiting for xdotool here would
            // keep the overlay from handling the very input it sends.
            QProcess::startDetached(QStringLiteral("xdotool"), args);
        });
        poll.start();
        snipper.snip();
        QTRY_VERIFY_WITH_TIMEOUT(!snipper.running(), 20000);
        QCOMPARE(overlays, 1);
        // The overlay may still exist as an object after the snip, but must not stay on the
        // screen.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<SnipOverlay *>(w))
                QVERIFY(!w->isVisible());
        lib.settle();
        const QList<Item> items = lib.allItems();
        if (finish != u"drag") {
            QVERIFY(items.isEmpty());
            return;
        }
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().method, CaptureMethod::snip);
        QCOMPARE(lib.store->selectedID(), items.first().id);
        // Brought to the pattern's format, since QImage treats images of different formats as
        // unequal.
        const QImage stored = QImage(*items.first().assetPath()).convertToFormat(QImage::Format_RGB32);
        const qreal ratio = screen->devicePixelRatio();
        // From logical to device pixels, relative to the screen. At ratio 1 the rectangle starts
        // at (37, 41) and measures 211x97; at ratio 2 it starts at (74, 82) and measures 422x194.
        const QRect dragged(((a - screen->geometry().topLeft()) * ratio), QSize(b.x() - a.x(), b.y() - a.y()) * ratio);
        QCOMPARE(stored.size(), dragged.size());
        QCOMPARE(stored, shown.image.copy(dragged));
    }
};

// Calls initMain() before it creates the application, so the private bus is up before a case first
// uses the session bus.
QTEST_MAIN(TestX11Capture)
#include "tst_x11capture.moc"
