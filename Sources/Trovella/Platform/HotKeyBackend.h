#pragma once

#include "Shortcut.h"

#include <QtGlobal>

#include <functional>
#include <memory>

// Claims system-wide key combinations for the hot-key center.
class HotKeyBackend {
public:
    virtual ~HotKeyBackend() = default;

    // Starts listening for presses; called once, before the first registration.
    virtual void installHandler() = 0;
    // Claims the combination for id; false when the desktop refuses it.
    virtual bool registerKey(quint32 id, const Shortcut &shortcut) = 0;
    // Releases id's combination if it holds one.
    virtual void unregisterKey(quint32 id) = 0;
    // Whether another program holds the combination now, so claiming it
    // would fail. False where the desktop cannot tell.
    virtual bool takenElsewhere(const Shortcut &) { return false; }

    // Where a claimed combination fires.
    enum class Reach {
        everywhere,
        // An X11 client of a Wayland desktop: only while an X11 window has
        // the keyboard focus.
        x11WindowsOnly,
        // The desktop lets no application claim global keys.
        nowhere,
    };
    virtual Reach reach() const { return Reach::everywhere; }

    // Called on the main thread with the id of a pressed combination.
    std::function<void(quint32)> onPressed;

    // The X11 backend when the session runs on X11, else the null backend.
    static std::unique_ptr<HotKeyBackend> createDefault();
};
