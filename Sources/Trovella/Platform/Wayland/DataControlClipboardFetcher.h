#pragma once

#include "ClipboardFetcher.h"

#include <QThread>

#include <atomic>

class WaylandSession;

// Reads the Wayland clipboard on a thread of its own ("trovella.clipboard")
// through data-control, through DataControlPasteboard: an owner that never
// answers costs that thread a time-out, not the UI thread. Results come back
// to the UI thread by queued calls.
class DataControlClipboardFetcher final : public ClipboardFetcher {
    Q_OBJECT
public:
    // The longest one transfer and one whole read may take.
    static constexpr int requestTimeoutMs = 1000;
    static constexpr int readTimeoutMs = 5000;

    // Nothing unless the app runs on Wayland and the compositor offers
    // data-control.
    static std::unique_ptr<DataControlClipboardFetcher> create(QObject *parent = nullptr);
    // Reads through `session`, which must offer data-control and outlive
    // the fetcher.
    explicit DataControlClipboardFetcher(WaylandSession &session, QObject *parent = nullptr);
    // Ends a read that is under way and joins the thread.
    ~DataControlClipboardFetcher() override;

    void fetch(Read read, QObject *context, Done done) override;

private:
    WaylandSession &session_;
    // Readable once the fetcher is going away: a transfer waiting ends.
    int cancelFd_;
    std::atomic_bool stop_{false};
    QThread thread_;
    // Lives on thread_; the reads are queued to it in order.
    QObject *worker_;
};
