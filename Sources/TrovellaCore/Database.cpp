#include "Database.h"

#include <QDir>

#include <sys/stat.h>

#include "DatabaseStatement.h"
#include "Log.h"
#include "MatchRank.h"
#include "RankingPool.h"

DBError::DBError(const QString &description)
    : std::runtime_error(description.toStdString())
{
}

QString DBError::description() const
{
    // what() holds the UTF-8 that toStdString made in the constructor, so non-ASCII paths in a
    // message survive the round trip.
    return QString::fromUtf8(what());
}

DBValue::DBValue(const std::optional<QString> &text)
{
    if (text)
        v = *text;
}

namespace {

// items_fts has no link of its own to items: the triggers copy the text columns under rowid = pk,
// with items.text stored as body. An update deletes the index row and inserts it again. The script
// has no transaction, but its CREATE statements say IF NOT EXISTS and user_version is set last, so
// a run that stopped part-way can simply be repeated.
const char *const schemaScript1 = R"SQL(
CREATE TABLE IF NOT EXISTS items (
    pk            INTEGER PRIMARY KEY AUTOINCREMENT,
    id            TEXT NOT NULL UNIQUE,
    kind          TEXT NOT NULL,
    method        TEXT NOT NULL,
    created_at    REAL NOT NULL,
    title         TEXT NOT NULL DEFAULT '',
    text          TEXT NOT NULL DEFAULT '',
    asset         TEXT,
    width         INTEGER NOT NULL DEFAULT 0,
    height        INTEGER NOT NULL DEFAULT 0,
    source_app    TEXT,
    source_bundle TEXT,
    hash          TEXT NOT NULL UNIQUE,
    note          TEXT NOT NULL DEFAULT '',
    ocr           TEXT NOT NULL DEFAULT '',
    description   TEXT NOT NULL DEFAULT '',
    favorite      INTEGER NOT NULL DEFAULT 0,
    ocr_done      INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS items_created ON items(created_at DESC);
CREATE VIRTUAL TABLE IF NOT EXISTS items_fts USING fts5(
    title, body, note, ocr, description,
    tokenize='unicode61 remove_diacritics 2', prefix='2 3'
);
CREATE TRIGGER IF NOT EXISTS items_ai AFTER INSERT ON items BEGIN
    INSERT INTO items_fts(rowid, title, body, note, ocr, description)
    VALUES (new.pk, new.title, new.text, new.note, new.ocr, new.description);
END;
CREATE TRIGGER IF NOT EXISTS items_ad AFTER DELETE ON items BEGIN
    DELETE FROM items_fts WHERE rowid = old.pk;
END;
CREATE TRIGGER IF NOT EXISTS items_au AFTER UPDATE OF title, text, note, ocr, description ON items BEGIN
    DELETE FROM items_fts WHERE rowid = old.pk;
    INSERT INTO items_fts(rowid, title, body, note, ocr, description)
    VALUES (new.pk, new.title, new.text, new.note, new.ocr, new.description);
END;
PRAGMA user_version = 1;
)SQL";

// The transaction makes both tables and the version number appear together. The cascade that
// clears connection_seen works only on connections with foreign_keys switched on, as the
// constructor does.
const char *const schemaScript2 = R"SQL(
BEGIN;
CREATE TABLE IF NOT EXISTS connections (
    id         TEXT PRIMARY KEY,
    type       TEXT NOT NULL,
    name       TEXT NOT NULL,
    config     TEXT NOT NULL DEFAULT '{}',
    enabled    INTEGER NOT NULL DEFAULT 1,
    account    TEXT,
    created_at REAL NOT NULL,
    last_sync  REAL,
    last_error TEXT,
    imported   INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS connection_seen (
    connection TEXT NOT NULL REFERENCES connections(id) ON DELETE CASCADE,
    key        TEXT NOT NULL,
    PRIMARY KEY (connection, key)
) WITHOUT ROWID;
PRAGMA user_version = 2;
COMMIT;
)SQL";

// The newest schema version this build knows.
constexpr int schemaVersion = 2;

// Every table and view the two scripts make, with the columns of the plain
// tables, so a file another program made is told apart from a library whose
// first script stopped part-way.
const QMap<QString, QStringList> &ownTables()
{
    // The columns stand in the order of the CREATE TABLE statements, because checkLibraryFile
    // compares the lists exactly. An empty list means that only the name is checked. A table added
    // to the scripts needs an entry here too.
    static const QMap<QString, QStringList> tables = {
        {QStringLiteral("items"),
         {"pk", "id", "kind", "method", "created_at", "title", "text", "asset", "width", "height", "source_app",
          "source_bundle", "hash", "note", "ocr", "description", "favorite", "ocr_done"}},
        {QStringLiteral("items_fts"), {}},
        {QStringLiteral("items_fts_data"), {}},
        {QStringLiteral("items_fts_idx"), {}},
        {QStringLiteral("items_fts_content"), {}},
        {QStringLiteral("items_fts_docsize"), {}},
        {QStringLiteral("items_fts_config"), {}},
        {QStringLiteral("connections"),
         {"id", "type", "name", "config", "enabled", "account", "created_at", "last_sync", "last_error", "imported"}},
        {QStringLiteral("connection_seen"), {"connection", "key"}},
    };
    return tables;
}

// Device and inode number identify the file itself, so another file put under the same name gives
// a different pair. Empty when the path is empty or stat fails.
std::optional<std::pair<quint64, quint64>> identityOf(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return std::pair<quint64, quint64>(quint64(st.st_dev), quint64(st.st_ino));
}

const char *const closedText = "The library is closed.";

} // namespace

