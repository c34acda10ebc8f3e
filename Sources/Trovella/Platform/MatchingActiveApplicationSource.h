#pragma once

#include "ActiveApplicationSource.h"
#include "DesktopAppResolver.h"

#include <QThreadPool>

#include <functional>
#include <optional>

// The part every real active-application source shares: ties the active
// window to its application through the desktop-app resolver on a thread
// of its own, and announces the applications in the order their windows
// became active. A subclass reports the window active now.
class MatchingActiveApplicationSource : public ActiveApplicationSource {
    Q_OBJECT
public:
    // Ties a window's hints to its application; the desktop-app resolver's
    // when none is given.
    using Resolve = std::function<RunningApplication(const DesktopAppResolver::WindowHints &)>;

    bool resolving() const override { return pending_ > 0; }

protected:
    // `noWindow` is what it means when no window is active: nothing known,
    // or an application we cannot name.
    MatchingActiveApplicationSource(Resolve resolve, std::optional<RunningApplication> noWindow, QObject *parent);

    // Matches `window` (none: no window is active) to its application;
    // announces it, or only records it as the current one (at start and for
    // frontmost()). A match that arrives after the active window changed
    // again is only reported as passed through.
    void matchActive(std::optional<quint64> window, const DesktopAppResolver::WindowHints &hints, bool announceIt);

    // frontmost() for `window`, the one active now; `hints` is asked only
    // when the window still has to be matched.
    std::optional<RunningApplication> frontmostFor(std::optional<quint64> window,
                                                   const std::function<DesktopAppResolver::WindowHints()> &hints);

private:
    void announce(const std::optional<RunningApplication> &app);

    Resolve resolve_;
    std::optional<RunningApplication> noWindow_;
    std::optional<RunningApplication> last_;
    // The window last_ was matched for; none when no window was active.
    std::optional<quint64> lastWindow_;
    // The window of the newest match while it runs.
    std::optional<quint64> inFlight_;
    // Numbers the matches asked for; only the newest one is used.
    quint64 requested_ = 0;
    // Matches started and not yet back on this thread.
    int pending_ = 0;
    // The match the latest frontmost() call could not wait for.
    quint64 asked_ = 0;
    // Resolving may read every desktop entry: one thread, so activations
    // are announced in the order they happened.
    QThreadPool resolving_;
};
