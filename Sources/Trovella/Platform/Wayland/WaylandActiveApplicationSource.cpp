#include "WaylandActiveApplicationSource.h"

#include "WaylandSession.h"


namespace {
DesktopAppResolver::WindowHints hintsFor(const QString &appID)
{
    DesktopAppResolver::WindowHints hints;
    hints.appID = appID;
    return hints;
}
} // namespace

std::unique_ptr<WaylandActiveApplicationSource> WaylandActiveApplicationSource::create(QObject *parent)
{
    WaylandSession *session = WaylandSession::shared();
    if (!session || !session->hasToplevels())
        return nullptr;
    return std::make_unique<WaylandActiveApplicationSource>(*session, Resolve(), parent);
}

WaylandActiveApplicationSource::WaylandActiveApplicationSource(WaylandSession &session, Resolve resolve,
                                                               QObject *parent)
    // No activated toplevel: the focus is on nothing a user copies from.
    : MatchingActiveApplicationSource(std::move(resolve), std::nullopt, parent)
{
    connect(&session, &WaylandSession::windowActivated, this,
            [this](quint64 window, const QString &appID) { windowChanged(window, appID); });
    connect(&session, &WaylandSession::noWindowActive, this, [this] { windowChanged(std::nullopt, {}); });
    if (const auto w = session.activeWindow()) {
        window_ = w->number;
        appID_ = w->appID;
        key_ = ++keys_;
    }
    // The first match reads every desktop entry: off the UI thread as well.
    matchActive(window_ ? std::optional<quint64>(key_) : std::nullopt, hintsFor(appID_), false);
}

void WaylandActiveApplicationSource::windowChanged(std::optional<quint64> window, const QString &appID)
{
    if (window == window_ && appID == appID_)
        return;
    window_ = window;
    appID_ = appID;
    // A window whose app id changed is matched again, as a new window.
    if (window)
        key_ = ++keys_;
    matchActive(window ? std::optional<quint64>(key_) : std::nullopt, hintsFor(appID), true);
}

std::optional<RunningApplication> WaylandActiveApplicationSource::frontmost()
{
    return frontmostFor(window_ ? std::optional<quint64>(key_) : std::nullopt, [this] { return hintsFor(appID_); });
}
