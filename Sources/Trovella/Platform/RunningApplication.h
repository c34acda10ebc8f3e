#pragma once

#include <QGuiApplication>
#include <QString>

#include <optional>

// One desktop application as the capture code sees it: the app that was
// active when something was copied or snipped. The identifier is the
// application's desktop-file id ("org.gnome.TextEditor"); it is absent when
// the window could not be tied to any application.
struct RunningApplication {
    std::optional<QString> bundleID;
    std::optional<QString> localizedName;
    qint64 pid = 0;

    bool operator==(const RunningApplication &) const = default;

    // Our own desktop-file id, absent when the application object has none
    // (as in tests).
    static std::optional<QString> ownBundleID()
    {
        const QString id = QGuiApplication::desktopFileName();
        if (id.isEmpty())
            return std::nullopt;
        return id;
    }
};
