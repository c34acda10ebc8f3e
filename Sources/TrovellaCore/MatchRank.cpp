/*
 * Adds a BM25 ranking function, trovella_rank, to FTS5. Argument 0 may be the row's docsize record
 * and argument 1 a blob from packHits; when one is not usable, the same figure is asked of FTS5
 * instead. Later arguments are column weights. Figures shared by a statement's rows are built on
 * the first row and kept as FTS5 auxiliary data, so later rows add their own length and phrase
 * hits. install must run on a connection before a query there names the function.
 */
#include "MatchRank.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace {

// What stays the same for every row of one statement.
struct Figures {
    int phrases = 0;
    double averageLength = 0;
    std::vector<double> inverseFrequency;
    // Indexed by column number; a column past the end weighs 1.
    std::vector<double> columnWeight;
};

int countRow(const Fts5ExtensionApi *, Fts5Context *, void *count)
{
    ++*static_cast<qint64 *>(count);
    return SQLITE_OK;
}

// The counts the caller passed, when there is one for each phrase.
std::optional<std::vector<qint64>> passedHits(sqlite3_value *value, int phrases)
{
    // A blob of another size is refused whole, so counts are not paired with the wrong phrases:
    // three phrases need exactly 24 bytes.
    if (sqlite3_value_type(value) != SQLITE_BLOB || sqlite3_value_bytes(value) != phrases * int(sizeof(qint64)))
        return std::nullopt;
    std::vector<qint64> hits(size_t(phrases), 0);
    if (phrases > 0)
        std::memcpy(hits.data(), sqlite3_value_blob(value), hits.size() * sizeof(qint64));
    return hits;
}

Figures *figuresOf(const Fts5ExtensionApi *api, Fts5Context *fts, int count, sqlite3_value **values, int &rc)
{
    if (auto *known = static_cast<Figures *>(api->xGetAuxdata(fts, 0)))
        return known;
    auto *f = new Figures;
    f->phrases = api->xPhraseCount(fts);
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc == SQLITE_OK)
        f->averageLength = double(tokens) / double(rows);
    const std::optional<std::vector<qint64>> passed = passedHits(values[1], f->phrases);
    for (int i = 0; rc == SQLITE_OK && i < f->phrases; ++i) {
        qint64 hits = 0;
        if (passed)
            hits = (*passed)[size_t(i)];
        else
            rc = api->xQueryPhrase(fts, i, &hits, countRow);
        double idf = std::log((double(rows - hits) + 0.5) / (double(hits) + 0.5));
        // A phrase in half the rows or more has a logarithm of zero or less, so a match would not
        // raise the score. With 100 rows, 10 hits give ln(90.5 / 10.5), about 2.15; 60 hits give a
        // negative value, replaced by 1e-6.
        if (idf <= 0.0)
            idf = 1e-6;
        f->inverseFrequency.push_back(idf);
    }
    for (int i = 2; i < count; ++i)
        f->columnWeight.push_back(sqlite3_value_double(values[i]));
    // FTS5 takes ownership here and runs the deleter even when the call fails, so deleting f
    // afterwards would free it twice.
    if (rc == SQLITE_OK)
        rc = api->xSetAuxdata(fts, f, [](void *p) { delete static_cast<Figures *>(p); });
    else
        delete f;
    return rc == SQLITE_OK ? f : nullptr;
}

// The sum of the column sizes in a docsize record: one varint per column.
std::optional<qint64> rowLength(sqlite3_value *value)
{
    if (sqlite3_value_type(value) != SQLITE_BLOB)
        return std::nullopt;
    const auto *p = static_cast<const unsigned char *>(sqlite3_value_blob(value));
    const auto *end = p + sqlite3_value_bytes(value);
    qint64 total = 0;
    while (p < end) {
        quint64 v = 0;
        int n = 0;
        for (; n < 8 && p + n < end; ++n) {
            // Seven bits a byte, highest first, the top bit meaning that more follow: 81 05 gives
            // 1 * 128 + 5 = 133.
            v = (v << 7) | (p[n] & 0x7f);
            if (!(p[n] & 0x80))
                break;
        }
        // A ninth byte carries eight bits and no continuation flag. Otherwise, reaching the end
        // inside a number rejects the record, and rank falls back to xColumnSize.
        if (n == 8 && p + 8 < end)
            v = (v << 8) | p[8];
        else if (p + n >= end)
            return std::nullopt;
        p += n + 1;
        total += qint64(v);
    }
    return total;
}

void rank(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context, int count, sqlite3_value **values)
{
    if (count < 2) {
        sqlite3_result_error(context, "trovella_rank: wrong number of arguments", -1);
        return;
    }
    int rc = SQLITE_OK;
    const Figures *f = figuresOf(api, fts, count, values, rc);
    if (!f) {
        sqlite3_result_error_code(context, rc);
        return;
    }
    double length = 0;
    if (const std::optional<qint64> known = rowLength(values[0])) {
        length = double(*known);
    } else {
        int tokens = 0;
        rc = api->xColumnSize(fts, -1, &tokens);
        if (rc != SQLITE_OK) {
            sqlite3_result_error_code(context, rc);
            return;
        }
        length = double(tokens);
    }
    const double k1 = 1.2;
    const double b = 0.75;
    double score = 0.0;
    for (int i = 0; i < f->phrases; ++i) {
        double frequency = 0.0;
        Fts5PhraseIter at;
        int column = 0;
        int offset = 0;
        rc = api->xPhraseFirst(fts, i, &at, &column, &offset);
        if (rc != SQLITE_OK) {
            sqlite3_result_error_code(context, rc);
            return;
        }
        for (; column >= 0; api->xPhraseNext(fts, &at, &column, &offset))
            frequency += size_t(column) < f->columnWeight.size() ? f->columnWeight[size_t(column)] : 1.0;
        // One hit of weight 1 in a row of average length gives 2.2 / 2.2 = 1, so the phrase adds
        // its inverse frequency; two hits give 4.4 / 3.2, or 1.375 times it.
        score += f->inverseFrequency[size_t(i)]
                 * ((frequency * (k1 + 1.0)) / (frequency + k1 * (1 - b + b * length / f->averageLength)));
    }
    // Negated so that ascending order puts the best match first.
    sqlite3_result_double(context, -1.0 * score);
}

} // namespace

bool MatchRank::install(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    // The fts5() function writes its API pointer into api during the step, so api is tested after
    // that.
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    return api && api->xCreateFunction(api, "trovella_rank", nullptr, rank, nullptr) == SQLITE_OK;
}

QByteArray MatchRank::packHits(const std::vector<qint64> &counts)
{
    // Copies the counts in the machine's own byte order, which passedHits reads back with memcpy;
    // they must follow the query's phrase order.
    return QByteArray(reinterpret_cast<const char *>(counts.data()), qsizetype(counts.size() * sizeof(qint64)));
}
