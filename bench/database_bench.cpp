// A generated library of 100,000 items: search, listing and counts through
// Database, and the same search statement straight through SQLite; the ratio
// of the two search times is printed at the end and should stay at or below
// 1.15.

#include "Database.h"
#include "Hashing.h"
#include "Item.h"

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

constexpr int libraryItems = 100000;

// Pronounceable words with a Zipf-like spread, so prefixes hit many items.
class Words {
public:
    Words()
    {
        const char *onsets[] = {"b", "c", "d", "f", "g", "l", "m", "n", "p", "r", "s", "t", "v", "pr", "st", "tr", "cl", "gr"};
        const char *vowels[] = {"a", "e", "i", "o", "u", "ai", "ou", "ea"};
        const char *codas[] = {"", "n", "r", "s", "t", "l", "nd", "ck", "m"};
        std::mt19937 rng(7);
        while (vocabulary.size() < 4000) {
            QString word;
            const int syllables = 1 + int(rng() % 3);
            for (int s = 0; s < syllables; ++s)
                word += QLatin1String(onsets[rng() % std::size(onsets)]) + QLatin1String(vowels[rng() % std::size(vowels)])
                        + QLatin1String(codas[rng() % std::size(codas)]);
            vocabulary.push_back(word);
        }
        std::vector<double> weights;
        for (size_t i = 0; i < vocabulary.size(); ++i)
            weights.push_back(1.0 / double(i + 1));
        pick = std::discrete_distribution<size_t>(weights.begin(), weights.end());
    }
    QString sentence(std::mt19937 &rng, int count)
    {
        QStringList words;
        for (int i = 0; i < count; ++i)
            words << vocabulary[pick(rng)];
        QString text = words.join(QLatin1Char(' '));
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    }
    std::vector<QString> vocabulary;

private:
    std::discrete_distribution<size_t> pick;
};

std::vector<Item> generateItems()
{
    Words words;
    std::mt19937 rng(42);
    std::vector<Item> items;
    items.reserve(libraryItems);
    const double start = 1.7e9;
    for (int i = 0; i < libraryItems; ++i) {
        Item item;
        item.id = Item::newID();
        item.createdAt = start + i * 37.0;
        item.title = words.sentence(rng, 3 + int(rng() % 6));
        switch (rng() % 10) {
        case 0: case 1: case 2: case 3: // images: snips and copies, with recognised text
            item.kind = ItemKind::image;
            item.method = rng() % 2 ? CaptureMethod::snip : CaptureMethod::clipboard;
            item.assetName = item.id + QStringLiteral(".png");
            item.width = 1440;
            item.height = 900;
            item.ocrText = words.sentence(rng, int(rng() % 120));
            item.ocrDone = true;
            item.hash = Hashing::sha256(QStringLiteral("image:%1").arg(i));
            break;
        case 4: case 5: case 6: // links
            item.kind = ItemKind::link;
            item.method = rng() % 3 ? CaptureMethod::clipboard : CaptureMethod::connector;
            item.text = QStringLiteral("https://%1.example.com/%2/%3").arg(words.vocabulary[rng() % 300],
                                                                          words.vocabulary[rng() % 2000]).arg(i);
            item.hash = Hashing::sha256(QStringLiteral("link:") + item.text);
            break;
        default: // text bodies
            item.kind = ItemKind::text;
            item.method = CaptureMethod::clipboard;
            item.text = words.sentence(rng, 20 + int(rng() % 200));
            item.hash = Hashing::sha256(QStringLiteral("text:") + item.text + QString::number(i));
            item.ocrDone = true;
            break;
        }
        if (rng() % 8 == 0)
            item.note = words.sentence(rng, 4 + int(rng() % 20));
        item.favorite = rng() % 20 == 0;
        item.sourceApp = QStringLiteral("Firefox");
        item.sourceBundleID = QStringLiteral("firefox");
        items.push_back(std::move(item));
    }
    return items;
}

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
        for (const Item &item : generateItems())
            shared->db->insert(item);
    }
    return *shared;
}

const std::map<std::string, QString> queries = {
    {"1word", QStringLiteral("pra")},
    {"2words", QStringLiteral("pra sta")},
    {"3words", QStringLiteral("pra sta ba")},
};

void BM_Insert100k(benchmark::State &state)
{
    const std::vector<Item> items = generateItems();
    for (auto _ : state) {
        auto fresh = std::make_unique<Library>();
        fresh->db = std::make_unique<Database>(fresh->path);
        for (const Item &item : items)
            fresh->db->insert(item);
        state.PauseTiming();
        shared = std::move(fresh);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * libraryItems);
}
BENCHMARK(BM_Insert100k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The statement of Database::hits, prepared, bound and stepped directly; every
// column is fetched, without building objects.
class RawSearch {
public:
    explicit RawSearch(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    }
    ~RawSearch() { sqlite3_close(db); }
    size_t run(const QByteArray &match)
    {
        static const char *sql =
            "SELECT i.id,i.kind,i.method,i.created_at,i.title,i.text,i.asset,i.width,i.height,i.source_app,"
            "i.source_bundle,i.hash,i.note,i.ocr,i.description,i.favorite,i.ocr_done, "
            "snippet(items_fts, -1, '[', ']', '\xe2\x80\xa6', 24)\n"
            "FROM items_fts JOIN items i ON i.pk = items_fts.rowid\n"
            "WHERE items_fts MATCH ? AND 1=1\n"
            "ORDER BY bm25(items_fts, 5.0, 1.0, 8.0, 1.0, 2.0), i.created_at DESC\nLIMIT ?";
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, match.constData(), int(match.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, 5001);
        size_t rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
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
    const QByteArray match = FTSQuery::make(search)->toUtf8();
    using Clock = std::chrono::steady_clock;
    double hitsTotal = 0, rawTotal = 0;
    size_t rows = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        rows = raw.run(match);
        const auto t1 = Clock::now();
        const QList<SearchHit> hits = lib.db->hits(ItemFilter::all, search, 5001);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(hits.data());
        const double rawSeconds = std::chrono::duration<double>(t1 - t0).count();
        const double hitsSeconds = std::chrono::duration<double>(t2 - t1).count();
        rawTotal += rawSeconds;
        hitsTotal += hitsSeconds;
        state.SetIterationTime(hitsSeconds);
    }
    state.counters["rows"] = double(rows);
    state.counters["raw_ms"] = 1000.0 * rawTotal / double(state.iterations());
    state.counters["ratio"] = hitsTotal / rawTotal;
    ratios[name] = hitsTotal / rawTotal;
}

void BM_BlankListing(benchmark::State &state)
{
    Database &db = *library().db;
    for (auto _ : state) {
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
    for (const auto &[name, ratio] : ratios)
        std::printf("hits/raw %-7s %.3f %s\n", name.c_str(), ratio, ratio <= 1.15 ? "ok" : "ABOVE 1.15");
    return 0;
}
