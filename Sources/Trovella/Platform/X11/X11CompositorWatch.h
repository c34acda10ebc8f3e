#pragma once

#include "CompositorWatch.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>

struct xcb_connection_t;

// A compositing manager owns the selection _NET_WM_CM_S<screen> while it
// runs. XFixes reports every change of its owner; without XFixes the
// server is asked at each call.
class X11CompositorWatch final : public CompositorWatch, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Nothing without an X11 connection.
    static std::unique_ptr<X11CompositorWatch> create(QObject *parent = nullptr);
    ~X11CompositorWatch() override;

    bool isActive() const override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    X11CompositorWatch(xcb_connection_t *connection, uint32_t window, uint32_t selection, uint8_t firstEvent,
                       QObject *parent);
    bool ownerPresent() const;

    xcb_connection_t *connection_;
    uint32_t window_;
    uint32_t selection_;
    // 0 when the server has no XFixes.
    uint8_t firstEvent_;
    bool active_ = false;
};
