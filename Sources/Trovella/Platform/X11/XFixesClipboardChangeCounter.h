#pragma once

#include "ClipboardChangeCounter.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>

struct xcb_connection_t;

// One count per selection-owner change of CLIPBOARD, reported by the X
// server's XFixes extension: every copy in any client, also one that keeps
// the same owner window.
class XFixesClipboardChangeCounter final : public ClipboardChangeCounter, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Nothing without an X11 connection or without XFixes.
    static std::unique_ptr<XFixesClipboardChangeCounter> create(QObject *parent = nullptr);
    ~XFixesClipboardChangeCounter() override;

    quint32 owner() const override;
    bool watchesOtherApps() const override { return true; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    XFixesClipboardChangeCounter(xcb_connection_t *c, uint32_t window, uint32_t clipboard, uint8_t firstEvent,
                                 QObject *parent);

    xcb_connection_t *conn_;
    uint32_t window_;
    uint32_t clipboardAtom_;
    uint8_t firstEvent_;
};
