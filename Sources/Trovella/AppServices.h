#pragma once

#include <functional>

class AgentCenter;
class CaptureSettings;
class ClipboardMonitor;
class ConnectorCenter;
class LibraryStore;
class QuickPanelController;
class SnipService;
class QWidget;

// The app's one service container: every long-lived service, set once by
// the start-up before any window exists, and the one way to bring the
// library window forward. Main thread only.
class AppServices {
public:
    static AppServices &shared();

    CaptureSettings *settings = nullptr;
    LibraryStore *library = nullptr;
    ConnectorCenter *connectors = nullptr;
    ClipboardMonitor *clipboard = nullptr;
    SnipService *snipper = nullptr;
    QuickPanelController *quickPanel = nullptr;
    AgentCenter *agents = nullptr;

    // Opens a new library window; stored by the tray menu and the library
    // window each time they are shown.
    std::function<void()> openLibraryWindow;
    // Opens the settings window; stored by the tray menu.
    std::function<void()> openSettingsWindow;

    // Fronts the first open window whose object name contains "library";
    // with none open, asks openLibraryWindow for one.
    void showLibrary();

    // The window showLibrary would front, if any.
    static QWidget *libraryWindow();

private:
    AppServices() = default;
};
