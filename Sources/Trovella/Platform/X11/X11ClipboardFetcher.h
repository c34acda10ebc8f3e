#pragma once

#include "ClipboardFetcher.h"

#include <QThread>

#include <atomic>

struct X11SelectionConnection;

// Reads CLIPBOARD on a thread of its own ("trovella.clipboard") over an X
// connection of its own, through X11SelectionPasteboard: an owner that never
// answers costs that thread a time-out, not the UI thread. Results come
// back to the UI thread by queued calls.
class X11ClipboardFetcher final : public ClipboardFetcher {
    Q_OBJECT
public:
    // The longest one read may take, whatever its requests.
    static constexpr int readTimeoutMs = 5000;

    // Nothing unless the application runs on X11 and a connection of our
    // own to its display opens with XFixes.
    static std::unique_ptr<X11ClipboardFetcher> create(QObject *parent = nullptr);
    // Stops at the application's aboutToQuit, or here at the latest.
    ~X11ClipboardFetcher() override;

    void fetch(Read read, QObject *context, Done done) override;

private:
    X11ClipboardFetcher(std::unique_ptr<X11SelectionConnection> x, int wakeFd, QObject *parent);
    // Ends a read under way and joins the thread; later reads never run.
    void stop();

    std::unique_ptr<X11SelectionConnection> x_;
    int wakeFd_;
    std::atomic_bool stop_{false};
    QThread thread_;
    // Lives on thread_; the reads are queued to it in order.
    QObject *worker_;
};
