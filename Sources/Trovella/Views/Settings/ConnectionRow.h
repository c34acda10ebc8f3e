#pragma once

#include "Connections.h"

#include <QWidget>

#include <functional>

class ConnectorCenter;
class IconButton;
class LibraryButton;
class QAbstractButton;
class QLabel;
class QMenu;
class SettingsSymbol;
class ToneLabel;

// One connection in the Connectors tab: its icon, name and one-line status,
// "Sign In Again…" after a rejected sign-in, the sync switch and the
// actions menu. Updated in place as the center republishes.
class ConnectionRow : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<double()>;

    ConnectionRow(ConnectorCenter &center, const Connection &connection, Clock clock, QWidget *parent = nullptr);

    const Connection &connection() const { return connection_; }
    // Redraws from the connection and the center's syncing set.
    void setConnection(const Connection &connection);
    void refresh();

    std::function<void()> onEdit;
    std::function<void()> onRemove;

    // The status line at `now` (seconds since 1970): "Syncing…", the stored
    // error, or the account, the count and when it last synced.
    static QString status(const Connection &connection, bool syncing, double now);

    QAbstractButton *syncSwitch() const { return switch_; }
    LibraryButton *signInAgainButton() const { return signInAgain_; }
    QMenu *actionsMenu() const { return menu_; }
    QLabel *statusLabel() const;

private:
    bool syncing() const;
    void buildMenu();

    ConnectorCenter &center_;
    Connection connection_;
    Clock clock_;
    SettingsSymbol *symbol_ = nullptr;
    QLabel *name_ = nullptr;
    ToneLabel *status_ = nullptr;
    LibraryButton *signInAgain_ = nullptr;
    QAbstractButton *switch_ = nullptr;
    IconButton *more_ = nullptr;
    QMenu *menu_ = nullptr;
};
