#pragma once

#include "RunningApplication.h"

#include <QObject>

#include <memory>
#include <optional>

// The application in front and the activations of other applications, as
// the clipboard monitor and the snip service need them.
class ActiveApplicationSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The application whose window is active now, if any.
    virtual std::optional<RunningApplication> frontmost() = 0;

    // The right source for the running platform: X11 follows
    // _NET_ACTIVE_WINDOW; elsewhere nothing is known.
    static std::unique_ptr<ActiveApplicationSource> create(QObject *parent = nullptr);

signals:
    // Another application became active.
    void activated(const RunningApplication &app);
};

// For sessions that cannot tell which application is in front.
class NullActiveApplicationSource final : public ActiveApplicationSource {
    Q_OBJECT
public:
    using ActiveApplicationSource::ActiveApplicationSource;
    std::optional<RunningApplication> frontmost() override { return std::nullopt; }
};
