#pragma once

#include "MatchingActiveApplicationSource.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>

struct xcb_connection_t;

// Follows _NET_ACTIVE_WINDOW on the root window and ties each active window
// to its application through the desktop-app resolver.
class X11ActiveApplicationSource final : public MatchingActiveApplicationSource,
                                         public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Nothing when there is no X11 connection.
    static std::unique_ptr<X11ActiveApplicationSource> create(QObject *parent = nullptr, Resolve resolve = {});
    ~X11ActiveApplicationSource() override;

    std::optional<RunningApplication> frontmost() override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    X11ActiveApplicationSource(xcb_connection_t *c, uint32_t root, bool waylandDesktop, Resolve resolve,
                               QObject *parent);
    void matchActiveWindow(bool announceIt);
    uint32_t atom(const char *name);
    std::optional<uint32_t> activeWindow();
    QByteArray property(uint32_t window, uint32_t prop, uint32_t type);
    DesktopAppResolver::WindowHints hintsOf(uint32_t window);

    xcb_connection_t *conn_;
    uint32_t root_;
    uint32_t netActiveWindow_ = 0;
    uint32_t utf8String_ = 0;
    uint32_t gtkApplicationID_ = 0;
    uint32_t kdeDesktopFile_ = 0;
    uint32_t netWMPid_ = 0;
};
