#pragma once

#include "MatchingActiveApplicationSource.h"


class WaylandSession;

// Follows the activated toplevel the compositor lists for task bars
// (foreign-toplevel) and ties its app id to an application through the
// desktop-app resolver.
class WaylandActiveApplicationSource final : public MatchingActiveApplicationSource {
    Q_OBJECT
public:
    // Nothing unless the app runs on Wayland and the compositor lists its
    // toplevels.
    static std::unique_ptr<WaylandActiveApplicationSource> create(QObject *parent = nullptr);
    // Follows `session`, which must list toplevels and outlive the source.
    WaylandActiveApplicationSource(WaylandSession &session, Resolve resolve = {}, QObject *parent = nullptr);

    std::optional<RunningApplication> frontmost() override;

private:
    void windowChanged(std::optional<quint64> window, const QString &appID);

    // The activated toplevel and its app id as last reported.
    std::optional<quint64> window_;
    QString appID_;
    // Numbers each window and app id matched.
    quint64 key_ = 0;
    quint64 keys_ = 0;
};
