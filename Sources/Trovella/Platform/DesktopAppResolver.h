#pragma once

#include "RunningApplication.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <mutex>
#include <optional>

// Ties windows and desktop files to applications: the desktop-file id
// stands in for a bundle identifier, the entry's Name for the display name.
// The clipboard monitor, the snip service and the excluded-apps editor all
// go through this one resolver.
class DesktopAppResolver {
public:
    struct Entry {
        QString id;    // desktop-file id, without ".desktop"
        QString name;  // Name, localised where the entry has it
        QString path;  // the .desktop file
        QString startupWMClass;
        QString icon;  // Icon: a theme icon name or a file path
        bool noDisplay = false;  // NoDisplay: runs, but is left out of menus
    };

    // Directories searched for desktop entries, most important first.
    explicit DesktopAppResolver(QStringList applicationDirs = defaultApplicationDirs());

    static DesktopAppResolver &shared();
    static QStringList defaultApplicationDirs();

    // The desktop-file id of a file: below one of `dirs` its path from there
    // with "/" turned into "-" ("wine/Programs/KeePass.desktop" gives
    // "wine-Programs-KeePass"), elsewhere its bare name; without ".desktop".
    static QString desktopFileID(const QString &path, const QStringList &dirs);

    // Reads one desktop file (for instance one the user picked to exclude),
    // its id by desktopFileID over this resolver's directories. Nothing when
    // it is not an application entry or is Hidden.
    std::optional<Entry> entryForFile(const QString &path) const;

    std::optional<Entry> entryForID(const QString &id);

    // The installed applications a menu shows (NoDisplay ones left out), by
    // name; read afresh when the last scan is older than half a minute.
    // Blocks on file reads: call it off the UI thread.
    QVector<Entry> applications();

    // What a window is known by: its application id properties and WM_CLASS
    // on X11, its app id on Wayland.
    struct WindowHints {
        QString appID;             // Wayland app_id
        QString gtkApplicationID;  // _GTK_APPLICATION_ID
        QString kdeDesktopFile;    // _KDE_NET_WM_DESKTOP_FILE
        QString wmInstance;        // WM_CLASS, first string
        QString wmClass;           // WM_CLASS, second string
        qint64 pid = 0;            // _NET_WM_PID, 0 when unset
    };

    // The application of a window: our own id for our own windows, the id
    // properties, WM_CLASS matched to an entry, else the bare WM_CLASS class.
    // An app id names an entry's id, else matches as a window class does,
    // else stands as it is.
    RunningApplication resolve(const WindowHints &hints);

private:
    // The entry a desktop file holds, its id left to the caller.
    static std::optional<Entry> readEntry(const QString &path);
    void scanIfNeeded(bool force);
    std::optional<Entry> matchWindowClass(const QString &instance, const QString &cls);

    QStringList dirs_;
    std::mutex mutex_;
    QVector<Entry> entries_;
    QHash<QString, int> byID_;
    QDateTime scannedAt_;
};
