#pragma once

#include "ThreadedClipboardFetcher.h"

struct X11SelectionConnection;

// Reads CLIPBOARD over an X connection of its own, through
// X11SelectionPasteboard, on the fetcher's own thread.
class X11ClipboardFetcher final : public ThreadedClipboardFetcher {
    Q_OBJECT
public:
    // The longest one read may take, whatever its requests.
    static constexpr int readTimeoutMs = 5000;

    // Nothing unless the application runs on X11 and a connection of our
    // own to its display opens with XFixes.
    static std::unique_ptr<X11ClipboardFetcher> create(QObject *parent = nullptr);
    ~X11ClipboardFetcher() override;

private:
    X11ClipboardFetcher(std::unique_ptr<X11SelectionConnection> x, QObject *parent);
    std::optional<ClipContent> readOnThread(const Read &read) override;

    std::unique_ptr<X11SelectionConnection> x_;
};
