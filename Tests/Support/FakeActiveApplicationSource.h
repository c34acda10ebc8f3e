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
    bool resolving() const override { return resolving_; }
    void setFrontmost(std::optional<RunningApplication> app) { front_ = std::move(app); }
    // Makes the app frontmost and announces it.
    void activate(const RunningApplication &app)
    {
        front_ = app;
        emit activated(app);
    }
    // The active window changed; its application is looked up until
    // finishResolving.
    void startResolving() { resolving_ = true; }
    // Ends the look-up: announces `app` when it is another application.
    void finishResolving(const std::optional<RunningApplication> &app)
    {
        resolving_ = false;
        if (app)
            activate(*app);
        emit resolved();
    }

    // Ends the look-up a frontmost() call could not wait for: `app` was in
    // front then.
    void findFrontmost(const RunningApplication &app)
    {
        resolving_ = false;
        front_ = app;
        emit frontmostFound(app);
        emit resolved();
    }

private:
    std::optional<RunningApplication> front_;
    bool resolving_ = false;
};
