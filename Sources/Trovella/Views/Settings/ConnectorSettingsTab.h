#pragma once

#include "ConnectSheet.h"
#include "Connections.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ConnectionRow;
class ConnectorCenter;
class LibraryButton;

class SettingsCard;
class Workspace;

// The Connectors page of the settings window: the connections with their
// statuses and actions, the connectors to add, and the connect sheet and
// removal confirmation over the window. Keeps no data of its own: it
// redraws from the center and changes connections only through it.
class ConnectorSettingsTab : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<double()>;

    // `clock` gives the current time for the status lines (seconds since
    // 1970); by default the system's.
    explicit ConnectorSettingsTab(ConnectorCenter &center, Workspace &workspace, Clock clock = {},
                                  QWidget *parent = nullptr);
    ~ConnectorSettingsTab() override;

    // Opens the connect sheet for a draft; absent closes it.
    void setDraft(std::optional<ConnectionDraft> draft);
    const std::optional<ConnectionDraft> &draft() const { return draft_; }
    ConnectSheet *sheet() const { return sheet_; }

    // Opens the removal confirmation; absent closes it.
    void setRemoving(std::optional<Connection> connection);
    const std::optional<Connection> &removing() const { return removing_; }
    QMessageBox *confirmation() const { return confirmation_; }

    // The row of a connection, or null.
    ConnectionRow *row(const QString &connectionID) const;
    LibraryButton *syncAllButton() const { return syncAll_; }
    LibraryButton *addButton(const QString &connectorID) const;

    // The draft TROVELLA_SNAPSHOT_SHEET asks for, if it names a connector.
    static std::optional<ConnectionDraft> snapshotDraft();
    // The draft for a connector id; nothing when no connector has it.
    static std::optional<ConnectionDraft> snapshotDraft(const QString &connectorID);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reloadRows();
    void edit(const Connection &connection);
    void presentSheet();

    ConnectorCenter &center_;
    Workspace &workspace_;
    Clock clock_;
    std::optional<ConnectionDraft> draft_;
    std::optional<Connection> removing_;
    QPointer<ConnectSheet> sheet_;
    QPointer<QMessageBox> confirmation_;
    bool shown_ = false;

    LibraryButton *syncAll_ = nullptr;
    SettingsCard *list_ = nullptr;
    QList<ConnectionRow *> rowList_;
    QWidget *emptyRow_ = nullptr;
    QHash<QString, LibraryButton *> addButtons_;
};
