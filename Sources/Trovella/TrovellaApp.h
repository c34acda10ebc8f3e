#pragma once

#include "SingleInstance.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AppServices;
class QApplication;

// The app: creates and wires every service, opens the library window and
// the tray, starts the services once the event loop runs, and hands files
// and links from this and later launches to the library window.
namespace TrovellaApp {

// What the command line asks for and who runs it.
struct Launch {
    QList<QUrl> urls;
    std::unique_ptr<SingleInstance> instance;
    std::optional<int> exitStatus; // set when this launch ends at once
};

// Runs before the application object exists: a later launch hands its
// arguments to the running app (status 0); one that can neither do that
// nor become the running app, or finds no folder for the library, logs why
// (status 1).
Launch claim(const QStringList &arguments);

// Runs the app for a launch that claimed the primary; returns the exit
// status. A library that cannot be opened is reported and gives 1.
int run(QApplication &app, Launch &launch);

// Creates the services into `services` in their order, wires them, and
// stops them in order when the application quits.
// Throws (with the error's text) when the library folder or database cannot
// be opened; the services after the agent center then do not exist.
void makeServices(AppServices &services);

// The steps of starting the services, in the order they run.
struct StartSteps {
    std::function<void()> applyTheme;
    std::function<void()> refreshAgentLink;
    std::function<void()> startClipboard;
    std::function<void()> resumeRecognition;
    // What a killed run left: write temporaries, shares not yet imported.
    std::function<void()> recoverLeftovers;
    std::function<void()> startConnectors;
    std::function<void()> registerShortcuts;
    std::function<void()> followShortcuts;
    std::function<void()> requestWelcome;
    std::function<void()> runSnapshot;
};
StartSteps liveSteps(AppServices &services);
void start(const StartSteps &steps);

// The steps of stopping the services when the application quits, in the
// order they run: connectors first, since their imports end in the library,
// then the library store, and last the database, whose close folds its log
// into the database file. makeServices connects them to aboutToQuit.
struct StopSteps {
    std::function<void()> stopConnectors;
    std::function<void()> stopAgents;
    std::function<void()> stopSnips;
    std::function<void()> stopLibrary;
    std::function<void()> closeDatabase;
};
StopSteps liveStopSteps(AppServices &services);
void stop(const StopSteps &steps);

// (Re)defines global hot key 1 (snip) and 2 (quick search) from the settings.
void registerShortcuts(AppServices &services);

// Brings the library window forward and routes each URL to it.
void route(AppServices &services, const QList<QUrl> &urls);

// The alert of a library that cannot be opened; not shown where there is
// no screen to answer it (the offscreen platform), only logged.
void reportUnopenableLibrary(const QString &error);
inline const char *unopenableLibraryText = "Trovella could not open its library";

} // namespace TrovellaApp
