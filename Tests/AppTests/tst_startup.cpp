// The start-up: services created and started in order on a temporary
// library, and the exit with status 1 when the library cannot be opened.

#include "AccentColors.h"
#include "AgentCenter.h"
#include "AppServices.h"
#include "Appearance.h"
#include "CaptureSettings.h"
#include "HotKeyCenter.h"
#include "LibraryStore.h"
#include "TrovellaApp.h"
#include "TrovellaDefaults.h"
#include "TrovellaTray.h"
#include "FakeHotKeyBackend.h"

#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The step, noting its name in log as it runs.
std::function<void()> recorded(QStringList &log, const char *name, std::function<void()> step)
{
    // The log is held by reference and has to outlive the returned function; the name is kept as a
    // bare pointer, which suits string literals. The step itself is moved in, so the wrapper owns
    // it.
    return [&log, name, step = std::move(step)] {
        log << QString::fromLatin1(name);
        step();
    };
}

} // namespace

// Runs the start and the stop of the app's services inside the test process, and the built app as
// a child process for the two failing starts. The slots depend on their order: initTestCase() sets
// the environment, servicesStartInOrder() creates the shared services, the tray test uses them,
// and the last test stops them for good.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void servicesStartInOrder();
    void trayMenuFollowsTheSettings();
    void unopenableLibraryExitsWithOne();
    void noDataFolderExitsWithOne();
    void servicesStopInOrderAtQuit();

private:
    // A member, so that the folders named in the environment last until the whole run is over.
    QTemporaryDir home;
};

void StartupTest::initTestCase()
{
    // These have to be set before the services are first made, so that library, settings and
    // runtime files land in the temporary folder and not in the user's own.
    qputenv("TROVELLA_HOME", home.filePath("library").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.filePath("runtime").toLocal8Bit());
    qputenv("TROVELLA_DEFAULTS_SUITE", "startup-test");
    // Stored ahead of the start, so that the dark scheme checked later can come only from the
    // start reading it.
    TrovellaDefaults::write(TrovellaDefaults::store(), QStringLiteral("theme"), QStringLiteral("dark"));
}

void StartupTest::servicesStartInOrder()
{
    AppServices &services = AppServices::shared();
    // Creates the services without starting them. The database file exists from here on, while the
    // shortcuts and the welcome wait for the start steps.
    TrovellaApp::makeServices(services);
    QVERIFY(services.settings && services.agents && services.library && services.connectors && services.clipboard
            && services.snipper && services.quickPanel);
    QVERIFY(QFile::exists(home.filePath("library/trovella.sqlite")));
    // Nothing runs before the start.
    QVERIFY(!HotKeyCenter::shared().shortcut(1));
    QVERIFY(!services.library->showWelcome());

    // Each live step, recorded as it runs, with what the steps before it left.
    QStringList log;
    // The real steps. Each is wrapped below, so the start does its actual work and leaves its name
    // in the log as well.
    const TrovellaApp::StartSteps live = TrovellaApp::liveSteps(services);
    TrovellaApp::StartSteps steps;
    steps.applyTheme = recorded(log, "theme", live.applyTheme);
    steps.refreshAgentLink = recorded(log, "agent link", live.refreshAgentLink);
    steps.startClipboard = recorded(log, "clipboard", live.startClipboard);
    steps.resumeRecognition = recorded(log, "recognition", live.resumeRecognition);
    steps.recoverLeftovers = recorded(log, "leftovers", live.recoverLeftovers);
    steps.startConnectors = recorded(log, "connectors", live.startConnectors);
    steps.registerShortcuts = recorded(log, "shortcuts", live.registerShortcuts);
    steps.followShortcuts = recorded(log, "follow shortcuts", live.followShortcuts);
    steps.requestWelcome = recorded(log, "welcome", live.requestWelcome);
    // This wrapper also looks at what earlier steps left: the welcome asked for and shortcut 2
    // registered. A failed check returns from the lambda before the step runs.
    steps.runSnapshot = recorded(log, "snapshot", [&services, step = live.runSnapshot] {
        // Last: everything else is in place.
        QVERIFY(services.library->showWelcome());
        QVERIFY(HotKeyCenter::shared().shortcut(2));
        step();
    });
    TrovellaApp::start(steps);
    QCOMPARE(log, (QStringList{"theme", "agent link", "clipboard", "recognition", "leftovers", "connectors", "shortcuts",
                               "follow shortcuts", "welcome", "snapshot"}));

    // The stored dark theme holds from the start on.
    QCOMPARE(Appearance::shared().scheme(), ColorScheme::dark);
    // In the hot key center 1 stands for the snip shortcut and 2 for quick search; the tray test
    // uses the same numbers.
    QCOMPARE(HotKeyCenter::shared().shortcut(1), services.settings->snipShortcut());
    QCOMPARE(HotKeyCenter::shared().shortcut(2), services.settings->quickShortcut());

    // A new shortcut is registered again at once.
    Shortcut changed = services.settings->snipShortcut();
    changed.keyLabel = QStringLiteral("D");
    changed.keyCode = 2;
    // No step is called again here. The change reaches the center through the following set up by
    // the "follow shortcuts" step.
    services.settings->setSnipShortcut(changed);
    QCOMPARE(HotKeyCenter::shared().shortcut(1), changed);

    // With onboarding done, no welcome is asked for.
    services.library->setShowWelcome(false);
    services.settings->setDidOnboard(true);
    live.requestWelcome();
    QVERIFY(!services.library->showWelcome());
}

