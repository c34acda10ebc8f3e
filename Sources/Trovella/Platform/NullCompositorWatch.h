#pragma once

#include "CompositorWatch.h"

// For sessions without X11: never a compositor.
class NullCompositorWatch final : public CompositorWatch {
    Q_OBJECT
public:
    using CompositorWatch::CompositorWatch;
    bool isActive() const override { return false; }
};