Database::Database(const QString &path, bool readOnly)
{
    // An absolute path keeps SQLite from reading a name that starts with
    // "file:" as a URI.
    const QString absolute = path.isEmpty() || QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    // FULLMUTEX has SQLite guard the connection itself, which interrupt needs as it uses the
    // handle from another thread without taking lock.
    const int flags = readOnly ? (SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX)
                               : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(absolute).constData(), &handle, flags, nullptr);
    // A failed open usually still gives a handle. It holds the message, so the text is read first,
    // and it has to be closed; closing a null handle does nothing.
    if (rc != SQLITE_OK) {
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("unknown error");
        sqlite3_close(handle);
        throw DBError(QStringLiteral("Could not open library at ") + path + QStringLiteral(": ") + message);
    }
    db = handle;
    sqlite3_busy_timeout(db, 3000);
    // Without it searches fail with "no such function", as without FTS5.
    MatchRank::install(db);
    openedPath = absolute;
    fileIdentity = identityOf(absolute);
    if (readOnly)
        return;
    try {
        // Before the first pragma that writes: a file that is not ours, or
        // one a newer build made, is left exactly as it is.
        checkLibraryFile(path);
        // FULL: a commit is on the disk before it returns, so a share's
        // hand-off file (its only other copy) may go once it is stored.
        exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;"));
        migrate();
        // SQLite creates a new file only when it is first used, so the earlier lookup may have
        // found nothing. After migrate the file exists.
        if (!fileIdentity)
            fileIdentity = identityOf(absolute);
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        sqlite3_close(db);
        db = nullptr;
        throw;
    }
}

Database::~Database()
{
    sqlite3_close(db);
}

QString Database::path() const
{
    const char *file = db ? sqlite3_db_filename(db, "main") : nullptr;
    return file ? QFile::decodeName(file) : QString();
}

// Answers true when there is nothing to compare: no path, or no known identity. A file that was
// deleted, moved away or replaced gives false.
bool Database::isAtItsPath() const
{
    if (openedPath.isEmpty() || !fileIdentity)
        return true;
    return identityOf(openedPath) == fileIdentity;
}

void Database::close()
{
    std::lock_guard guard(lock);
    if (!db)
        return;
    // Without this the rows stay in the log while a reader of another
    // connection is open, and a copy of the database file alone lacks them.
    rankingShown = nullptr;
    // rankingShown is cleared before the pool is destroyed, so an interrupt that comes later finds
    // null. The pool goes before the checkpoint, as truncating the log needs the other readers to
    // be finished.
    ranking.reset();
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_close(db);
    // Marks the library as closed: a second close returns early, exec throws and changes gives 0.
    db = nullptr;
}

// Takes no lock on purpose: the query it should stop is holding it, and waiting would let that
// query run to its end.
void Database::interrupt()
{
    if (db)
        sqlite3_interrupt(db);
    if (RankingPool *pool = rankingShown.load())
        pool->interrupt();
}

// Only notes the wish; rankingPool creates the pool at the first search that asks. A database
// without a file has an empty path, which other connections could not open, so it gets 0.
void Database::rankInParallel(int connections, qint64 fewMatches)
{
    std::lock_guard guard(lock);
    rankers = path().isEmpty() ? 0 : connections;
    rankersFewMatches = fewMatches;
}

// Null means that the caller ranks on this connection. That is the result for 0 or 1 rankers and
// also when the pool cannot be opened.
RankingPool *Database::rankingPool()
{
    std::lock_guard guard(lock);
    if (!ranking && rankers > 1) {
        try {
            ranking = std::make_unique<RankingPool>(path(), rankers, rankersFewMatches);
            rankingShown = ranking.get();
        } catch (const DBError &error) {
            trovellaLog(QStringLiteral("Trovella: ranking searches on one connection: ") + error.description());
        }
        // Set after success and failure alike, so a failed attempt is logged once and not repeated
        // at each search.
        rankers = 0;
    }
    return ranking.get();
}

