#pragma once

#include "AccentColors.h"

#include <QIcon>
#include <QObject>

#include <functional>

class AppServices;
class QAction;
class QMenu;
class QSystemTrayIcon;

// The app's permanent presence: a tray icon (dimmed while clipboard capture
// is paused) with the capture menu. The menu exists even where the desktop
// shows no tray; the library window's menu bar carries the same commands.
class TrovellaTray : public QObject {
    Q_OBJECT
public:
    explicit TrovellaTray(AppServices &services, QObject *parent = nullptr);
    ~TrovellaTray() override;

    QMenu *menu() const { return menu_; }
    QSystemTrayIcon *icon() const { return icon_; }
    // The entries' titles, in order ("" for a divider).
    QStringList titles() const;
    // "Trovella", or "Trovella, clipboard capture paused".
    QString accessibleLabel() const;
    bool paused() const;

    // The colour of the mark: the same on a light and on a dark panel.
    static QColor markColor(AccentChoice accent);
    // The 18 × 18 mark in `color`, at opacity 0.6 while paused.
    static QIcon mark(bool paused, const QColor &color, qreal devicePixelRatio = 1.0);

    // Opens the settings window; provided by the settings code. While it is
    // unset, "Settings…" does nothing.
    static std::function<void()> settingsOpener;

    // The orange warning sign of an entry whose shortcut the desktop refused.
    static QIcon warningMark();

    // Stores the window openers in the service container, as each showing does.
    void publishOpeners();

private:
    void refresh();

    AppServices &services_;
    QMenu *menu_;
    QSystemTrayIcon *icon_;
    QAction *status_;
    QAction *snip_;
    QAction *quick_;
    QAction *pause_;
};