void StartupTest::trayMenuFollowsTheSettings()
{
    AppServices &services = AppServices::shared();
    // The services come from servicesStartInOrder(); without it there is nothing to build the tray
    // on.
    QVERIFY(services.settings);
    // The settings are shared between the tests, and the one before changed the snip shortcut, so
    // known values are put back before the titles are compared.
    services.settings->setPaused(false);
    services.settings->setSnipShortcut(Shortcut::defaultSnip());
    TrovellaTray tray(services);
    const QString snip = QStringLiteral("Take Snip  ") + Shortcut::defaultSnip().display();
    QCOMPARE(tray.titles(), (QStringList{services.settings->statusLine(), "", snip,
                                         "Quick Search  " + services.settings->quickShortcut().display(),
                                         "Save Clipboard to Library", "", "Open Library", "Pause Clipboard Capture",
                                         "", "Settings…", "Quit Trovella"}));
    QCOMPARE(tray.accessibleLabel(), QStringLiteral("Trovella"));
    QVERIFY(services.openLibraryWindow);

    services.settings->setPaused(true);
    // Read straight after the setter with no event loop in between, so the tray has to follow the
    // setting at once.
    QCOMPARE(tray.titles().first(), QStringLiteral("Clipboard capture paused. Snips still save."));
    QCOMPARE(tray.accessibleLabel(), QStringLiteral("Trovella, clipboard capture paused"));
    services.settings->setPaused(false);

    // A refused shortcut's entry carries the warning sign and text.
    const auto entry = [&tray](const QString &prefix) {
        for (QAction *action : tray.menu()->actions())
            if (action->text().startsWith(prefix))
                return action;
        // The cast gives both returns the type QAction *, which the lambda needs to deduce its
        // result; a bare nullptr has a type of its own.
        return static_cast<QAction *>(nullptr);
    };
    // Separate centers on fake backends let the test choose which shortcuts are granted, apart
    // from the shared center and whatever the desktop has taken.
    HotKeyCenter granting(std::make_unique<FakeHotKeyBackend>());
    granting.define(1, services.settings->snipShortcut(), {});
    granting.define(2, services.settings->quickShortcut(), {});
    services.settings->updateShortcutWarning(granting);
    // Guards the pointers that the checks below dereference.
    QVERIFY(entry("Take Snip") && entry("Quick Search"));
    QCOMPARE(services.settings->shortcutWarning(), QString());
    QVERIFY(entry("Take Snip")->icon().isNull());
    const QString plainTip = entry("Take Snip")->toolTip();
    auto backend = std::make_unique<FakeHotKeyBackend>();
    // Filled in before the backend is moved into its center: the move leaves this pointer null,
    // and the define() calls that follow are the ones to be refused.
    backend->takenByOthers << services.settings->snipShortcut();
    HotKeyCenter refusing(std::move(backend));
    refusing.define(1, services.settings->snipShortcut(), {});
    refusing.define(2, services.settings->quickShortcut(), {});
    services.settings->updateShortcutWarning(refusing);
    QVERIFY(!services.settings->shortcutWarning().isEmpty());
    QVERIFY(!entry("Take Snip")->icon().isNull());
    QCOMPARE(entry("Take Snip")->toolTip(), services.settings->shortcutWarning());
    // The refusal concerns the snip shortcut alone, so the other entry stays unmarked.
    QVERIFY(entry("Quick Search")->icon().isNull());
    // A QMenu does not show its actions' tool tips unless told to, and the warning text would then
    // stay hidden.
    QVERIFY(tray.menu()->toolTipsVisible());
    // Going back to a center that grants both has to take the icon away and restore the earlier
    // tip, not just leave the tip empty.
    services.settings->updateShortcutWarning(granting);
    QVERIFY(entry("Take Snip")->icon().isNull());
    QCOMPARE(entry("Take Snip")->toolTip(), plainTip);

    // The mark reads on light and dark panels alike, whatever the app's appearance.
    for (AccentChoice accent : {AccentChoice::terracotta, AccentChoice::blue}) {
        const QColor color = TrovellaTray::markColor(accent);
        // The mark takes the accent's light variant although the app runs in the dark theme from
        // the start test.
        QCOMPARE(color, accentColors(accent).resolve(ColorScheme::light));
        const auto luminance = [](const QColor &c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); };
        // The weighted sum runs from 0 for black to 1 for white. A colour near either end would
        // vanish on a panel of the same shade, so both ends are ruled out.
        QVERIFY(luminance(color) > 0.08 && luminance(color) < 0.5);
    }

    // The paused mark is the same shape at 0.6 opacity.
    const QImage full = TrovellaTray::mark(false, Qt::black).pixmap(18, 18).toImage();
    const QImage dim = TrovellaTray::mark(true, Qt::black).pixmap(18, 18).toImage();
    int opaque = 0;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            // Fully opaque pixels are compared; those on smoothed edges are partly transparent
            // already and would not come out at 153.
            if (qAlpha(full.pixel(x, y)) == 255) {
                ++opaque;
                // 0.6 of 255 is 153, with one step either way allowed for rounding.
                QVERIFY(qAbs(qAlpha(dim.pixel(x, y)) - 153) <= 1);
            }
        }
    }
    // Without this an empty picture would pass, as the loop would have compared nothing.
    QVERIFY(opaque > 0);
}

