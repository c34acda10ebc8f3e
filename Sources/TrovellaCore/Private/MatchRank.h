#pragma once

// The ranking searches sort by. trovella_rank(items_fts, sz, hits, w0, ...)
// gives exactly what bm25(items_fts, w0, ...) gives, with the same
// arithmetic in the same order, but cheaper:
// - sz is the row's items_fts_docsize.sz, read by the query's own join
//   instead of one lookup statement per row;
// - hits, when not NULL, holds for each phrase of the match the number of
//   rows of the whole table it is in (native 64-bit integers), counted by
//   the caller, so a query over part of the rows ranks them as one over all
//   of them would.
// A NULL or unreadable sz, or hits that do not fit the match, make the
// function find the same figures the way bm25 does.

#include <QByteArray>

#include <vector>

struct sqlite3;

namespace MatchRank {

// The column weights of every search: title, body, note, ocr, description.
inline constexpr const char *weights = "5.0, 1.0, 8.0, 1.0, 2.0";

// Makes trovella_rank available on the connection; false when SQLite has no FTS5.
bool install(sqlite3 *db);

// The hits argument for these counts.
QByteArray packHits(const std::vector<qint64> &counts);

} // namespace MatchRank
