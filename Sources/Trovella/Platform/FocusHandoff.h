#pragma once

#include <memory>

class QWindow;

// Hands keyboard focus to a window the app shows over whatever the user is
// working in (the quick-search panel), and back to the window that had it;
// keeps such a window off the taskbar.
class FocusHandoff {
public:
    virtual ~FocusHandoff() = default;

    // Asks the window manager to leave `window` out of taskbars and pagers.
    // Called before each show: the window manager drops the request when
    // the window is hidden.
    virtual void keepOffTaskbar(QWindow *window) = 0;

    // Notes the window that has focus now, unless it is `except`, so that
    // giveBack() can return to it.
    virtual void rememberActive(const QWindow *except) = 0;
    // Asks for keyboard focus for `window`, stamped with the time of the
    // user's latest key or button press, so the window manager grants it.
    virtual void takeFocus(QWindow *window) = 0;
    // Returns focus to the remembered window when it still exists; forgets it.
    virtual void giveBack() = 0;
    // Forgets the remembered window without touching focus.
    virtual void forget() = 0;
    // Whether `window` holds keyboard focus as the window system has it
    // now, which may be ahead of what Qt has heard, or a takeFocus for it
    // is still on its way.
    virtual bool hasInputFocus(const QWindow *window) const = 0;

    // The X11 layer when the session runs on X11, else the null one.
    static std::unique_ptr<FocusHandoff> createDefault();
};
