#pragma once

#include "ClipContent.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class Pasteboard;

// Reads the clipboard's content without holding up the UI thread: an owner
// that never answers costs a time-out on the fetcher's own thread, not a
// frozen app. One implementation per display-server road.
class ClipboardFetcher : public QObject {
    Q_OBJECT
public:
    // Decides what a view of the clipboard holds. It may run on another
    // thread than the caller's, so it keeps no state of its own.
    using Read = std::function<std::optional<ClipContent>(const Pasteboard &)>;
    using Done = std::function<void(std::optional<ClipContent>)>;

    // The most bytes one format's transfer may bring: past them the
    // transfer stops and the read gives nothing.
    static constexpr qint64 maxTextBytes = 2'000'000;
    static constexpr qint64 maxDataBytes = 40'000'000;

    using QObject::QObject;

    // Starts one read of the clipboard's current content: `read` runs over
    // a view of it, and `done` receives its result on context's thread by a
    // queued call, never once context is gone. A read whose requests time
    // out or whose owner goes away gives nothing. Reads run one at a time,
    // in the order started.
    virtual void fetch(Read read, QObject *context, Done done) = 0;

    // The fetcher for the running display server; `qtRoad` reads through
    // QClipboard where no connection of our own can be had.
    static std::unique_ptr<ClipboardFetcher> create(const Pasteboard &qtRoad, QObject *parent = nullptr);

    // Hands a result to done on context's thread by a queued call.
    static void deliver(QObject *context, Done done, std::optional<ClipContent> result);
};

// Reads through QClipboard on the UI thread, as Qt's offscreen and Wayland
// platforms only allow; the result still comes back by a queued call.
class QtClipboardFetcher final : public ClipboardFetcher {
    Q_OBJECT
public:
    explicit QtClipboardFetcher(const Pasteboard &pasteboard, QObject *parent = nullptr);
    void fetch(Read read, QObject *context, Done done) override;

private:
    const Pasteboard &pasteboard_;
};
