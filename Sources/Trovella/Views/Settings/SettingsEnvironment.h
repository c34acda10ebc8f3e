#pragma once

class AgentCenter;
class CaptureSettings;
class ConnectorCenter;
class HotKeyCenter;
class LibraryStore;
class Workspace;

// The shared objects the settings window hands to its pages. Every one
// outlives the window; pages use only what they need.
struct SettingsEnvironment {
    LibraryStore *library = nullptr;
    CaptureSettings *settings = nullptr;
    ConnectorCenter *connectors = nullptr;
    AgentCenter *agents = nullptr;
    // Suspended while a shortcut is being recorded.
    HotKeyCenter *hotKeys = nullptr;
    // Opens the library folder.
    Workspace *workspace = nullptr;

    // The app's own: the service container's objects, the shared hot-key
    // center and the desktop's workspace.
    static SettingsEnvironment app();
};
