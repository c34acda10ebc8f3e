/*
 * Stores connector accounts and imports their items through Database. A connection's config map is
 * kept as JSON text in one column, converted by the two helpers on the way in and out.
 * importItems() records each remote key in connection_seen, which is what stops a later batch from
 * adding the same entry again; seenKeys() reads those keys back.
 */
#include "Connections.h"

#include "Database.h"
#include "DatabaseStatement.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

// Covers the same fields as the defaulted equality, so equal connections hash alike; a field added
// to the struct belongs here too. The map is walked in key order, which makes the result
// independent of insertion order.
size_t qHash(const Connection &connection, size_t seed) noexcept
{
    seed = qHashMulti(seed, connection.id, connection.typeID, connection.name);
    for (auto it = connection.config.cbegin(); it != connection.config.cend(); ++it)
        seed = qHashMulti(seed, it.key(), it.value());
    // Hashing has_value() beside the value tells an absent account from an empty one, and no sync
    // from a sync at 0.0.
    return qHashMulti(seed, connection.enabled, connection.account.has_value(),
                      connection.account.value_or(QString()), connection.createdAt,
                      connection.lastSync.has_value(), connection.lastSync.value_or(0.0),
                      connection.lastError.has_value(), connection.lastError.value_or(QString()),
                      connection.imported);
}

namespace {

// A JSON object of strings; anything else reads as an empty map.
QMap<QString, QString> decodeConfig(const QString &text)
{
    QMap<QString, QString> config;
    // With exceptions switched off, malformed text gives a discarded value, which fails the object
    // test below.
    const nlohmann::json json = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!json.is_object())
        return config;
    for (auto it = json.begin(); it != json.end(); ++it) {
        // One value that isn't a string voids the whole map: {"a":"x","b":1} reads as empty, not
        // as just a.
        if (!it.value().is_string())
            return {};
        config.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    }
    return config;
}

QString encodeConfig(const QMap<QString, QString> &config)
{
    // Starting from an explicit object makes an empty map "{}"; a default json value would be
    // written as "null".
    nlohmann::json json = nlohmann::json::object();
    for (auto it = config.cbegin(); it != config.cend(); ++it)
        json[it.key().toStdString()] = it.value().toStdString();
    try {
        return QString::fromStdString(json.dump());
    } catch (const nlohmann::json::exception &error) {
        throw DBError(QString::fromUtf8(error.what()));
    }
}

} // namespace

QList<Connection> Database::connections()
{
    std::lock_guard guard(lock);
    Statement statement(*this,
                        QStringLiteral("SELECT id,type,name,config,enabled,account,created_at,last_sync,last_error,imported\n"
                                       "FROM connections ORDER BY created_at"),
                        {});
    QList<Connection> result;
    while (statement.step()) {
        Connection c;
        c.id = statement.text(0);
        c.typeID = statement.text(1);
        c.name = statement.text(2);
        c.config = decodeConfig(statement.text(3));
        c.enabled = statement.flag(4);
        c.account = statement.optionalText(5);
        c.createdAt = statement.real(6);
        c.lastSync = statement.optionalDouble(7);
        c.lastError = statement.optionalText(8);
        c.imported = statement.int64(9);
        result.append(c);
    }
    return result;
}

// For an existing id only name, config, enabled and account are replaced. The type and creation
// time stay, and the sync fields and imported count are not written, so saving an older copy
// cannot reset them.
void Database::saveConnection(const Connection &connection)
{
    const QString config = encodeConfig(connection.config);
    run(QStringLiteral("INSERT INTO connections (id,type,name,config,enabled,account,created_at) VALUES (?,?,?,?,?,?,?)\n"
                       "ON CONFLICT(id) DO UPDATE SET\n"
                       "    name=excluded.name, config=excluded.config, enabled=excluded.enabled, account=excluded.account"),
        {connection.id, connection.typeID, connection.name, config, connection.enabled ? 1 : 0, connection.account,
         connection.createdAt});
}

void Database::deleteConnection(const QString &id)
{
    run(QStringLiteral("DELETE FROM connections WHERE id=?"), {id});
}

// Both columns are written each time, so a sync without an error also replaces the previous error.
void Database::setSyncResult(const QString &connection, double at, const std::optional<QString> &error)
{
    run(QStringLiteral("UPDATE connections SET last_sync=?, last_error=? WHERE id=?"), {at, error, connection});
}

QSet<QString> Database::seenKeys(const QString &connection)
{
    std::lock_guard guard(lock);
    Statement statement(*this, QStringLiteral("SELECT key FROM connection_seen WHERE connection=?"), {connection});
    QSet<QString> keys;
    while (statement.step())
        keys.insert(statement.text(0));
    return keys;
}

// The batch is one transaction: a failure undoes the keys, items and count together, so a retry
// can import them all again. Returns the number of items added.
int Database::importItems(const QList<ImportEntry> &entries, const QString &connection)
{
    std::lock_guard guard(lock);
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        int count = 0;
        for (const ImportEntry &entry : entries) {
            run(QStringLiteral("INSERT OR IGNORE INTO connection_seen (connection, key) VALUES (?,?)"),
                {connection, entry.key});
            // changes() refers to the insert just above, so nothing may run in between. For keys
            // a, b, a the third insert is ignored and its item skipped.
            if (changes() > 0 && insert(entry.item))
                ++count;
        }
        if (count > 0)
            run(QStringLiteral("UPDATE connections SET imported = imported + ? WHERE id=?"), {count, connection});
        exec(QStringLiteral("COMMIT"));
        return count;
    } catch (...) {
        // A failed rollback is swallowed so that the error that caused it is the one rethrown.
        try {
            exec(QStringLiteral("ROLLBACK"));
        } catch (const DBError &) {
        }
        throw;
    }
}
