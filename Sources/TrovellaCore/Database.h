#pragma once

#include "Connections.h"
#include "FTSQuery.h"
#include "Item.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <stdexcept>
#include <variant>
#include <vector>

struct sqlite3;
class RankingPool;

// The one error of the database; what() and description() give its text.
class DBError : public std::runtime_error {
public:
    explicit DBError(const QString &description);
    QString description() const;
};

// One argument of a statement: text, 64-bit integer, double or null.
class DBValue {
public:
    DBValue() = default; // null
    DBValue(std::nullptr_t) {}
    DBValue(const QString &text) : v(text) {}
    DBValue(const char *text) : v(QString::fromUtf8(text)) {}
    DBValue(const std::optional<QString> &text);
    DBValue(int value) : v(qint64(value)) {}
    DBValue(long value) : v(qint64(value)) {}
    DBValue(qint64 value) : v(value) {}
    DBValue(double value) : v(value) {}

    static DBValue null() { return {}; }

    using Storage = std::variant<std::monostate, QString, qint64, double>;
    const Storage &storage() const { return v; }

private:
    Storage v;
};

// Item counts per filter; always holds all six filters.
using ItemCounts = QMap<ItemFilter, qint64>;

// One open connection to a library database. Every operation holds the
// connection's recursive lock for its whole run, so callers on any thread
// take no lock of their own. Closed on destruction.
class Database {
public:
    // Opens the file read-only (no creation, no pragmas, no migration) or
    // read-write (created when missing, WAL, schema migrated). Throws DBError
    // "Could not open library at <path>: <message>". A read-write open
    // refuses, untouched, a file that holds another program's tables or
    // that a newer schema version made.
    explicit Database(const QString &path, bool readOnly = false);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // The connection's file; empty for a database without one.
    QString path() const;
    // Whether the file opened is still the one at the path it was opened
    // by (same device and inode): false once the library folder was deleted,
    // or moved away and something else put in its place. True for a
    // database without a file.
    bool isAtItsPath() const;
    // Folds the write-ahead log into the database file and closes the
    // connection; every later operation throws DBError. For the app's quit,
    // once nothing else uses the connection.
    void close();
    // Makes the statement running on this connection, from any thread, stop
    // with an error; a no-op while none runs.
    void interrupt();
    // Sets a connection that only reads up for large result sets:
    // temporary tables and sorts in memory, the file read through a memory
    // mapping, and unless told otherwise a larger page cache.
    void tuneForReads(bool largeCache = true);
    // From now on, a statement still running `limit` after this call is
    // stopped (SQLite's "interrupted" error). For callers that answer
    // someone who should not wait on a runaway query.
    void limitTime(std::chrono::milliseconds limit);
    // From now on, searches of this connection rank their matches on
    // `connections` read-only connections to the same file at once, each
    // over a part of the rows, when more than `fewMatches` rows may match;
    // the order is the same. They open at the first search; where they
    // cannot, searches rank here.
    void rankInParallel(int connections, qint64 fewMatches = 20000);
    // More ranking connections than this gain nothing.
    static constexpr int maxRankingConnections = 8;

    // One statement that yields no rows.
    void run(const QString &sql, const QList<DBValue> &values = {});
    // A script of statements without arguments; rows are ignored.
    void exec(const QString &sql);

    // An identifier no stored item has, drawn anew while one collides, so a
    // writer never lays its files over another item's.
    QString newItemID(const std::function<QString()> &draw = &Item::newID);

    // True when a row was added; false when an item with the same id or hash exists.
    bool insert(const Item &item);
    void setNote(const QString &id, const QString &note);
    void setTitle(const QString &id, const QString &title);
    void setFavorite(const QString &id, bool favorite);
    // Stores recognised text and marks the item done, also for empty text.
    void setOCR(const QString &id, const QString &text);
    // Removes the row only; the item's files are the caller's.
    void deleteItem(const QString &id);
    std::optional<Item> item(const QString &id);
    std::optional<Item> itemByHash(const QString &hash);
    // Image items whose text recognition has not stored a result.
    QList<Item> pendingOCR();
    ItemCounts counts();

