#pragma once

#include "ActiveApplicationSource.h"
#include "DesktopAppResolver.h"

#include <QAbstractNativeEventFilter>
#include <QThreadPool>

#include <cstdint>
#include <functional>

struct xcb_connection_t;

// Follows _NET_ACTIVE_WINDOW on the root window and ties each active window
// to its application through the desktop-app resolver.
class X11ActiveApplicationSource final : public ActiveApplicationSource, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Ties a window's hints to its application; the desktop-app resolver's
    // when none is given.
    using Resolve = std::function<RunningApplication(const DesktopAppResolver::WindowHints &)>;

    // Nothing when there is no X11 connection.
    static std::unique_ptr<X11ActiveApplicationSource> create(QObject *parent = nullptr, Resolve resolve = {});
    ~X11ActiveApplicationSource() override;

    std::optional<RunningApplication> frontmost() override;
    bool resolving() const override { return pending_ > 0; }
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    X11ActiveApplicationSource(xcb_connection_t *c, uint32_t root, bool waylandDesktop, Resolve resolve,
                               QObject *parent);
    uint32_t atom(const char *name);
    std::optional<uint32_t> activeWindow();
    QByteArray property(uint32_t window, uint32_t prop, uint32_t type);
    DesktopAppResolver::WindowHints hintsOf(uint32_t window);
    void announce(const std::optional<RunningApplication> &app);
    // Matches the window to its application; announces it, or only records
    // it as the current one (at start and for frontmost()). A match that
    // arrives after the active window changed again is only reported as
    // passed through.
    void resolveActive(std::optional<uint32_t> window, bool announceIt);

    xcb_connection_t *conn_;
    uint32_t root_;
    uint32_t netActiveWindow_ = 0;
    uint32_t utf8String_ = 0;
    uint32_t gtkApplicationID_ = 0;
    uint32_t kdeDesktopFile_ = 0;
    uint32_t netWMPid_ = 0;
    // An X11 client of a Wayland desktop: no active X window means a
    // Wayland window is active, an application we cannot name.
    bool waylandDesktop_;
    std::optional<RunningApplication> last_;
    // The window last_ was matched for; none when no window was active.
    std::optional<uint32_t> lastWindow_;
    // The window of the newest match while it runs.
    std::optional<uint32_t> inFlight_;
    Resolve resolve_;
    // Numbers the matches asked for; only the newest one is used.
    quint64 requested_ = 0;
    // Matches started and not yet back on this thread.
    int pending_ = 0;
    // The match the latest frontmost() call could not wait for.
    quint64 asked_ = 0;
    // Resolving may read every desktop entry: one thread, so activations
    // are announced in the order they happened.
    QThreadPool resolving_;
};
