/*
 * Builds and runs the SQL behind the lists and searches of items. hits(), items() and listing() go
 * through query(), which takes one of three ways: the excerpt search, the ranked search (by the
 * pool where that pays, else by one statement), or newest first when the search is blank. The
 * other methods are steps RankingPool runs on its connections: indexedKeys() to cut the parts,
 * then beginRead(), indexVersion(), countRows(), rankRows(), itemsWithKeys() and endRead(). Each
 * step locks only for itself, so it is the open transaction that keeps the steps on one state of
 * the index.
 */
#include "Database.h"

#include "DatabaseStatement.h"
#include "MatchRank.h"
#include "RankingPool.h"

#include <QStringList>

namespace {

// Fixed text without parameters, so it fits into any statement here without shifting the bound
// values. It needs the items table under the alias i; 1=1 keeps "WHERE ... AND" valid when nothing
// is filtered.
QString filterClause(ItemFilter filter)
{
    switch (filter) {
    case ItemFilter::all: return QStringLiteral("1=1");
    case ItemFilter::snips: return QStringLiteral("i.method='snip'");
    case ItemFilter::images: return QStringLiteral("i.kind='image'");
    case ItemFilter::links: return QStringLiteral("i.kind='link'");
    case ItemFilter::text: return QStringLiteral("i.kind='text'");
    case ItemFilter::favorites: return QStringLiteral("i.favorite=1");
    }
    return QStringLiteral("1=1");
}

// The item columns a list draws, in the same places: the recognised text
// and the description stay empty, a text item's text is cut short.
const QString &listedColumns()
{
    // The two empty strings hold places 13 and 14, so that favorite and ocr_done stay at 15 and
    // 16, where they are read by position.
    static const QString columns =
        QStringLiteral("i.id,i.kind,i.method,i.created_at,i.title,"
                       "CASE WHEN i.kind='text' THEN substr(i.text,1,%1) ELSE i.text END,"
                       "i.asset,i.width,i.height,i.source_app,i.source_bundle,i.hash,i.note,'','',i.favorite,i.ocr_done")
            .arg(Database::listedTextLength);
    return columns;
}

// The key and sort keys of the filter's matches, best first: the ranking
// is bm25's, with the row sizes joined rather than looked up one by one.
// Arguments: the match, the phrases' counts (or NULL), then with `ranged`
// the first and last key, then the limit.
QString rankingSelect(ItemFilter filter, bool ranged)
{
    // The LEFT JOIN keeps a match that has no size row: its sz is NULL and the ranking function
    // finds the size itself. CROSS JOIN makes SQLite start from the matches and look up each item,
    // not the reverse. Better matches have lower scores, hence the ascending order.
    return QStringLiteral("SELECT items_fts.rowid AS pk, trovella_rank(items_fts, d.sz, ?2, ")
           + QLatin1String(MatchRank::weights)
           + QStringLiteral(") AS score, i.created_at AS at\n"
                            "FROM items_fts LEFT JOIN items_fts_docsize d ON d.id = items_fts.rowid\n"
                            "CROSS JOIN items i ON i.pk = items_fts.rowid\n"
                            "WHERE items_fts MATCH ?1 AND ")
           + (ranged ? QStringLiteral("items_fts.rowid BETWEEN ?3 AND ?4 AND ") : QString()) + filterClause(filter)
           + QStringLiteral("\nORDER BY score, at DESC, pk DESC LIMIT ") + (ranged ? QLatin1String("?5") : QLatin1String("?3"));
}

} // namespace

// Does nothing inside an open transaction. BEGIN alone fixes no state yet: the first read after it
// does, and later statements see that same state until endRead().
void Database::beginRead()
{
    std::lock_guard guard(lock);
    if (db && sqlite3_get_autocommit(db))
        exec(QStringLiteral("BEGIN"));
}

void Database::endRead()
{
    std::lock_guard guard(lock);
    if (db && !sqlite3_get_autocommit(db))
        exec(QStringLiteral("COMMIT"));
}

QByteArray Database::indexVersion()
{
    std::lock_guard guard(lock);
    // The index's structure record, which every write to it replaces.
    Statement statement(*this, QStringLiteral("SELECT block FROM items_fts_data WHERE id = 10"), {});
    if (!statement.step())
        return {};
    // The blob belongs to the statement, which ends with this method, so the bytes are copied out.
    const void *bytes = sqlite3_column_blob(statement.stmt, 0);
    return QByteArray(static_cast<const char *>(bytes), sqlite3_column_bytes(statement.stmt, 0));
}

std::optional<std::pair<qint64, qint64>> Database::indexedKeys()
{
    std::lock_guard guard(lock);
    // Apart, each is one step down the tree; together, a scan.
    Statement statement(*this,
                        QStringLiteral("SELECT (SELECT min(id) FROM items_fts_docsize), (SELECT max(id) FROM items_fts_docsize)"),
                        {});
    // An empty index still gives one row, with NULL for both keys; the type check keeps that from
    // passing for a real key.
    if (!statement.step() || sqlite3_column_type(statement.stmt, 0) == SQLITE_NULL)
        return std::nullopt;
    return std::pair(statement.int64(0), statement.int64(1));
}

// Both ends are included. Counts over ranges that meet without overlapping add up: 3 rows in one
// part and 4 in the next make the 7 the pool passes on as the phrase's hits.
qint64 Database::countRows(const QString &phrase, qint64 first, qint64 last)
{
    std::lock_guard guard(lock);
    Statement statement(*this,
                        QStringLiteral("SELECT count(*) FROM items_fts WHERE items_fts MATCH ? AND rowid BETWEEN ? AND ?"),
                        {phrase, first, last});
    return statement.step() ? statement.int64(0) : 0;
}