    // Blank search: the filter's items newest first with empty excerpts.
    // Otherwise the full-text matches best first with excerpts; text without
    // any searchable word gives an empty list.
    QList<SearchHit> hits(ItemFilter filter, const QString &search, int limit);
    // The same query without excerpts.
    QList<Item> items(ItemFilter filter, const QString &search, int limit);
    // The same items with what a list of them draws: no recognised text or
    // description, a text item's text cut after listedTextLength characters,
    // each marked not complete (item() reads the rest).
    QList<Item> listing(ItemFilter filter, const QString &search, int limit);
    static constexpr int listedTextLength = 2048;

    // Connections, oldest first.
    QList<Connection> connections();
    // Inserts, or for an existing id updates name, config, enabled and account only.
    void saveConnection(const Connection &connection);
    // Removes the connection and its seen keys; its items stay.
    void deleteConnection(const QString &id);
    void setSyncResult(const QString &connection, double at, const std::optional<QString> &error);
    QSet<QString> seenKeys(const QString &connection);
    // In one transaction: records each key as seen for the connection and
    // inserts the items of new keys; returns how many items were added. Any
    // failure rolls everything back and throws.
    int importItems(const QList<ImportEntry> &entries, const QString &connection);

private:
    friend class RankingPool;
    struct Statement;
    // One ranked match: the row's key and its two sort keys.
    struct RankedRow {
        qint64 key;
        double rank;
        double createdAt;
        // Best first; equal ranks newest first, then the later inserted.
        static bool before(const RankedRow &a, const RankedRow &b)
        {
            if (a.rank != b.rank)
                return a.rank < b.rank;
            if (a.createdAt != b.createdAt)
                return a.createdAt > b.createdAt;
            return a.key > b.key;
        }
    };
    // A read transaction, so that the statements of one search see one
    // state of the library; endRead() ends it.
    void beginRead();
    void endRead();
    // What changes with every write to the full-text index.
    QByteArray indexVersion();
    // The smallest and largest key of an indexed row; nothing for none.
    std::optional<std::pair<qint64, qint64>> indexedKeys();
    // Rows with keys from first to last that hold the phrase.
    qint64 countRows(const QString &phrase, qint64 first, qint64 last);
    // The filter's best `limit` matches with keys from keys.first to
    // keys.second, best first, ranked with `hits`, the phrases' counts over
    // the whole table.
    std::vector<RankedRow> rankRows(const QString &match, ItemFilter filter, int limit,
                                    std::pair<qint64, qint64> keys, const QByteArray &hits);
    // The items with these keys, in the same order, whole or as listed;
    // a key no item has is skipped.
    QList<Item> itemsWithKeys(const std::vector<qint64> &keys, bool listed);
    enum class Rows { hits, items, listing };
    template <class Row>
    void query(ItemFilter filter, const QString &search, int limit, Rows rows, Row row);
    std::optional<int> userVersion();
    void checkLibraryFile(const QString &path);
    void migrate();
    std::optional<Item> firstItem(const QString &where, const QString &value);
    int changes() const;
    QString errorMessage() const;

    sqlite3 *db = nullptr;
    std::recursive_mutex lock;
    // The path given to the constructor, made absolute, and the identity of
    // the file found there once it was open.
    QString openedPath;
    std::optional<std::pair<quint64, quint64>> fileIdentity;
    std::chrono::steady_clock::time_point deadline;
    // The ranking connections, opened by the first search that needs them.
    RankingPool *rankingPool();
    int rankers = 0;
    qint64 rankersFewMatches = 0;
    std::unique_ptr<RankingPool> ranking;
    // The same, for interrupt() on other threads.
    std::atomic<RankingPool *> rankingShown{nullptr};
};
