#pragma once

#include "ClipboardFetcher.h"

#include <QThread>

#include <atomic>

// A fetcher whose reads run one at a time, in order, on a thread of its own
// ("trovella.clipboard"): an owner that never answers costs that thread a
// time-out, not the UI thread. Subclasses give the view a read runs over.
class ThreadedClipboardFetcher : public ClipboardFetcher {
    Q_OBJECT
public:
    ~ThreadedClipboardFetcher() override;

    void fetch(Read read, QObject *context, Done done) final;

protected:
    // Stops at the application's aboutToQuit, or at destruction at the latest.
    explicit ThreadedClipboardFetcher(QObject *parent);

    // Runs read over a view of the clipboard, on the fetcher's thread;
    // nothing when the view failed (what it found is partial or stale).
    virtual std::optional<ClipContent> readOnThread(const Read &read) = 0;

    // Ends a read under way and joins the thread; later reads never run.
    // A subclass calls it before its view's resources go.
    void stop();
    bool stopping() const { return stop_; }
    // Readable once the fetcher stops, so a wait under way ends at once;
    // below 0 when no descriptor could be made.
    int wakeFd() const { return wakeFd_; }

    // What stopping() reads, for views that check it themselves.
    const std::atomic_bool &stopFlag() const { return stop_; }

private:
    int wakeFd_;
    std::atomic_bool stop_{false};
    QThread thread_;
    // Lives on thread_; the reads are queued to it in order.
    QObject *worker_;
};
