/*
 * Takes the app from command line to exit. claim() decides, before an application object exists,
 * whether this process becomes the running app or hands its URLs over and ends. run() then builds
 * the services, the tray and the library window, and posts start() to the event loop, so the start
 * steps and this launch's own URLs are handled once the loop turns. URLs from later launches
 * arrive through SingleInstance and take the same route(). Services are shared through one
 * AppServices container, and quitting runs stop() on it, with the database closed last.
 */
#include "TrovellaApp.h"

#include "AgentCenter.h"
#include "AgentLauncher.h"
#include "AppCommands.h"
#include "AppServices.h"
#include "CaptureSettings.h"
#include "ClipboardMonitor.h"
#include "ConnectorCenter.h"
#include "Database.h"
#include "DebugSnapshot.h"
#include "HotKeyCenter.h"
#include "LaunchArguments.h"
#include "LibraryStore.h"
#include "LibraryView.h"
#include "LibraryWindow.h"
#include "Log.h"
#include "Pasteboard.h"
#include "ActiveApplicationSource.h"
#include "FocusHandoff.h"
#include "ScreenCapture.h"
#include "CompositorWatch.h"
#include "QuickPanelController.h"
#include "QuitSignals.h"
#include "QuickSearchModel.h"
#include "SaveHUD.h"
#include "SettingsEnvironment.h"
#include "SettingsView.h"
#include "SingleInstance.h"
#include "SnipCropView.h"
#include "SnipOverlay.h"
#include "SnipService.h"
#include "TrovellaDefaults.h"
#include "TrovellaPaths.h"
#include "TrovellaTheme.h"
#include "TrovellaTray.h"
#include "WelcomeView.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

// The app's icons live in the static library's resources, which are only
// registered when asked for by name.
static void initAppResources()
{
    // The macro declares an external function, so it has to be expanded outside the TrovellaApp
    // namespace; inside it the name would refer to a namespaced symbol that does not exist.
    Q_INIT_RESOURCE(App);
}

