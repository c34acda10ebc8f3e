// A generated library of 100,000 items: search, listing and counts through
// Database, and the same search statement straight through SQLite, whose
// times are compared at the end.

#include "Database.h"
#include "Hashing.h"
#include "Item.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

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

void BM_Hits(benchmark::State &state, const std::string &name)
{
    Database &db = *library().db;
    const QString search = queries.at(name);
    size_t rows = 0;
    for (auto _ : state) {
        const QList<SearchHit> hits = db.hits(ItemFilter::all, search, 5001);
        rows = size_t(hits.size());
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["rows"] = double(rows);
}

// The statement of Database::hits, prepared, bound and stepped directly; every
// column is fetched as the app would need it, without building objects.
void BM_RawSearch(benchmark::State &state, const std::string &name)
{
    Library &lib = library();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(lib.path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    const QByteArray match = FTSQuery::make(queries.at(name))->toUtf8();
    const char *sql =
        "SELECT i.id,i.kind,i.method,i.created_at,i.title,i.text,i.asset,i.width,i.height,i.source_app,"
        "i.source_bundle,i.hash,i.note,i.ocr,i.description,i.favorite,i.ocr_done, "
        "snippet(items_fts, -1, '[', ']', '\xe2\x80\xa6', 24)\n"
        "FROM items_fts JOIN items i ON i.pk = items_fts.rowid\n"
        "WHERE items_fts MATCH ? AND 1=1\n"
        "ORDER BY bm25(items_fts, 5.0, 1.0, 8.0, 1.0, 2.0), i.created_at DESC\nLIMIT ?";
    size_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, match.constData(), int(match.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, 5001);
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < 18; ++c)
                benchmark::DoNotOptimize(sqlite3_column_blob(stmt, c));
            ++rows;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    state.counters["rows"] = double(rows);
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

// Prints the ratio of each Database::hits time to its raw statement's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[name, search] : queries) {
            const auto hits = times.find("BM_Hits/" + name);
            const auto raw = times.find("BM_RawSearch/" + name);
            if (hits == times.end() || raw == times.end() || raw->second <= 0)
                continue;
            const double ratio = hits->second / raw->second;
            std::printf("hits/raw %-7s %.3f %s\n", name.c_str(), ratio, ratio <= 1.15 ? "ok" : "ABOVE 1.15");
        }
    }

private:
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    for (const auto &[name, search] : queries) {
        benchmark::RegisterBenchmark(("BM_Hits/" + name).c_str(), BM_Hits, name)->Unit(benchmark::kMillisecond)->MinTime(3.0);
        benchmark::RegisterBenchmark(("BM_RawSearch/" + name).c_str(), BM_RawSearch, name)->Unit(benchmark::kMillisecond)->MinTime(3.0);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
