/*
 * Runs the syncs and edits of the stored connections without blocking the thread that owns the
 * center. Downloads go to a pool of up to four threads, writes to a pool of one. Jobs post their
 * results back with queued calls, and the bookkeeping (connections_, running_, removed_,
 * resyncAfter_) is touched only on the owning thread, so it needs no lock. Connecting goes through
 * verify, finishVerify, a write and finishConnect; a sync goes through fetch or alreadyRead,
 * import and finishSync.
 */
#include "ConnectorCenter.h"

#include "ConnectorRegistry.h"
#include "ConnectorSecrets.h"
#include "Database.h"
#include "Hashing.h"
#include "LibraryStore.h"
#include "Log.h"
#include "Timestamp.h"

#include <QDateTime>
#include <QPointer>

namespace {

CancelFlag newFlag()
{
    return std::make_shared<std::atomic<bool>>(false);
}

// Read on the writer thread after each write: the database's lock may be
// held for a long import there, and the UI thread must not wait for it.
QList<Connection> readConnections(Database &db)
{
    try {
        return db.connections();
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

ConnectorCenter::ConnectorCenter(Database &db, LibraryStore *library, QObject *parent)
    : ConnectorCenter(
          db,
          [library = QPointer<LibraryStore>(library)] {
              if (library)
                  library->reload();
          },
          &ConnectorRegistry::connector, parent)
{
}

ConnectorCenter::ConnectorCenter(Database &db, std::function<void()> libraryChanged, ConnectorLookup lookup,
                                 QObject *parent)
    : QObject(parent), db_(db), libraryChanged_(std::move(libraryChanged)), lookup_(std::move(lookup)),
      stopping_(newFlag())
{
    pool_.setMaxThreadCount(4);
    // One thread: writes run one at a time, in the order they were asked for.
    writes_.setMaxThreadCount(1);
    try {
        connections_ = db_.connections();
    } catch (const std::exception &) {
    }
}

// Jobs capture this and the database as raw pointers, so both pools must be empty before the
// members are destroyed.
ConnectorCenter::~ConnectorCenter()
{
    shutdown();
}

QString ConnectorCenter::missingConnectorText()
{
    return QStringLiteral("This version of Trovella does not include this connector.");
}

// May run twice, for instance at quit and again from the destructor: the second call finds both
// pools idle. stopping_ is not reset, so start, sync and connect do nothing afterwards.
void ConnectorCenter::shutdown()
{
    stopping_->store(true);
    if (timer_)
        timer_->stop();
    for (const auto &flag : std::as_const(running_))
        flag->store(true);
    // Fetches first: they may still queue their (cancelled) imports.
    pool_.waitForDone();
    // Writes queued before the stop still run, so a save already asked for is carried out.
    writes_.waitForDone();
}

void ConnectorCenter::runInPool(std::function<void()> work)
{
    if (!stopping_->load())
        pool_.start(std::move(work));
}

// Also called from pool threads when a fetch ends, which works because stopping_ is atomic and
// QThreadPool::start is thread-safe. Work that arrives after the stop is dropped without a
// callback.
void ConnectorCenter::runWrite(std::function<void()> work)
{
    if (!stopping_->load())
        writes_.start(std::move(work));
}

void ConnectorCenter::start()
{
    if (timer_ || stopping_->load())
        return;
    syncAll();
    timer_ = new QTimer(this);
    timer_->setInterval(syncInterval * 1000);
    timer_->setTimerType(Qt::VeryCoarseTimer);
    QObject::connect(timer_, &QTimer::timeout, this, &ConnectorCenter::syncAll);
    timer_->start();
}

void ConnectorCenter::syncAll()
{
    for (const Connection &connection : std::as_const(connections_)) {
        if (connection.enabled)
            sync(connection.id);
    }
}

void ConnectorCenter::sync(const QString &id)
{
    sync(id, std::nullopt);
}

// Starts at most one sync per connection; a call for a running, removed or unknown id is ignored.
// The enabled switch is not checked here, so a disabled connection can still be synced by id;
// syncAll skips those itself. When entries are given, nothing is downloaded.
void ConnectorCenter::sync(const QString &id, const Entries &entries)
{
    if (stopping_->load() || running_.contains(id) || removed_.contains(id))
        return;
    const auto it = std::find_if(connections_.cbegin(), connections_.cend(),
                                 [&](const Connection &connection) { return connection.id == id; });
    if (it == connections_.cend())
        return;
    // A copy, because connections_ may be replaced while the worker runs. A later edit does not
    // reach this sync, which is why finishConnect asks for another.
    const Connection connection = *it;
    const auto connector = lookup_(connection.typeID);
    const CancelFlag cancel = newFlag();
    running_.insert(id, cancel);
    syncing_.insert(id);
    emit syncingChanged();

    Database *db = &db_;
    runInPool([this, db, connection, connector, cancel, entries] {
        Fetched fetched = entries ? alreadyRead(*db, connection, *entries, cancel)
                                  : fetch(*db, connection, connector, cancel);
        // The import joins the other writes, after those called before it.
        runWrite([this, db, connection, cancel, fetched = std::move(fetched)] {
            // An outcome set by the fetch step means it failed or was cancelled, so nothing is
            // imported. A cancelled sync leaves the stored sync result as it was, but finishSync
            // is still posted to clear running_.
            const SyncOutcome outcome = fetched.outcome ? *fetched.outcome : import(*db, connection, fetched, cancel);
            if (!outcome.cancelled) {
                try {
                    db->setSyncResult(connection.id, Timestamp::now(), outcome.error);
                } catch (const std::exception &) {
                }
            }
            QMetaObject::invokeMethod(
                this,
                [this, id = connection.id, outcome, fresh = readConnections(*db)] { finishSync(id, outcome, fresh); },
                Qt::QueuedConnection);
        });
    });
}

ConnectorCenter::SyncOutcome ConnectorCenter::failedSync(const Connection &connection, const std::exception &error,
                                                         const CancelFlag &cancel)
{
    // A removed connection's import fails on its missing row: not an error.
    if (cancel->load())
        return cancelledSync();
    const QString text = QString::fromUtf8(error.what());
    trovellaLog(QStringLiteral("Trovella: syncing ") + connection.name + QStringLiteral(" failed: ") + text);
    return {text};
}

ConnectorCenter::SyncOutcome ConnectorCenter::cancelledSync()
{
    SyncOutcome cancelled;
    cancelled.cancelled = true;
    return cancelled;
}

// Reports failure through outcome instead of throwing, since an exception leaving a pool thread
// would end the program. A null connector, from a type the lookup does not know, becomes an
// ordinary sync error.
ConnectorCenter::Fetched ConnectorCenter::fetch(Database &db, const Connection &connection,
                                                const std::shared_ptr<const Connector> &connector,
                                                const CancelFlag &cancel)
{
    Fetched fetched;
    if (!connector) {
        fetched.outcome = SyncOutcome{missingConnectorText()};
        return fetched;
    }
    try {
        // Connectors without secret fields never reach the keyring.
        const QMap<QString, QString> signIn =
            connector->hasSecretFields() ? ConnectorSecrets::load(connection.id) : QMap<QString, QString>();
        fetched.seen = db.seenKeys(connection.id);
        ConnectorContext context = ConnectorContext::make(connection.config, signIn, fetched.seen);
        context.cancel = cancel;
        fetched.entries = connector->fetch(context);
        if (cancel->load())
            fetched.outcome = cancelledSync();
    } catch (const ConnectorCancelled &) {
        fetched.outcome = cancelledSync();
    } catch (const std::exception &error) {
        fetched.outcome = failedSync(connection, error, cancel);
    }
    return fetched;
}

// The seen keys are still needed: after an edit, the entries read by verify may include ones
// imported earlier. With 30 entries read and 28 of them seen, import builds a batch of 2.
ConnectorCenter::Fetched ConnectorCenter::alreadyRead(Database &db, const Connection &connection,
                                                      const QList<RemoteItem> &entries, const CancelFlag &cancel)
{
    Fetched fetched;
    try {
        fetched.seen = db.seenKeys(connection.id);
        fetched.entries = entries;
    } catch (const std::exception &error) {
        fetched.outcome = failedSync(connection, error, cancel);
    }
    return fetched;
}

// Filters against keys read before the download. Another sync of the same connection cannot make
// them stale meanwhile, since running_ admits one at a time.
ConnectorCenter::SyncOutcome ConnectorCenter::import(Database &db, const Connection &connection,
                                                     const Fetched &fetched, const CancelFlag &cancel)
{
    // Removed while it fetched or waited for the writes before it.
    if (cancel->load())
        return cancelledSync();
    try {
        QList<ImportEntry> batch;
        for (const RemoteItem &entry : fetched.entries) {
            if (!fetched.seen.contains(entry.key))
                batch.append({entry.key, item(db, entry, connection)});
        }
        // Building a large batch takes a while; a removal meanwhile imports nothing.
        if (cancel->load())
            return cancelledSync();
        // If a removal sets the flag after the check above, this import completes and the delete,
        // queued on the same single thread, runs after it.
        return {std::nullopt, db.importItems(batch, connection.id)};
    } catch (const std::exception &error) {
        return failedSync(connection, error, cancel);
    }
}

// An entry without a date gets the current time, and a missing or blank title is made from the
// address or text. sourceApp is the connection's name when the sync began, so a rename meanwhile
// does not reach this batch.
Item ConnectorCenter::item(Database &db, const RemoteItem &entry, const Connection &connection)
{
    const bool isLink = entry.content.kind == RemoteItem::Content::link;
    const QString &text = entry.content.value;
    Item item;
    item.id = db.newItemID();
    item.kind = isLink ? ItemKind::link : ItemKind::text;
    item.method = CaptureMethod::connector;
    item.createdAt = entry.date.value_or(Timestamp::now());
    const QString title = entry.title.value_or(QString()).trimmed();
    item.title = !title.isEmpty() ? title : isLink ? LibraryStore::linkTitle(text) : LibraryStore::textTitle(text);
    item.text = text;
    item.sourceApp = connection.name;
    // The rule captured links and texts follow, so both make one item.
    item.hash = Hashing::sha256((isLink ? QStringLiteral("link:") : QStringLiteral("text:")) + text);
    item.ocrDone = true;
    return item;
}

// The order matters: running_ is cleared before the repeat because sync ignores a running id, and
// fresh is published first so that the repeat copies the edited connection.
void ConnectorCenter::finishSync(const QString &id, const SyncOutcome &outcome, const QList<Connection> &fresh)
{
    if (outcome.imported > 0 && libraryChanged_)
        libraryChanged_();
    running_.remove(id);
    syncing_.remove(id);
    emit syncingChanged();
    publishConnections(fresh);
    if (resyncAfter_.remove(id))
        sync(id);
}

void ConnectorCenter::publishConnections(const QList<Connection> &fresh)
{
    if (fresh == connections_)
        return;
    connections_ = fresh;
    emit connectionsChanged();
}

bool ConnectorCenter::usesKeyring(const QString &typeID) const
{
    // A connection of an unknown connector may still have a sign-in to clear.
    const auto connector = lookup_(typeID);
    return !connector || connector->hasSecretFields();
}

// Builds the settings from the form and checks them with the connector, storing nothing. An edit
// starts from the stored sign-in, so a secret field left blank keeps its old value: with "abc"
// stored, a blank field verifies with "abc", while typing "xyz" replaces it. Plain fields are
// taken from the form even when blank.
ConnectorCenter::Verified ConnectorCenter::verify(const Connector &connector, const QMap<QString, QString> &values,
                                                  const std::optional<Connection> &existing,
                                                  const CancelFlag &cancel)
{
    Verified verified;
    const bool secrets = connector.hasSecretFields();
    if (existing && secrets)
        verified.signIn = ConnectorSecrets::load(existing->id);
    for (const ConnectorField &field : connector.fields()) {
        const QString value = values.value(field.key).trimmed();
        if (!field.isSecret)
            verified.config.insert(field.key, value);
        else if (!value.isEmpty())
            verified.signIn.insert(field.key, value);
    }
    ConnectorContext context = ConnectorContext::make(verified.config, verified.signIn);
    context.cancel = cancel;
    Connector::Verified checked = connector.verifyAndRead(context);
    verified.account = std::move(checked.account);
    verified.entries = std::move(checked.entries);
    // An empty label counts as none; otherwise nameFor could build a name ending in "()".
    if (verified.account && verified.account->isEmpty())
        verified.account.reset();
    return verified;
}

// Verifies on a pool thread, then continues in finishVerify on the owning thread. done may be
// null, and it is not called when the center is stopping or the check was cancelled.
void ConnectorCenter::connect(std::shared_ptr<const Connector> connector, const QString &name,
                              const QMap<QString, QString> &values, const std::optional<Connection> &existing,
                              Completion done)
{
    if (stopping_->load())
        return;
    if (!connector) {
        if (done)
            QMetaObject::invokeMethod(
                this, [done] { done(missingConnectorText()); }, Qt::QueuedConnection);
        return;
    }
    // The check shares the center's own flag, so shutdown cancels it. Removing a connection does
    // not, as the check has no entry in running_; finishVerify catches that case.
    const CancelFlag cancel = stopping_;
    runInPool([this, connector, name, values, existing, done, cancel] {
        std::optional<Verified> verified;
        std::optional<QString> error;
        try {
            verified = verify(*connector, values, existing, cancel);
        } catch (const ConnectorCancelled &) {
            return;
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, connector, name, existing, verified, error, done] {
                if (error) {
                    if (done)
                        done(error);
                    return;
                }
                finishVerify(connector, name, existing, *verified, done);
            },
            Qt::QueuedConnection);
    });
}

// A typed name wins even when another connection has it. A default name already taken gets the
// account appended: base "Bookmarks" with account "work" becomes "Bookmarks (work)". Without an
// account the base stays as it is. The connection's own id is skipped, so an edit does not clash
// with its former name.
QString ConnectorCenter::nameFor(const Connector &connector, const QString &typed,
                                 const std::optional<QString> &account, const QString &id) const
{
    const QString trimmed = typed.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    const QString base = connector.defaultName(account);
    const bool taken = std::any_of(connections_.cbegin(), connections_.cend(), [&](const Connection &other) {
        return other.id != id && other.name == base;
    });
    return account && taken ? base + QStringLiteral(" (") + *account + QStringLiteral(")") : base;
}

// Runs once the connector has accepted the settings. An edit keeps its id, type, enabled switch
// and creation time; a new connection gets a fresh id and starts enabled. Name, config and account
// are replaced in both cases.
void ConnectorCenter::finishVerify(const std::shared_ptr<const Connector> &connector, const QString &name,
                                   const std::optional<Connection> &existing, const Verified &verified,
                                   Completion done)
{
    // Removed while its edit was being verified: nothing brings it back.
    if (existing && removed_.contains(existing->id)) {
        if (done)
            done(std::nullopt);
        return;
    }
    Connection connection;
    if (existing) {
        connection = *existing;
    } else {
        connection.id = QStringLiteral("c") + Item::newID();
        connection.typeID = connector->id();
        connection.enabled = true;
        connection.createdAt = Timestamp::now();
    }
    connection.name = nameFor(*connector, name, verified.account, connection.id);
    connection.config = verified.config;
    connection.account = verified.account;

    const bool secrets = connector->hasSecretFields();
    const bool isNew = !existing;
    Database *db = &db_;
    runWrite([this, db, connection, signIn = verified.signIn, secrets, isNew, done, entries = verified.entries] {
        std::optional<QString> error;
        // The sign-in goes first: if saving it throws, no row is written. If the row fails, the
        // inner catch rethrows after its cleanup, so the outer one can report the error.
        try {
            if (secrets)
                ConnectorSecrets::save(signIn, connection.id);
            try {
                db->saveConnection(connection);
            } catch (...) {
                // A new connection leaves nothing behind.
                if (isNew && secrets)
                    ConnectorSecrets::remove(connection.id);
                throw;
            }
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, connection, error, done, entries, fresh = readConnections(*db)] {
                finishConnect(connection, error, done, fresh, entries);
            },
            Qt::QueuedConnection);
    });
}

// Publishes before syncing, because sync looks the id up in connections_ and would ignore a new
// connection missing there. While a sync is running, the entries read by verify are dropped and
// the repeat fetches again. done comes last and so sees the updated list.
void ConnectorCenter::finishConnect(const Connection &connection, const std::optional<QString> &error,
                                    Completion done, const QList<Connection> &fresh, const Entries &entries)
{
    if (!error) {
        publishConnections(fresh);
        setSwitchFailure(connection.id, std::nullopt);
        if (connection.enabled) {
            // An edit during a sync is synced again once that sync ends.
            if (running_.contains(connection.id))
                resyncAfter_.insert(connection.id);
            else
                sync(connection.id, entries);
        }
    }
    if (done)
        done(error);
}

// removed_ is filled at once, before the delete has run, so that sync, setEnabled and finishVerify
// ignore the connection from now on. Ids stay in it, which is harmless because a new connection
// gets a new id.
void ConnectorCenter::remove(const Connection &connection)
{
    if (const CancelFlag flag = running_.value(connection.id))
        flag->store(true);
    resyncAfter_.remove(connection.id);
    removed_.insert(connection.id);
    setSwitchFailure(connection.id, std::nullopt);
    const bool secrets = usesKeyring(connection.typeID);
    Database *db = &db_;
    // Queued behind earlier writes, so a save asked for before the removal cannot bring the row
    // back. The sign-in is cleared even when deleting the row fails.
    runWrite([this, db, id = connection.id, secrets] {
        try {
            db->deleteConnection(id);
        } catch (const std::exception &) {
        }
        if (secrets)
            ConnectorSecrets::remove(id);
        QMetaObject::invokeMethod(
            this, [this, fresh = readConnections(*db)] { publishConnections(fresh); }, Qt::QueuedConnection);
    });
}

// Saves the switch first and syncs only once the fresh list is published. Switching off does not
// cancel a running sync; it keeps the connection out of later syncAll rounds.
void ConnectorCenter::setEnabled(const Connection &connection, bool enabled)
{
    Connection changed = connection;
    changed.enabled = enabled;
    // A connection already removed stays removed.
    if (removed_.contains(connection.id))
        return;
    setSwitchFailure(connection.id, std::nullopt);
    Database *db = &db_;
    runWrite([this, db, changed] {
        std::optional<QString> error;
        try {
            db->saveConnection(changed);
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, id = changed.id, enabled = changed.enabled, error, fresh = readConnections(*db)] {
                publishConnections(fresh);
                if (error) {
                    // The list still holds the stored state; the failure says why.
                    setSwitchFailure(id, QStringLiteral("Trovella could not switch syncing ")
                                             + (enabled ? QStringLiteral("on") : QStringLiteral("off"))
                                             + QStringLiteral(". ") + *error);
                    return;
                }
                if (enabled)
                    sync(id);
            },
            Qt::QueuedConnection);
    });
}

// No text clears the failure, and the signal is sent only on a change. contains is needed beside
// value, which returns an empty string for a missing id and would make an empty text look already
// set.
void ConnectorCenter::setSwitchFailure(const QString &id, const std::optional<QString> &text)
{
    if (text ? switchFailures_.value(id) == *text && switchFailures_.contains(id) : !switchFailures_.contains(id))
        return;
    if (text)
        switchFailures_.insert(id, *text);
    else
        switchFailures_.remove(id);
    emit switchFailuresChanged();
}
