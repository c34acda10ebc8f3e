#pragma once

#include "ThreadedClipboardFetcher.h"

class WaylandSession;

// Reads the Wayland clipboard through data-control, through
// DataControlPasteboard, on the fetcher's own thread.
class DataControlClipboardFetcher final : public ThreadedClipboardFetcher {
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

private:
    std::optional<ClipContent> readOnThread(const Read &read) override;

    WaylandSession &session_;
};
