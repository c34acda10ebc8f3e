/*
 * Runs the library's listing and its full-text search through one template, which hands each row
 * to a callback. hits() asks for excerpts and items() does not; both collect rows in query order.
 * A blank search lists the newest items first, while other text goes through FTSQuery::make and is
 * ranked by relevance.
 */
#include "Database.h"

#include "DatabaseStatement.h"

namespace {

QString filterClause(ItemFilter filter)
{
    switch (filter) {
    // A condition that always holds lets query() append the clause after WHERE or AND without a
    // special case.
    case ItemFilter::all: return QStringLiteral("1=1");
    case ItemFilter::snips: return QStringLiteral("i.method='snip'");
    case ItemFilter::images: return QStringLiteral("i.kind='image'");
    case ItemFilter::links: return QStringLiteral("i.kind='link'");
    case ItemFilter::text: return QStringLiteral("i.kind='text'");
    case ItemFilter::favorites: return QStringLiteral("i.favorite=1");
    }
    return QStringLiteral("1=1");
}

} // namespace

template <class Row>
void Database::query(ItemFilter filter, const QString &search, int limit, bool excerpts, Row row)
{
    const std::optional<QString> match = FTSQuery::make(search);
    // Text that yields no match expression finds nothing, instead of falling through to the full
    // listing.
    if (!match && !search.trimmed().isEmpty())
        return;

    // Held until the last row is delivered, so row runs under the lock and should only store what
    // it is given.
    std::lock_guard guard(lock);
    if (match) {
        // snippet() costs a third of the statement: only asked for when returned.
        const QString excerpt =
            excerpts ? QStringLiteral(", snippet(items_fts, -1, '[', ']', '\u2026', 24)") : QString();
        // bm25() gives better matches smaller numbers, so ascending order puts the best first. Its
        // weights favour the third indexed column (8.0), then the first (5.0).
        Statement statement(*this,
                            QStringLiteral("SELECT ") + itemColumns() + excerpt
                                + QStringLiteral("\nFROM items_fts JOIN items i ON i.pk = items_fts.rowid\n"
                                                 "WHERE items_fts MATCH ? AND ")
                                + filterClause(filter)
                                + QStringLiteral("\nORDER BY bm25(items_fts, 5.0, 1.0, 8.0, 1.0, 2.0), i.created_at DESC\n"
                                                 "LIMIT ?"),
                            {*match, limit});
        while (statement.step())
            row(statement.item(), excerpts ? statement.text(17) : QString());
    } else {
        // i.pk settles the order of items with equal times, so repeated listings agree.
        Statement statement(*this,
                            QStringLiteral("SELECT ") + itemColumns() + QStringLiteral(" FROM items i WHERE ")
                                + filterClause(filter) + QStringLiteral("\nORDER BY i.created_at DESC, i.pk DESC LIMIT ?"),
                            {limit});
        while (statement.step())
            row(statement.item(), QString());
    }
}

QList<SearchHit> Database::hits(ItemFilter filter, const QString &search, int limit)
{
    QList<SearchHit> result;
    query(filter, search, limit, true,
          [&](Item &&item, QString &&excerpt) { result.append({std::move(item), std::move(excerpt)}); });
    return result;
}

QList<Item> Database::items(ItemFilter filter, const QString &search, int limit)
{
    QList<Item> result;
    query(filter, search, limit, false, [&](Item &&item, QString &&) { result.append(std::move(item)); });
    return result;
}