namespace TrovellaApp {

void makeServices(AppServices &services)
{
    // Every service lives as long as the process and is never torn down:
    // none has a parent that would delete it while the application object
    // is destroyed. Their threads stop in one order when the application
    // quits (liveStopSteps).
    services.settings = new CaptureSettings(TrovellaDefaults::store());
    // Settings and agents are created before anything here that opens the library, so they exist
    // even when this function throws.
    services.agents = new AgentCenter(&AgentLinker::live);
    // Both openers stay empty until the tray's constructor publishes them.
    services.openLibraryWindow = nullptr;
    services.openSettingsWindow = nullptr;

    // The folder has to be in place before the database is opened. An exception from here on
    // leaves this function before the aboutToQuit connection below, so no stop step runs on a
    // half-filled container.
    TrovellaPaths::ensure();
    // Shared by the store, the connector center and quick search for the
    // whole process; closed by the last stop step.
    auto *db = new Database(TrovellaPaths::database(), false);

    Pasteboard &pasteboard = Pasteboard::general();
    services.settings->setClipboardWatchable(pasteboard.watchable());
    services.library = new LibraryStore(*db, pasteboard);
    services.connectors = new ConnectorCenter(*db, services.library);
    // The unique_ptr gives up its object because the monitor keeps working with it for the life of
    // the process.
    ActiveApplicationSource *apps = ActiveApplicationSource::create().release();
    services.clipboard = new ClipboardMonitor(pasteboard, *services.library, *services.settings, *apps);
    services.snipper = new SnipService(*services.library);
    services.snipper->selectRegion = &SnipCropView::select;
    services.snipper->selectOnScreens = &SnipOverlay::select;
    services.quickPanel = new QuickPanelController(*services.library, *new QuickSearchModel(*db), nullptr,
                                                   CompositorWatch::create());

    // The hooks below hold QPointers, which turn null when their object is deleted, so a late call
    // does nothing instead of reaching a dead service.
    QPointer<ClipboardMonitor> clipboard = services.clipboard;
    services.library->onOwnPasteboardWrite = [clipboard] {
        if (clipboard)
            clipboard->recordOwnWrite();
    };
    QPointer<SnipService> snipper = services.snipper;
    services.library->onSnipSaved = [snipper](const Item &item) {
        // The card confirms snips taken while another app is in front. The
        // crop panel makes this app active while the region is chosen, so
        // a snip begun in another app counts as taken there.
        const bool inFront = QGuiApplication::applicationState() == Qt::ApplicationActive
                             && (!snipper || snipper->startedInFront());
        // Example: a snip begun in another app finds this app active because of the crop panel,
        // but startedInFront() is false, so the card appears. Begun in the library window, both
        // are true and no card is shown.
        if (!inFront)
            SaveHUD::shared().show(item);
    };
    QPointer<CaptureSettings> settings = services.settings;
    HotKeyCenter::shared().onStatusChange = [settings] {
        if (settings)
            settings->updateShortcutWarning(HotKeyCenter::shared());
    };
    // The steps are built when the signal fires. Without an application object nothing is
    // connected, and the caller has to run stop() itself.
    if (auto *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, [&services] { stop(liveStopSteps(services)); });
}

StopSteps liveStopSteps(AppServices &services)
{
    // The steps capture a pointer to the container and read its fields when they run, so the
    // container has to outlive them.
    AppServices *s = &services;
    StopSteps steps;
    steps.stopConnectors = [s] { s->connectors->shutdown(); };
    steps.stopAgents = [s] { s->agents->shutdown(); };
    steps.stopSnips = [s] { s->snipper->shutdown(); };
    steps.stopLibrary = [s] { s->library->shutdown(); };
    // The database is reached through the library store, so the store object must still exist
    // after its shutdown.
    steps.closeDatabase = [s] { s->library->db().close(); };
    return steps;
}

void stop(const StopSteps &steps)
{
    // The order inside the braces is the order of execution. The list holds pointers so that the
    // functions are not copied.
    for (const auto *step :
         {&steps.stopConnectors, &steps.stopAgents, &steps.stopSnips, &steps.stopLibrary, &steps.closeDatabase}) {
        // An empty step is skipped, which lets a caller fill in just the steps it needs.
        if (*step)
            (*step)();
    }
}

void registerShortcuts(AppServices &services)
{
    // The ids are fixed, so calling this again after a settings change redefines the same two keys
    // instead of adding more.
    HotKeyCenter::shared().define(1, services.settings->snipShortcut(), [] { AppCommands::takeSnip(); });
    HotKeyCenter::shared().define(2, services.settings->quickShortcut(), [] { AppCommands::toggleQuickSearch(); });
}

StartSteps liveSteps(AppServices &services)
{
    AppServices *s = &services;
    StartSteps steps;
    steps.applyTheme = [s] { TrovellaTheme::applyAppearance(s->settings->theme()); };
    steps.refreshAgentLink = [] {
        AgentLauncher::refresh(AgentLauncher::bundledServer(), TrovellaPaths::root() + QStringLiteral("/trovella-mcp"));
    };
    steps.startClipboard = [s] { s->clipboard->start(); };
    steps.resumeRecognition = [s] { s->library->resumePendingOCR(); };
    steps.recoverLeftovers = [s] {
        s->library->removeInterruptedWrites();
        s->library->importLeftoverShares();
    };
    steps.startConnectors = [s] { s->connectors->start(); };
    steps.registerShortcuts = [s] { registerShortcuts(*s); };
    // Runs after registerShortcuts, so the first definition comes from that step and this hook
    // handles later changes.
    steps.followShortcuts = [s] {
        QPointer<CaptureSettings> settings = s->settings;
        s->settings->onShortcutsChanged = [s, settings] {
            if (settings)
                registerShortcuts(*s);
        };
    };
    // Asks for the welcome sheet through the library's state, and just while onboarding has not
    // been done.
    steps.requestWelcome = [s] {
        if (!s->settings->didOnboard())
            s->library->setShowWelcome(true);
    };
    steps.runSnapshot = [] { DebugSnapshot::runIfRequested(); };
    return steps;
}

void start(const StartSteps &steps)
{
    // Execution follows this list, not the order of assignment in liveSteps. The snapshot comes
    // last so that it finds the effects of the other steps.
    for (const auto *step : {&steps.applyTheme, &steps.refreshAgentLink, &steps.startClipboard,
                             &steps.resumeRecognition, &steps.recoverLeftovers, &steps.startConnectors, &steps.registerShortcuts,
                             &steps.followShortcuts, &steps.requestWelcome, &steps.runSnapshot}) {
        if (*step)
            (*step)();
    }
}

void route(AppServices &services, const QList<QUrl> &urls)
{
    // The window is shown first so that current() has one to return. With an empty list this just
    // brings the library forward; without a window the URLs are dropped.
    services.showLibrary();
    LibraryWindow *window = LibraryWindow::current();
    if (!window)
        return;
    for (const QUrl &url : urls)
        window->view()->openURL(url);
}

void reportUnopenableLibrary(const QString &error)
{
    // Logged before the platform check, because the offscreen and minimal platforms return without
    // an alert that nobody could answer.
    trovellaLog(QStringLiteral("Trovella: %1: %2").arg(QLatin1String(unopenableLibraryText), error));
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QMessageBox alert(QMessageBox::Critical, QStringLiteral("Trovella"), QLatin1String(unopenableLibraryText));
    alert.setInformativeText(error);
    alert.exec();
}

Launch claim(const QStringList &arguments)
{
    Launch launch;
    QString root;
    try {
        // The root comes first because the instance is created from it. On failure launch.instance
        // stays null, so such a launch must not be passed to run().
        root = TrovellaPaths::root();
    } catch (const FileSystemError &error) {
        trovellaLog(QStringLiteral("Trovella: ") + error.description());
        launch.exitStatus = 1;
        return launch;
    }
    // The directory is that of this launch, which may differ from the one the running app was
    // started in, so it is applied before the URLs are encoded for delivery.
    launch.urls = LaunchArguments::urls(arguments, QDir::currentPath());
    launch.instance = SingleInstance::create(root);
    // Only primary leaves exitStatus unset, which is the sign to go on to run().
    switch (launch.instance->claim(LaunchArguments::encode(launch.urls))) {
    case SingleInstance::Claim::primary:
        break;
    case SingleInstance::Claim::delivered:
        launch.exitStatus = 0;
        break;
    case SingleInstance::Claim::failed:
        trovellaLog(launch.instance->failureText());
        launch.exitStatus = 1;
        break;
    }
    return launch;
}

int run(QApplication &app, Launch &launch)
{
    QApplication::setApplicationName(QStringLiteral("Trovella"));
    QApplication::setApplicationVersion(QStringLiteral(TROVELLA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.trovella.Trovella"));
    // Closing the library window must not end the app, which lives on in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    // Has to come before the first ":/" path is used, or the icon would not be found.
    initAppResources();
    const QIcon icon(QStringLiteral(":/AppIcon/org.trovella.Trovella.svg"));
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);

    // A logout's SIGTERM quits as "Quit Trovella" does.
    QuitSignals::install(&app, [] { AppCommands::quit(); });

    const QList<QUrl> urls = launch.urls;
    // The launch keeps ownership; the caller has to keep it alive until run() returns.
    SingleInstance *instance = launch.instance.get();
    // Later launches wait for this; they are answered once the loop runs.
    instance->listen();

    AppServices &services = AppServices::shared();
    try {
        makeServices(services);
    } catch (const std::exception &error) {
        reportUnopenableLibrary(QString::fromUtf8(error.what()));
        return 1;
    }

    // Both hooks are set before their users exist: the tray's constructor copies settingsOpener,
    // so a later assignment would miss it.
    TrovellaTray::settingsOpener = [] { SettingsView::open(SettingsEnvironment::app()); };
    LibraryView::welcomeSheet = &WelcomeView::present;
    // Needs the finished services and replaces the empty window openers. It lives on the stack, so
    // it goes away after the event loop has ended.
    TrovellaTray tray(services);
    LibraryWindow::open(*services.library, *services.settings);
    QObject::connect(instance, &SingleInstance::received, &app, [&services](const QStringList &encoded) {
        route(services, LaunchArguments::decode(encoded));
    });
    // A zero timer fires on the loop's first pass. The URLs are captured by value and routed after
    // start(), so leftovers are recovered and connectors started before anything new is opened.
    QTimer::singleShot(0, &app, [&services, urls] {
        start(liveSteps(services));
        if (!urls.isEmpty())
            route(services, urls);
    });
    return app.exec();
}

} // namespace TrovellaApp
