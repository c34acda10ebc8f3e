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

    // The application whose window is active now, if any and if it is known
    // already; never looked up on the caller's thread. A window not matched
    // yet is looked up on the side and frontmostFound() brings its app.
    virtual std::optional<RunningApplication> frontmost() = 0;

    // Whether the active window changed and its application is not known
    // yet, so an activation may still be on its way.
    virtual bool resolving() const { return false; }

    // The right source for the running platform: X11 follows
    // _NET_ACTIVE_WINDOW, Wayland the activated toplevel where the
    // compositor lists toplevels; elsewhere nothing is known.
    static std::unique_ptr<ActiveApplicationSource> create(QObject *parent = nullptr);

signals:
    // Another application became active.
    void activated(const RunningApplication &app);
    // An application whose window was active only until another one became
    // active, before it could be announced; it is not announced as activated.
    void passedThrough(const RunningApplication &app);
    // Every application being looked up is known now; any activation among
    // them was announced first.
    void resolved();
    // The application of the window active at the latest frontmost() call
    // that could not name it; that window may have been left since.
    void frontmostFound(const RunningApplication &app);
};

// For sessions that cannot tell which application is in front.
class NullActiveApplicationSource final : public ActiveApplicationSource {
    Q_OBJECT
public:
    using ActiveApplicationSource::ActiveApplicationSource;
    std::optional<RunningApplication> frontmost() override { return std::nullopt; }
};