void StartupTest::unopenableLibraryExitsWithOne()
{
    const QString app = QStringLiteral(TROVELLA_BIN_DIR "/trovella");
    if (!QFile::exists(app))
        QSKIP("the trovella app is not built");
    QTemporaryDir root;
    // A plain file stands where the library's parent folder would have to be, so file/library
    // cannot be created, whatever the user's rights.
    QFile blocker(root.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TROVELLA_HOME", root.filePath("file/library"));
    env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    env.insert("XDG_CONFIG_HOME", root.filePath("config"));
    // Lets the app run where there is no display, so that the library is what stops it.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(app, {});
    QVERIFY(process.waitForFinished(30000));
    // Checked before the code, because an exit code means something only if the process was not
    // killed and did not crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(process.readAllStandardError().contains("Trovella could not open its library"), "no report");
    QVERIFY(!QFile::exists(root.filePath("file/library")));
}

void StartupTest::noDataFolderExitsWithOne()
{
    const QString app = QStringLiteral(TROVELLA_BIN_DIR "/trovella");
    if (!QFile::exists(app))
        QSKIP("the trovella app is not built");
    QTemporaryDir root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Taken out rather than set to something else, so that none of the three names a place for the
    // library. Runtime and config folders are still given below, which leaves the data folder as
    // the one thing lacking.
    for (const char *name : {"TROVELLA_HOME", "HOME", "XDG_DATA_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    env.insert("XDG_CONFIG_HOME", root.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(env);
    // If the app fell back on a relative path, the files would land in the temporary folder.
    process.setWorkingDirectory(root.path());
    process.start(app, {});
    if (!process.waitForFinished(30000))
        process.kill();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QByteArray errors = process.readAllStandardError();
    // The other failing start exits with 1 as well; the text tells the two apart. What the app did
    // print is shown if the check fails.
    QVERIFY2(errors.contains("Trovella: no data folder for the library"), errors.constData());
}

// Last: it stops the shared services.
void StartupTest::servicesStopInOrderAtQuit()
{
    AppServices &services = AppServices::shared();
    QVERIFY(services.agents && services.connectors && services.snipper && services.library);
    // Quitting stops them: a stopped agent center starts no more work.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec();
    bool refreshed = false;
    services.agents->refresh([&refreshed] { refreshed = true; });
    // Gives a callback that should not come 200 ms to show itself; checked at once, a late one
    // would be missed.
    QTest::qWait(200);
    QVERIFY(!refreshed);

    // In this order; stopping twice is harmless.
    QStringList log;
    // The live steps again, though the quit above has already stopped the services, so this is the
    // second stop for each of them.
    const TrovellaApp::StopSteps live = TrovellaApp::liveStopSteps(services);
    TrovellaApp::StopSteps steps;
    steps.stopConnectors = recorded(log, "connectors", live.stopConnectors);
    steps.stopAgents = recorded(log, "agents", live.stopAgents);
    steps.stopSnips = recorded(log, "snips", live.stopSnips);
    steps.stopLibrary = recorded(log, "library", live.stopLibrary);
    steps.closeDatabase = recorded(log, "database", live.closeDatabase);
    TrovellaApp::stop(steps);
    QCOMPARE(log, (QStringList{"connectors", "agents", "snips", "library", "database"}));
    // The quit closed the library: nothing more reaches it.
    QVERIFY_THROWS_EXCEPTION(DBError, services.library->db().counts());
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