void Database::tuneForReads(bool largeCache)
{
    // 32 MiB of page cache at most. The mapping (SQLite caps it at its
    // compiled-in limit) costs address space; its pages are the kernel's
    // file cache, read without a copy or a system call.
    exec(QStringLiteral("PRAGMA temp_store=MEMORY; PRAGMA mmap_size=4294967296;")
         + (largeCache ? QStringLiteral(" PRAGMA cache_size=-32768;") : QString()));
}

// The deadline is a point in time, not a budget for each statement: after limitTime(200 ms),
// whatever still runs or starts past those 200 ms is stopped until a new limit is set.
void Database::limitTime(std::chrono::milliseconds limit)
{
    std::lock_guard guard(lock);
    if (!db)
        return;
    deadline = std::chrono::steady_clock::now() + limit;
    // Called every thousand virtual-machine steps: a few microseconds apart.
    sqlite3_progress_handler(
        db, 1000,
        [](void *self) -> int {
            // A nonzero result makes SQLite end the running statement with SQLITE_INTERRUPT.
            return std::chrono::steady_clock::now() >= static_cast<Database *>(self)->deadline ? 1 : 0;
        },
        this);
}

QString Database::errorMessage() const
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QLatin1String(closedText);
}

int Database::changes() const
{
    return db ? sqlite3_changes(db) : 0;
}

std::optional<int> Database::userVersion()
{
    std::optional<int> version;
    std::lock_guard guard(lock);
    Statement statement(*this, QStringLiteral("PRAGMA user_version"), {});
    while (statement.step())
        if (!version)
            version = sqlite3_column_int(statement.stmt, 0);
    return version;
}

