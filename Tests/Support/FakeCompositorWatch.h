/*
 * Reports an inactive compositor until setActive is called, which stores the state before emitting
 * it, even if unchanged.
 */
#pragma once

#include "CompositorWatch.h"

// A compositor the test starts and stops.
class FakeCompositorWatch final : public CompositorWatch {
    Q_OBJECT
public:
    using CompositorWatch::CompositorWatch;
    bool isActive() const override { return active_; }
    void setActive(bool active)
    {
        active_ = active;
        emit activeChanged(active);
    }

private:
    bool active_ = false;
};
