// A generated library of 100,000 items: search, listing and counts through
// Database, and the same search statement straight through SQLite; the ratio
// of the two search times is printed at the end and should stay at or below
// 1.15.

#include "BenchLibrary.h"
#include "Database.h"
#include "FTSQuery.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Times filling, searching, listing and counting a generated library through Database, and runs
// the search statement through plain SQLite for comparison. The benchmarks work on one library
// held in shared: the insert benchmark leaves its filled one there, and library() builds one if a
// filter skipped that step. The searches are registered in main, after the static registrations,
// so they run last and leave their ratios in a map that main prints. In Library, the database is
// declared after its directory, so it closes before the directory is removed.
struct Library {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("trovella.sqlite"));
    std::unique_ptr<Database> db;
};

std::unique_ptr<Library> shared;

Library &library()
{
    if (!shared) {
        shared = std::make_unique<Library>();
        shared->db = std::make_unique<Database>(shared->path);
        BenchLibrary::fill(*shared->db);
    }
    return *shared;
}

// The key serves as the benchmark's name suffix, the lookup in BM_Hits and the key in ratios.
const std::map<std::string, QString> queries = {
    {"1word", QStringLiteral("pra")},
    {"2words", QStringLiteral("pra sta")},
    {"3words", QStringLiteral("pra sta ba")},
};

void BM_Insert100k(benchmark::State &state)
{
    // Generated before the loop, so only creating the database and inserting are timed.
    const std::vector<Item> items = BenchLibrary::items();
    for (auto _ : state) {
        auto fresh = std::make_unique<Library>();
        fresh->db = std::make_unique<Database>(fresh->path);
        for (const Item &item : items)
            fresh->db->insert(item);
        state.PauseTiming();
        // Destroying a library left by an earlier run happens here, with the clock stopped.
        shared = std::move(fresh);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BenchLibrary::itemCount);
}
// Real time includes waiting for the disk, which CPU time would leave out.
BENCHMARK(BM_Insert100k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The statement of Database::hits, prepared, bound and stepped directly; every
// column is fetched, without building objects.
class RawSearch {
public:
    explicit RawSearch(const QString &path)
    {
        // There is no create flag, so the library's file must exist before this opens it.
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    }
    ~RawSearch() { sqlite3_close(db); }
    size_t run(const QByteArray &match)
    {
        // Selects 18 columns, the snippet last. bm25 gives better matches lower values, so
        // ascending order puts the best first, and ties go to the newest. Keep the text in step
        // with Database::hits, or the ratio compares different work.
        static const char *sql =
            "SELECT i.id,i.kind,i.method,i.created_at,i.title,i.text,i.asset,i.width,i.height,i.source_app,"
            "i.source_bundle,i.hash,i.note,i.ocr,i.description,i.favorite,i.ocr_done, "
            "snippet(items_fts, -1, '[', ']', '\xe2\x80\xa6', 24)\n"
            "FROM items_fts JOIN items i ON i.pk = items_fts.rowid\n"
            "WHERE items_fts MATCH ? AND 1=1\n"
            "ORDER BY bm25(items_fts, 5.0, 1.0, 8.0, 1.0, 2.0), i.created_at DESC\nLIMIT ?";
        sqlite3_stmt *stmt = nullptr;
        // Prepared anew on each run, so compiling the statement is part of the raw time.
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, match.constData(), int(match.size()), SQLITE_TRANSIENT);
        // The same limit that BM_Hits passes to hits; change both together.
        sqlite3_bind_int64(stmt, 2, 5001);
        size_t rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // The bound must equal the number of selected columns.
            for (int c = 0; c < 18; ++c)
                benchmark::DoNotOptimize(sqlite3_column_blob(stmt, c));
            ++rows;
        }
        sqlite3_finalize(stmt);
        return rows;
    }

private:
    sqlite3 *db = nullptr;
};

std::map<std::string, double> ratios;

// Database::hits, alternating with the raw statement so both see the same
// machine load. The reported time is that of hits.
void BM_Hits(benchmark::State &state, const std::string &name)
{
    Library &lib = library();
    RawSearch raw(lib.path);
    const QString search = queries.at(name);
    // Built outside the loop, so the raw time excludes making the match expression, while hits
    // receives the plain search text.
    const QByteArray match = FTSQuery::make(search)->toUtf8();
    using Clock = std::chrono::steady_clock;
    double hitsTotal = 0, rawTotal = 0;
    size_t rows = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        rows = raw.run(match);
        const auto t1 = Clock::now();
        const QList<SearchHit> hits = lib.db->hits(ItemFilter::all, search, 5001);
        // Taken while the list is still alive, so freeing it is not counted.
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(hits.data());
        const double rawSeconds = std::chrono::duration<double>(t1 - t0).count();
        const double hitsSeconds = std::chrono::duration<double>(t2 - t1).count();
        rawTotal += rawSeconds;
        hitsTotal += hitsSeconds;
        // Only this time counts towards MinTime; the raw runs lengthen the benchmark beyond it.
        state.SetIterationTime(hitsSeconds);
    }
    state.counters["rows"] = double(rows);
    state.counters["raw_ms"] = 1000.0 * rawTotal / double(state.iterations());
    state.counters["ratio"] = hitsTotal / rawTotal;
    // The library may call this function several times with growing iteration counts; the last
    // call's ratio stays. Totals of 4.4 s and 4.0 s give 1.1.
    ratios[name] = hitsTotal / rawTotal;
}

void BM_BlankListing(benchmark::State &state)
{
    Database &db = *library().db;
    for (auto _ : state) {
        // Unlike in BM_Hits, freeing the list falls inside the measured time.
        const QList<SearchHit> hits = db.hits(ItemFilter::all, QString(), 5001);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_BlankListing)->Unit(benchmark::kMillisecond);

void BM_Counts(benchmark::State &state)
{
    Database &db = *library().db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.counts());
}
BENCHMARK(BM_Counts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    for (const auto &[name, search] : queries)
        benchmark::RegisterBenchmark(("BM_Hits/" + name).c_str(), BM_Hits, name)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->MinTime(3.0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Lists just the searches that ran. The comparison uses the unrounded ratio, so 1.1504 prints
    // as 1.150 but is marked above. The exit code does not depend on it.
    for (const auto &[name, ratio] : ratios)
        std::printf("hits/raw %-7s %.3f %s\n", name.c_str(), ratio, ratio <= 1.15 ? "ok" : "ABOVE 1.15");
    return 0;
}
