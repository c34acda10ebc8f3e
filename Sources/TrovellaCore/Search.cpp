#include "Database.h"

#include "DatabaseStatement.h"

namespace {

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
    static const QString columns =
        QStringLiteral("i.id,i.kind,i.method,i.created_at,i.title,"
                       "CASE WHEN i.kind='text' THEN substr(i.text,1,%1) ELSE i.text END,"
                       "i.asset,i.width,i.height,i.source_app,i.source_bundle,i.hash,i.note,'','',i.favorite,i.ocr_done")
            .arg(Database::listedTextLength);
    return columns;
}

} // namespace

template <class Row>
void Database::query(ItemFilter filter, const QString &search, int limit, Rows rows, Row row)
{
    const std::optional<QString> match = FTSQuery::make(search);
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
        Statement statement(*this,
                            QStringLiteral("SELECT ") + columns
                                + QStringLiteral(", snippet(items_fts, -1, '[', ']', '\u2026', 24)\n"
                                                 "FROM items_fts JOIN items i ON i.pk = items_fts.rowid\n"
                                                 "WHERE items_fts MATCH ? AND ")
                                + filterClause(filter)
                                + QStringLiteral("\nORDER BY bm25(items_fts, 5.0, 1.0, 8.0, 1.0, 2.0), i.created_at DESC\n"
                                                 "LIMIT ?"),
                            {*match, limit});
        while (statement.step())
            row(read(statement), statement.text(17));
    } else if (match) {
        // The ranking sorts every match: it carries only the row key and
        // the two sort keys, and the columns are read for the rows kept.
        Statement statement(*this,
                            QStringLiteral("SELECT ") + columns
                                + QStringLiteral("\nFROM (SELECT i.pk AS pk, bm25(items_fts, 5.0, 1.0, 8.0, 1.0, 2.0) AS rank,"
                                                 " i.created_at AS at\n"
                                                 "      FROM items_fts JOIN items i ON i.pk = items_fts.rowid\n"
                                                 "      WHERE items_fts MATCH ? AND ")
                                + filterClause(filter)
                                + QStringLiteral("\n      ORDER BY rank, at DESC LIMIT ?) AS best\n"
                                                 "CROSS JOIN items i ON i.pk = best.pk\n"
                                                 "ORDER BY best.rank, best.at DESC"),
                            {*match, limit});
        while (statement.step())
            row(read(statement), QString());
    } else {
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
