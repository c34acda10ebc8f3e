#pragma once

#include "ActiveApplicationSource.h"

#include <optional>
#include <utility>

// Driven by tests.
class FakeActiveApplicationSource final : public ActiveApplicationSource {
    Q_OBJECT
public:
    using ActiveApplicationSource::ActiveApplicationSource;
    std::optional<RunningApplication> frontmost() override { return front_; }
    void setFrontmost(std::optional<RunningApplication> app) { front_ = std::move(app); }
    // Makes the app frontmost and announces it.
    void activate(const RunningApplication &app)
    {
        front_ = app;
        emit activated(app);
    }

private:
    std::optional<RunningApplication> front_;
};
