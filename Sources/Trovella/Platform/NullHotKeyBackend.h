#pragma once

#include "HotKeyBackend.h"

// Sessions without a way to claim global keys: every registration is refused,
// so the user is told the shortcut does not work.
class NullHotKeyBackend final : public HotKeyBackend {
public:
    void installHandler() override {}
    bool registerKey(quint32, const Shortcut &) override { return false; }
    void unregisterKey(quint32) override {}
    Reach reach() const override { return Reach::nowhere; }
};