// The limit holds for this key range alone, as all the best rows may lie in one part; the caller
// merges and cuts again. Scores of different ranges compare only when each call gets the same
// whole-table counts.
std::vector<Database::RankedRow> Database::rankRows(const QString &match, ItemFilter filter, int limit,
                                                    std::pair<qint64, qint64> keys, const QByteArray &hits)
{
    std::lock_guard guard(lock);
    Statement statement(*this, rankingSelect(filter, true), {match, DBValue(), keys.first, keys.second, limit});
    // Takes the place of the empty value given for ?2 above. It has to come before the first step,
    // since SQLite refuses to bind to a running statement.
    sqlite3_bind_blob(statement.stmt, 2, hits.constData(), int(hits.size()), SQLITE_TRANSIENT);
    std::vector<RankedRow> rows;
    while (statement.step())
        rows.push_back({statement.int64(0), statement.real(1), statement.real(2)});
    return rows;
}

QList<Item> Database::itemsWithKeys(const std::vector<qint64> &keys, bool listed)
{
    // The keys travel as one JSON array, so one parameter serves any number of them. For 42 and 7
    // it is [42,7]: j.key is 0 for 42 and 1 for 7, and ordering by it keeps the ranking. A key
    // without a row is left out.
    QStringList list;
    for (qint64 key : keys)
        list << QString::number(key);
    std::lock_guard guard(lock);
    Statement statement(*this,
                        QStringLiteral("SELECT ") + (listed ? listedColumns() : itemColumns())
                            + QStringLiteral("\nFROM json_each(?) AS j CROSS JOIN items i ON i.pk = j.value\n"
                                             "ORDER BY j.key"),
                        {QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']')});
    QList<Item> items;
    while (statement.step()) {
        items.append(statement.item());
        items.back().complete = !listed;
    }
    return items;
}

template <class Row>
void Database::query(ItemFilter filter, const QString &search, int limit, Rows rows, Row row)
{
    const std::optional<QString> match = FTSQuery::make(search);
    // Text that yields no match expression finds nothing, while blank text goes on to the newest
    // items.
    if (!match && !search.trimmed().isEmpty())
        return;

    const QString &columns = rows == Rows::listing ? listedColumns() : itemColumns();
    auto read = [&](Statement &statement) {
        Item item = statement.item();
        if (rows == Rows::listing)
            item.complete = false;
        return item;
    };
    std::lock_guard guard(lock);
    if (match && rows == Rows::hits) {
        // snippet() needs the row of a running full-text match, so this way cannot rank keys first
        // and read columns later. The -1 lets FTS5 choose the column; 24 is the most tokens an
        // excerpt holds.
        Statement statement(*this,
                            QStringLiteral("SELECT ") + columns
                                + QStringLiteral(", snippet(items_fts, -1, '[', ']', '\u2026', 24)\n"
                                                 "FROM items_fts JOIN items i ON i.pk = items_fts.rowid\n"
                                                 "WHERE items_fts MATCH ? AND ")
                                + filterClause(filter)
                                + QStringLiteral("\nORDER BY bm25(items_fts, ")
                                + QLatin1String(MatchRank::weights)
                                + QStringLiteral("), i.created_at DESC, i.pk DESC\nLIMIT ?"),
                            {*match, limit});
        // The excerpt comes after the item's 17 columns, 0 to 16; a new item column would move it.
        while (statement.step())
            row(read(statement), statement.text(17));
    } else if (match) {
        // Ranked in parts where that pays, else here; the same rows either way.
        const QStringList phrases = FTSQuery::phrases(search);
        RankingPool *pool = RankingPool::pays(phrases) ? rankingPool() : nullptr;
        std::optional<QList<Item>> best;
        if (pool)
            best = pool->best(phrases, *match, filter, limit, rows == Rows::listing);
        // Empty without a pool, or when its connections kept seeing different states; the
        // statement below then ranks. A list with no items is an answer and ends here too.
        if (best) {
            for (Item &item : *best)
                row(std::move(item), QString());
            return;
        }
        // The ranking sorts every match: it carries only the row key and
        // the two sort keys, and the columns are read for the rows kept.
        Statement statement(*this,
                            QStringLiteral("SELECT ") + columns + QStringLiteral("\nFROM (") + rankingSelect(filter, false)
                                + QStringLiteral(") AS best\nCROSS JOIN items i ON i.pk = best.pk\n"
                                                 "ORDER BY best.score, best.at DESC, best.pk DESC"),
                            {*match, DBValue(), limit});
        // The outer select repeats the order because SQL promises none for the rows of a joined
        // subquery.
        while (statement.step())
            row(read(statement), QString());
    } else {
        // Rows::hits with a blank search ends here as well, so its excerpts are empty.
        Statement statement(*this,
                            QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM items i WHERE ")
                                + filterClause(filter) + QStringLiteral("\nORDER BY i.created_at DESC, i.pk DESC LIMIT ?"),
                            {limit});
        while (statement.step())
            row(read(statement), QString());
    }
}

QList<SearchHit> Database::hits(ItemFilter filter, const QString &search, int limit)
{
    QList<SearchHit> result;
    query(filter, search, limit, Rows::hits,
          [&](Item &&item, QString &&excerpt) { result.append({std::move(item), std::move(excerpt)}); });
    return result;
}

QList<Item> Database::items(ItemFilter filter, const QString &search, int limit)
{
    QList<Item> result;
    query(filter, search, limit, Rows::items, [&](Item &&item, QString &&) { result.append(std::move(item)); });
    return result;
}

QList<Item> Database::listing(ItemFilter filter, const QString &search, int limit)
{
    QList<Item> result;
    query(filter, search, limit, Rows::listing, [&](Item &&item, QString &&) { result.append(std::move(item)); });
    return result;
}