// With schemaVersion 2, version 3 is refused and versions 1 and 2 pass at once. Version 0 is what
// a new file, a half-made library and many other programs' files have, so there the tables decide;
// a file without tables passes.
void Database::checkLibraryFile(const QString &path)
{
    const auto refuse = [&path](const char *why) {
        throw DBError(QStringLiteral("Could not open library at ") + path + QStringLiteral(": ") + QLatin1String(why));
    };
    const std::optional<int> version = userVersion();
    if (version && *version > schemaVersion)
        refuse("a newer version of Trovella made it.");
    if (version && *version > 0)
        return;

    std::lock_guard guard(lock);
    QStringList tables;
    {
        // AUTOINCREMENT makes SQLite add its own sqlite_sequence table, which the filter leaves
        // out. The backslash is needed because a bare underscore in LIKE matches any character.
        Statement statement(*this,
                            QStringLiteral("SELECT name FROM sqlite_schema WHERE type IN ('table','view') "
                                           "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
                            {});
        while (statement.step())
            tables << statement.text(0);
    }
    for (const QString &table : std::as_const(tables)) {
        const auto own = ownTables().constFind(table);
        if (own == ownTables().constEnd())
            refuse("it is not a Trovella library.");
        if (own->isEmpty())
            continue;
        QStringList columns;
        Statement statement(*this, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
        while (statement.step())
            columns << statement.text(0);
        // Names and order must both match, so a foreign table that happens to be called items is
        // still refused.
        if (columns != *own)
            refuse("it is not a Trovella library.");
    }
}

// Version 0 runs both scripts, version 1 only the second, and version 2 neither.
void Database::migrate()
{
    const std::optional<int> version = userVersion();
    auto runScript = [this](const char *script) {
        try {
            exec(QString::fromUtf8(script));
        } catch (...) {
            // A script that stops part-way leaves its transaction open.
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    };
    if (!version || *version <= 0) {
        runScript(schemaScript1);
        runScript(schemaScript2);
    } else if (*version == 1) {
        runScript(schemaScript2);
    }
}

// For statements that return no rows: a row from step counts as an error. Values are bound to the
// question marks and never become part of the SQL text.
void Database::run(const QString &sql, const QList<DBValue> &values)
{
    std::lock_guard guard(lock);
    Statement statement(*this, sql, values);
    if (statement.step())
        throw DBError(errorMessage());
}

void Database::exec(const QString &sql)
{
    std::lock_guard guard(lock);
    if (!db)
        throw DBError(QLatin1String(closedText));
    char *message = nullptr;
    const QByteArray script = sql.toUtf8();
    // Runs all statements of the text in turn and stops at the first that fails; the ones before
    // it stay in effect unless the script opened a transaction.
    if (sqlite3_exec(db, script.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QStringLiteral("unknown error");
        sqlite3_free(message);
        throw DBError(text);
    }
    sqlite3_free(message);
}

// Draws until an ID is not in the table, so draw has to vary its results. It is called with the
// lock held. The ID is not reserved; the UNIQUE column still decides at insert.
QString Database::newItemID(const std::function<QString()> &draw)
{
    std::lock_guard guard(lock);
    for (;;) {
        QString id = draw();
        if (!item(id))
            return id;
    }
}

// Returns false when the id or hash is already there: OR IGNORE then skips the row without an
// error. The lock spans both calls, so no other thread's statement can alter the count that
// changes reads.
bool Database::insert(const Item &item)
{
    std::lock_guard guard(lock);
    run(QStringLiteral(
            "INSERT OR IGNORE INTO items\n"
            "    (id, kind, method, created_at, title, text, asset, width, height, source_app, source_bundle,\n"
            "     hash, note, ocr, description, favorite, ocr_done)\n"
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {item.id, rawValue(item.kind), rawValue(item.method), item.createdAt, item.title, item.text, item.assetName,
         item.width, item.height, item.sourceApp, item.sourceBundleID, item.hash, item.note, item.ocrText,
         item.aiDescription, item.favorite ? 1 : 0, item.ocrDone ? 1 : 0});
    return changes() > 0;
}

// The items_au trigger refreshes the search index in the same statement. An unknown id changes
// nothing and raises no error.
void Database::setNote(const QString &id, const QString &note)
{
    run(QStringLiteral("UPDATE items SET note=? WHERE id=?"), {note, id});
}

void Database::setTitle(const QString &id, const QString &title)
{
    run(QStringLiteral("UPDATE items SET title=? WHERE id=?"), {title, id});
}

// favorite is not among the columns the update trigger names, so the search index is left alone.
void Database::setFavorite(const QString &id, bool favorite)
{
    run(QStringLiteral("UPDATE items SET favorite=? WHERE id=?"), {favorite ? 1 : 0, id});
}

void Database::setOCR(const QString &id, const QString &text)
{
    // Sets ocr_done even for an empty text, so an image without any words does not come back from
    // pendingOCR.
    run(QStringLiteral("UPDATE items SET ocr=?, ocr_done=1 WHERE id=?"), {text, id});
}

void Database::deleteItem(const QString &id)
{
    // The items_ad trigger removes the index row along with it.
    run(QStringLiteral("DELETE FROM items WHERE id=?"), {id});
}

// where is pasted into the SQL, so it must be a fixed condition with a single question mark; only
// value is bound. Both callers test a UNIQUE column, so at most one row matches.
std::optional<Item> Database::firstItem(const QString &where, const QString &value)
{
    std::lock_guard guard(lock);
    Statement statement(*this, QStringLiteral("SELECT ") + itemColumns() + QStringLiteral(" FROM items i WHERE ") + where,
                        {value});
    std::optional<Item> first;
    while (statement.step())
        if (!first)
            first = statement.item();
    return first;
}

std::optional<Item> Database::item(const QString &id)
{
    return firstItem(QStringLiteral("i.id=?"), id);
}

std::optional<Item> Database::itemByHash(const QString &hash)
{
    return firstItem(QStringLiteral("i.hash=?"), hash);
}

QList<Item> Database::pendingOCR()
{
    std::lock_guard guard(lock);
    Statement statement(*this,
                        QStringLiteral("SELECT ") + itemColumns()
                            + QStringLiteral(" FROM items i WHERE i.kind='image' AND i.ocr_done=0"),
                        {});
    QList<Item> result;
    while (statement.step())
        result.append(statement.item());
    return result;
}

ItemCounts Database::counts()
{
    std::lock_guard guard(lock);
    // A comparison yields 1 or 0, so SUM counts the matches, and IFNULL turns the NULL that SUM
    // gives for an empty table into 0. A favourite image taken as a snip counts in four columns:
    // total, snip, image and favourite.
    Statement statement(*this,
                        QStringLiteral("SELECT COUNT(*), IFNULL(SUM(method='snip'),0), IFNULL(SUM(kind='image'),0), "
                                       "IFNULL(SUM(kind='link'),0),\n"
                                       "       IFNULL(SUM(kind='text'),0), IFNULL(SUM(favorite),0) FROM items"),
                        {});
    ItemCounts result;
    for (ItemFilter filter : allItemFilters)
        result.insert(filter, 0);
    bool first = true;
    while (statement.step()) {
        if (!first)
            continue;
        first = false;
        // Pairs columns with filters purely by position, so the order of the SELECT has to match
        // allItemFilters.
        for (int column = 0; column < int(allItemFilters.size()); ++column)
            result[allItemFilters[size_t(column)]] = statement.int64(column);
    }
    return result;
}
