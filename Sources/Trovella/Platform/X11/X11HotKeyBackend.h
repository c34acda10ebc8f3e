#pragma once

#include "HotKeyBackend.h"

#include <QAbstractNativeEventFilter>

#include <map>
#include <memory>
#include <optional>

struct xcb_connection_t;

// Global keys on X11: a passive grab on the root window for each Lock and
// NumLock variant of the combination, on Qt's own X connection.
class X11HotKeyBackend final : public HotKeyBackend, public QAbstractNativeEventFilter {
public:
    // Nothing when the application does not run on X11.
    static std::unique_ptr<X11HotKeyBackend> create();
    Reach reach() const override;

    X11HotKeyBackend(xcb_connection_t *connection, quint32 root);
    ~X11HotKeyBackend() override;

    void installHandler() override;
    bool registerKey(quint32 id, const Shortcut &shortcut) override;
    void unregisterKey(quint32 id) override;
    // Tries the grab and lets go at once.
    bool takenElsewhere(const Shortcut &shortcut) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;
        quint16 numLock = 0; // the NumLock bit at grab time
        bool down = false;
        bool released = false;
        quint32 releaseTime = 0;
    };

    quint16 numLockMask() const;
    std::optional<Grab> grabFor(const Shortcut &shortcut) const;
    // The grab for the shortcut; nothing when there is none, or when this
    // app already holds that combination.
    std::optional<Grab> unheldGrabFor(const Shortcut &shortcut) const;
    // Grabs every lock variant; false (and nothing held) when the server refuses one.
    bool grab(const Grab &grab);
    void ungrab(const Grab &grab);

    xcb_connection_t *connection_;
    quint32 root_;
    bool installed_ = false;
    std::map<quint32, Grab> grabs_;
};
