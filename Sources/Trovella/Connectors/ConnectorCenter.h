#pragma once

#include "Connections.h"
#include "Connector.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class Database;
class LibraryStore;

// The app's owner of connector connections and their syncing. Published
// state lives on the main thread; fetches and reads run on the center's own
// thread pool, every keyring and database write on one writer thread in the
// order they were asked for (each followed by a fresh read of the
// connections), and results come back here.
class ConnectorCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<Connection> connections READ connections NOTIFY connectionsChanged)
    Q_PROPERTY(QSet<QString> syncing READ syncing NOTIFY syncingChanged)
    Q_PROPERTY(QHash<QString, QString> switchFailures READ switchFailures NOTIFY switchFailuresChanged)

public:
    using ConnectorLookup = std::function<std::shared_ptr<const Connector>(const QString &typeID)>;
    // Gets the error text of a failed connect, or nothing on success.
    using Completion = std::function<void(const std::optional<QString> &error)>;

    static constexpr int syncInterval = 1800; // seconds

    // Lists the stored connections (none when they cannot be read); starts
    // nothing. db and library must outlive the center.
    ConnectorCenter(Database &db, LibraryStore *library, QObject *parent = nullptr);
    // The same with another reaction to imported items and another set of connectors.
    ConnectorCenter(Database &db, std::function<void()> libraryChanged, ConnectorLookup lookup,
                    QObject *parent = nullptr);
    ~ConnectorCenter() override;

    QList<Connection> connections() const { return connections_; }
    // Ids of the connections whose sync is running.
    QSet<QString> syncing() const { return syncing_; }
    // Why switching a connection on or off could not be stored, by id; the
    // connection keeps its stored state. Cleared by its next switch, edit or removal.
    QHash<QString, QString> switchFailures() const { return switchFailures_; }

    // Syncs every enabled connection now, then every syncInterval seconds. Once.
    void start();
    void syncAll();
    // Starts one sync of the connection unless one is running already.
    void sync(const QString &id);

    // Verifies the form's values and adds the connection (no `existing`) or
    // edits `existing`: secret fields go to the keyring (a blank one keeps the
    // stored value), the others to the database; then a first or fresh sync.
    // `done` runs on the main thread unless the center stops first.
    void connect(std::shared_ptr<const Connector> connector, const QString &name,
                 const QMap<QString, QString> &values, const std::optional<Connection> &existing,
                 Completion done = {});
    // Deletes the connection, its seen keys and its sign-in; its items stay.
    void remove(const Connection &connection);
    void setEnabled(const Connection &connection, bool enabled);

    // Stops the timer, cancels running work and waits for it, the writes
    // asked for included. Part of the app's quit; later calls start nothing.
    void shutdown();

    static QString missingConnectorText();

signals:
    void connectionsChanged();
    void syncingChanged();
    void switchFailuresChanged();

private:
    struct SyncOutcome {
        std::optional<QString> error;
        int imported = 0;
        bool cancelled = false;
    };
    struct Verified {
        QMap<QString, QString> config;
        QMap<QString, QString> signIn;
        std::optional<QString> account;
        std::optional<QList<RemoteItem>> entries; // read by the check
    };
    using Entries = std::optional<QList<RemoteItem>>;

    // A fetch's entries and the keys seen before it, or its outcome when it
    // ended without entries to import.
    struct Fetched {
        std::optional<SyncOutcome> outcome;
        QList<RemoteItem> entries;
        QSet<QString> seen;
    };

    static Fetched fetch(Database &db, const Connection &connection,
                         const std::shared_ptr<const Connector> &connector, const CancelFlag &cancel);
    // The entries a check read, with the keys seen before them.
    static Fetched alreadyRead(Database &db, const Connection &connection, const QList<RemoteItem> &entries,
                               const CancelFlag &cancel);
    // A sync that imports `entries` instead of fetching, when there are some.
    void sync(const QString &id, const Entries &entries);
    static SyncOutcome import(Database &db, const Connection &connection, const Fetched &fetched,
                              const CancelFlag &cancel);
    static SyncOutcome failedSync(const Connection &connection, const std::exception &error,
                                  const CancelFlag &cancel);
    static SyncOutcome cancelledSync();
    static Item item(Database &db, const RemoteItem &entry, const Connection &connection);
    static Verified verify(const Connector &connector, const QMap<QString, QString> &values,
                           const std::optional<Connection> &existing, const CancelFlag &cancel);

    void finishSync(const QString &id, const SyncOutcome &outcome, const QList<Connection> &fresh);
    void finishVerify(const std::shared_ptr<const Connector> &connector, const QString &name,
                      const std::optional<Connection> &existing, const Verified &verified, Completion done);
    void finishConnect(const Connection &connection, const std::optional<QString> &error, Completion done,
                       const QList<Connection> &fresh, const Entries &entries);
    QString nameFor(const Connector &connector, const QString &typed, const std::optional<QString> &account,
                    const QString &id) const;
    bool usesKeyring(const QString &typeID) const;
    // Replaces `connections` with a list the writer thread read.
    void publishConnections(const QList<Connection> &fresh);
    void setSwitchFailure(const QString &id, const std::optional<QString> &text);
    // Runs `work` on the pool unless the center is stopping.
    void runInPool(std::function<void()> work);
    // Queues a write behind the writes asked for before it.
    void runWrite(std::function<void()> work);

    Database &db_;
    std::function<void()> libraryChanged_;
    ConnectorLookup lookup_;
    QList<Connection> connections_;
    QSet<QString> syncing_;
    QHash<QString, QString> switchFailures_;
    QHash<QString, CancelFlag> running_; // one flag per running sync
    QSet<QString> resyncAfter_;          // edited while their sync ran
    QSet<QString> removed_;              // removed during this run
    CancelFlag stopping_;                // cancels verifies at quit
    QTimer *timer_ = nullptr;
    QThreadPool pool_;
    QThreadPool writes_;
};
