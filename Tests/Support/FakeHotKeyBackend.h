#pragma once

#include "HotKeyBackend.h"

#include <QList>

#include <map>

// In-memory backend for tests: combinations marked taken are refused, the
// rest are held until released; press() simulates the desktop.
class FakeHotKeyBackend final : public HotKeyBackend {
public:
    void installHandler() override { ++installs; }
    bool registerKey(quint32 id, const Shortcut &shortcut) override;
    void unregisterKey(quint32 id) override { held.erase(id); }
    // Only where the fake desktop tells before a registration (as X11 does).
    bool takenElsewhere(const Shortcut &shortcut) override
    {
        return tellsTaken && takenByOthers.contains(shortcut);
    }
    Reach reach() const override { return reachAnswer; }

    // Delivers a press of the combination, as the desktop would.
    void press(const Shortcut &shortcut);

    QList<Shortcut> takenByOthers;
    bool tellsTaken = false;
    Reach reachAnswer = Reach::everywhere;
    std::map<quint32, Shortcut> held;
    int installs = 0;
    int attempts = 0;
};
