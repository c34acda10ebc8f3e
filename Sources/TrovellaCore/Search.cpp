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

} // namespace

QList<SearchHit> Database::hits(ItemFilter filter, const QString &search, int limit)
{
    const std::optional<QString> query = FTSQuery::make(search);
    if (!query && !search.trimmed().isEmpty())
        return {};

    std::lock_guard guard(lock);
    QList<SearchHit> result;
    if (query) {
        Statement statement(*this,
                            QStringLiteral("SELECT ") + itemColumns()
                                + QStringLiteral(", snippet(items_fts, -1, '[', ']', '\u2026', 24)\n"
                                                 "FROM items_fts JOIN items i ON i.pk = items_fts.rowid\n"
                                                 "WHERE items_fts MATCH ? AND ")
                                + filterClause(filter)
                                + QStringLiteral("\nORDER BY bm25(items_fts, 5.0, 1.0, 8.0, 1.0, 2.0), i.created_at DESC\n"
                                                 "LIMIT ?"),
                            {*query, limit});
        while (statement.step())
            result.append({statement.item(), statement.text(17)});
    } else {
        Statement statement(*this,
                            QStringLiteral("SELECT ") + itemColumns() + QStringLiteral(" FROM items i WHERE ")
                                + filterClause(filter) + QStringLiteral("\nORDER BY i.created_at DESC, i.pk DESC LIMIT ?"),
                            {limit});
        while (statement.step())
            result.append({statement.item(), QString()});
    }
    return result;
}

QList<Item> Database::items(ItemFilter filter, const QString &search, int limit)
{
    QList<Item> result;
    const QList<SearchHit> found = hits(filter, search, limit);
    result.reserve(found.size());
    for (const SearchHit &hit : found)
        result.append(hit.item);
    return result;
}
