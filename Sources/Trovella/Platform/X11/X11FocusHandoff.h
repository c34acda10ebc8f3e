#pragma once

#include "FocusHandoff.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>

#include <cstdint>

struct xcb_connection_t;

// Focus on X11 through the window manager's _NET_ACTIVE_WINDOW requests on
// Qt's own connection. Watches every key and button event for its server
// time: a request stamped with the press that summoned the window passes
// the window manager's focus-stealing prevention.
class X11FocusHandoff final : public FocusHandoff, public QAbstractNativeEventFilter {
public:
    // Nothing when the application does not run on X11.
    static std::unique_ptr<X11FocusHandoff> create();

    X11FocusHandoff(xcb_connection_t *connection, uint32_t root);
    ~X11FocusHandoff() override;

    // Adds _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER to the window's state
    // before it is mapped (Qt keeps them when it writes its own states), and
    // asks the window manager for them again each time it is shown.
    void keepOffTaskbar(QWindow *window) override;
    void rememberActive(const QWindow *except) override;
    void takeFocus(QWindow *window) override;
    void giveBack() override;
    void forget() override
    {
        previous_ = 0;
        pending_ = 0;
    }
    // Asks the server (one round trip); a window we asked focus for counts
    // until its focus-in arrives, for at most pendingLimit.
    bool hasInputFocus(const QWindow *window) const override;
    static constexpr qint64 pendingLimit = 2000; // ms

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // The window _NET_ACTIVE_WINDOW names now; 0 when none.
    uint32_t activeWindow() const;
    uint32_t rememberedWindow() const { return previous_; }
    uint32_t lastInputTime() const { return time_; }

private:
    uint32_t atom(const char *name) const;
    // Asks the window manager to add the skip states to a mapped window.
    static void askOffTaskbar(xcb_connection_t *connection, uint32_t root, uint32_t window, uint32_t netWmState,
                              uint32_t skipTaskbar, uint32_t skipPager);
    bool exists(uint32_t window) const;
    void requestActive(uint32_t window, uint32_t source, uint32_t current);

    xcb_connection_t *connection_;
    uint32_t root_;
    uint32_t netActiveWindow_;
    uint32_t netWmUserTime_;
    uint32_t netWmState_;
    uint32_t skipTaskbar_;
    uint32_t skipPager_;
    uint8_t xinputOpcode_ = 0;
    uint32_t time_ = 0; // XCB_CURRENT_TIME until the first input event
    uint32_t previous_ = 0;
    uint32_t pending_ = 0; // asked focus for, focus-in not seen yet
    QElapsedTimer pendingSince_;
};
