#pragma once

// The capture commands every entry point shares (menus, tray, header,
// sidebar, global shortcuts, snapshot mode), over AppServices::shared().
// Main thread only; each does nothing for a service not created yet.
namespace AppCommands {

// Hides the quick-search panel (when it exists), then starts a snip.
void takeSnip();
// Hides the panel when it is visible, else shows it unpinned.
void toggleQuickSearch();
// Shows the quick-search panel; pinned keeps focus where it is.
void showQuickSearch(bool pinned = false);
// Hides the quick-search panel when it exists.
void hideQuickSearch();
// Whether the quick-search panel exists and is visible.
bool quickSearchVisible();

// Ends the app through its orderly stop (queued captures stored, services
// stopped in order, the library closed). Every quit comes here: the tray,
// the File menu and the signals a logout sends.
void quit();

} // namespace AppCommands
