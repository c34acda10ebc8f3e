// The app side of searching at scale: LibraryStore and QuickSearchModel over
// generated libraries of 100,000 items (and 1,000,000 with
// TROVELLA_BENCH_MILLION=1; generating them takes minutes) in two
// vocabularies: 30 words, so a query matches most items (the worst case), and
// 20,000 words with Zipf frequencies (the typical case). Measured: a search,
// a reload with counts and a quick search from request to published result;
// the counts alone; start to the first listing (and to the counts); and, while 11 keystrokes 150 ms
// apart run through the store and the quick-search model, the longest block
// of the UI thread (a 1 ms QTimer heartbeat) and the time from the last key
// to its published result. The library window over the same libraries: start
// (opening the library, the store and the window) to the window painted, to
// the first listing and to the listing painted; and a grid scroll step with
// its repaint, 60 steps a second, while thumbnails load; and the resident
// memory after the grid was scrolled to its end and back. Targets: longest
// block <= 16 ms; last key to result <= 100 ms at 100k and <= 300 ms at 1M
// in both vocabularies; window painted <= 0.3 s and first listing <= 0.5 s
// at 1M; grid repaint < 16 ms; memory after scrolling <= 200 MiB.

#include "Appearance.h"
#include "AppServices.h"
#include "CaptureSettings.h"
#include "Database.h"
#include "FakePasteboard.h"
#include "FakeTextRecognizer.h"
#include "FakeWorkspace.h"
#include "Hashing.h"
#include "Item.h"
#include "ItemGrid.h"
#include "LibraryStore.h"
#include "LibraryWindow.h"
#include "QuickSearchModel.h"
#include "TemporaryHome.h"
#include "ThumbnailCache.h"
#include "TrovellaPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

enum class Vocabulary { typical, worst };

// Pronounceable words; the first ones are the most frequent.
std::vector<QString> vocabulary(Vocabulary kind)
{
    const char *onsets[] = {"b", "c", "d", "f", "g", "l", "m", "n", "p", "r", "s", "t", "v", "pr", "st", "tr", "cl", "gr"};
    const char *vowels[] = {"a", "e", "i", "o", "u", "ai", "ou", "ea"};
    const char *codas[] = {"", "n", "r", "s", "t", "l", "nd", "ck", "m"};
    const size_t count = kind == Vocabulary::worst ? 30 : 20000;
    std::mt19937 rng(7);
    std::vector<QString> words;
    QSet<QString> seen;
    while (words.size() < count) {
        QString word;
        const int syllables = 1 + int(rng() % 3);
        for (int s = 0; s < syllables; ++s)
            word += QLatin1String(onsets[rng() % std::size(onsets)]) + QLatin1String(vowels[rng() % std::size(vowels)])
                    + QLatin1String(codas[rng() % std::size(codas)]);
        if (word.size() >= 3 && !seen.contains(word)) {
            seen.insert(word);
            words.push_back(word);
        }
    }
    return words;
}

struct Library {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("trovella.sqlite"));
    std::unique_ptr<Database> db;
    std::vector<QString> words;
};

std::map<std::pair<int, Vocabulary>, std::unique_ptr<Library>> libraries;

void generate(Library &l, int size);

// With TROVELLA_BENCH_LIBRARIES set to a folder, each library is generated
// there once and reused by later runs (and by other builds of this program).
Library &library(int size, Vocabulary kind)
{
    auto &slot = libraries[{size, kind}];
    if (slot)
        return *slot;
    slot = std::make_unique<Library>();
    Library &l = *slot;
    l.words = vocabulary(kind);
    const QString kept = qEnvironmentVariable("TROVELLA_BENCH_LIBRARIES");
    if (kept.isEmpty()) {
        l.db = std::make_unique<Database>(l.path);
        generate(l, size);
        return l;
    }
    l.path = kept + QStringLiteral("/library-%1-%2.sqlite")
                        .arg(size)
                        .arg(kind == Vocabulary::typical ? QStringLiteral("typical") : QStringLiteral("worst"));
    if (!QFile::exists(l.path)) {
        const QString partial = l.path + QStringLiteral(".part");
        QFile::remove(partial);
        l.db = std::make_unique<Database>(partial);
        generate(l, size);
        l.db.reset();
        QFile::rename(partial, l.path);
    }
    l.db = std::make_unique<Database>(l.path);
    return l;
}

void generate(Library &l, int size)
{
    std::vector<double> weights;
    for (size_t i = 0; i < l.words.size(); ++i)
        weights.push_back(1.0 / double(i + 1));
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    std::mt19937 rng(42);
    auto sentence = [&](int count) {
        QStringList words;
        for (int i = 0; i < count; ++i)
            words << l.words[pick(rng)];
        return words.join(QLatin1Char(' '));
    };
    l.db->exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < size; ++i) {
        Item item;
        item.id = Item::newID();
        item.createdAt = 1.7e9 + i * 37.0;
        item.title = sentence(3 + int(rng() % 6));
        switch (rng() % 10) {
        case 0: case 1: case 2: case 3:
            item.kind = ItemKind::image;
            item.method = rng() % 2 ? CaptureMethod::snip : CaptureMethod::clipboard;
            item.assetName = item.id + QStringLiteral(".png");
            item.width = 1440;
            item.height = 900;
            item.ocrText = sentence(int(rng() % 120));
            // A few still wait for recognition, as after an interrupted run.
            item.ocrDone = rng() % 1000 != 0;
            break;
        case 4: case 5: case 6:
            item.kind = ItemKind::link;
            item.method = CaptureMethod::clipboard;
            item.text = QStringLiteral("https://%1.example.com/%2").arg(l.words[rng() % l.words.size()]).arg(i);
            item.ocrDone = true;
            break;
        default:
            item.kind = ItemKind::text;
            item.method = CaptureMethod::clipboard;
            item.text = sentence(20 + int(rng() % 200));
            item.ocrDone = true;
            break;
        }
        if (rng() % 8 == 0)
            item.note = sentence(4 + int(rng() % 20));
        item.favorite = rng() % 20 == 0;
        item.hash = Hashing::sha256(QStringLiteral("bench:%1").arg(i));
        l.db->insert(item);
        if (i % 50000 == 49999) {
            l.db->exec(QStringLiteral("COMMIT"));
            l.db->exec(QStringLiteral("BEGIN"));
        }
    }
    l.db->exec(QStringLiteral("COMMIT"));
}

// A store over fakes, listed once.
struct Store {
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    std::unique_ptr<LibraryStore> store;
    explicit Store(Database &db)
    {
        store = std::make_unique<LibraryStore>(
            db, pasteboard, LibraryStore::Platform{&workspace, std::make_shared<FakeTextRecognizer>()});
    }
};

template <class Done>
void spinUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

double seconds(QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// A word a user would look for: of middling rank in the typical vocabulary
// (the most frequent ones are in nearly every item), any in the worst.
const QString &searchWord(const Library &l, int n)
{
    const size_t base = l.words.size() > 1000 ? 150 : 0;
    return l.words[base + size_t(n) % std::min<size_t>(l.words.size(), 30)];
}

// Each iteration changes the search text.
QString query(const Library &l, int iteration, int words)
{
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts << searchWord(l, iteration + i * 7);
    return parts.join(QLatin1Char(' '));
}

void storeSearch(benchmark::State &state, int size, Vocabulary kind)
{
    Library &l = library(size, kind);
    Store s(*l.db);
    spinUntil([&] { return !s.store->isListing(); });
    int iteration = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        s.store->setSearchText(query(l, iteration++, 2));
        spinUntil([&] { return !s.store->isListing(); });
        state.SetIterationTime(seconds(timer));
    }
    s.store->shutdown();
}

void storeReload(benchmark::State &state, int size, Vocabulary kind)
{
    Library &l = library(size, kind);
    Store s(*l.db);
    spinUntil([&] { return !s.store->isListing(); });
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        s.store->reload();
        spinUntil([&] { return !s.store->isListing(); });
        state.SetIterationTime(seconds(timer));
    }
    s.store->shutdown();
}

void counts(benchmark::State &state, int size, Vocabulary kind)
{
    Library &l = library(size, kind);
    Database reader(l.path, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.counts());
}

void pendingScan(benchmark::State &state, int size, Vocabulary kind)
{
    Library &l = library(size, kind);
    Database reader(l.path, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.pendingOCR());
}

void quickSearch(benchmark::State &state, int size, Vocabulary kind)
{
    Library &l = library(size, kind);
    QuickSearchModel model(*l.db);
    int iteration = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        model.setQuery(query(l, iteration++, 1));
        spinUntil([&] { return !model.isSearching(); });
        state.SetIterationTime(seconds(timer));
    }
}

void startToFirstListing(benchmark::State &state, int size, Vocabulary kind)
{
    Library &l = library(size, kind);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Store s(*l.db);
        const double constructed = seconds(timer);
        double listed = 0;
        QObject::connect(s.store.get(), &LibraryStore::itemsChanged, [&] {
            if (listed == 0)
                listed = seconds(timer);
        });
        spinUntil([&] { return !s.store->isListing(); });
        state.SetIterationTime(listed);
        state.counters["constructor_ms"] = constructed * 1000;
        state.counters["with_counts_ms"] = seconds(timer) * 1000;
        s.store->shutdown();
    }
}

// Eleven keys 150 ms apart; a 1 ms heartbeat on the UI thread finds its
// longest block.
template <class Type, class Busy>
void typing(benchmark::State &state, const Library &l, Type type, Busy busy)
{
    QString text = searchWord(l, 0);
    for (int n = 1; text.size() < 11; ++n)
        text += QLatin1Char(' ') + searchWord(l, n);
    text = text.left(11);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = clock.nsecsElapsed(), longest = 0;
        QTimer heartbeat;
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        heartbeat.start();
        qint64 lastKey = 0;
        for (int key = 1; key <= text.size(); ++key) {
            const qint64 due = qint64(key - 1) * 150'000'000;
            while (clock.nsecsElapsed() < due)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
            last = clock.nsecsElapsed();
            lastKey = last;
            type(text.left(key));
            const qint64 after = clock.nsecsElapsed();
            longest = std::max(longest, after - last);
            last = after;
        }
        spinUntil([&] { return !busy(); });
        const qint64 published = clock.nsecsElapsed();
        heartbeat.stop();
        state.SetIterationTime(double(published - lastKey) / 1e9);
        state.counters["longest_block_ms"] = double(longest) / 1e6;
        state.counters["last_key_to_result_ms"] = double(published - lastKey) / 1e6;
    }
}

void typingStore(benchmark::State &state, int size, Vocabulary kind)
{
    Library &l = library(size, kind);
    Store s(*l.db);
    spinUntil([&] { return !s.store->isListing(); });
    typing(state, l, [&](const QString &text) { s.store->setSearchText(text); },
           [&] { return s.store->isListing(); });
    s.store->shutdown();
}

void typingQuick(benchmark::State &state, int size, Vocabulary kind)
{
    Library &l = library(size, kind);
    QuickSearchModel model(*l.db);
    typing(state, l, [&](const QString &text) { model.setQuery(text); }, [&] { return model.isSearching(); });
}

// Tells when a window has been painted: the outermost event whose handling
// delivered paint events to the window's widgets has returned (the backing
// store is flushed by then).
class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    QWidget *watched = nullptr;
    std::function<void()> painted;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Workers' event loops come through here too.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (event->type() == QEvent::Paint && watched && receiver->isWidgetType()
            && static_cast<QWidget *>(receiver)->window() == watched)
            paintSeen_ = true;
        if (depth_ == 0)
            started_.start();
        ++depth_;
        const bool result = QApplication::notify(receiver, event);
        if (--depth_ == 0 && paintSeen_) {
            paintSeen_ = false;
            if (painted)
                painted();
        }
        return result;
    }

    // How long the event that painted took.
    double paintSeconds() const { return double(started_.nsecsElapsed()) / 1e9; }

private:
    int depth_ = 0;
    bool paintSeen_ = false;
    QElapsedTimer started_;
};

BenchApplication &benchApp()
{
    return *static_cast<BenchApplication *>(QCoreApplication::instance());
}

// The library window as the app opens it, over settings of its own.
struct Window {
    QTemporaryDir config;
    QSettings defaults{config.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat};
    CaptureSettings settings{defaults};
    std::unique_ptr<LibraryWindow> window;
    explicit Window(LibraryStore &store)
    {
        AppServices::shared().settings = &settings;
        window = std::make_unique<LibraryWindow>(store, settings);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        benchApp().watched = window.get();
    }
    ~Window()
    {
        benchApp().watched = nullptr;
        benchApp().painted = nullptr;
        window.reset();
        AppServices::shared().settings = nullptr;
    }
};

// Every image item of the first listing gets a thumbnail file: links to one
// photo-like JPEG of the stored thumbnails' size.
Database &giveThumbnails(Database &db)
{
    TrovellaPaths::ensure();
    const QString source = TrovellaPaths::thumbs() + QStringLiteral("/bench-source.jpg");
    if (!QFile::exists(source)) {
        QImage image(720, 450, QImage::Format_RGB32);
        std::mt19937 rng(3);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x + int(rng() % 40)) % 256, (y * 2 + int(rng() % 40)) % 256, (x ^ y) % 256));
        image.save(source, "JPEG", 82);
    }
    for (const Item &item : db.items(ItemFilter::all, QString(), 5001))
        if (const auto thumb = item.thumbPath(); thumb && !QFile::exists(*thumb))
            QFile::link(source, *thumb);
    return db;
}

// A window over a library with thumbnails, shown and its grid listed.
struct ShownGrid {
    Store s;
    Window w;
    ItemGrid *grid = nullptr;
    explicit ShownGrid(Library &l)
        : s(giveThumbnails(*l.db)), w(*s.store)
    {
        w.window->show();
        spinUntil([&] { return !s.store->isListing() && w.window->findChild<ItemGrid *>(); });
        grid = w.window->findChild<ItemGrid *>();
    }
};

void startToWindowPainted(benchmark::State &state, int size, Vocabulary kind)
{
    Library &l = library(size, kind);
    giveThumbnails(*l.db);
    for (auto _ : state) {
        QElapsedTimer timer;
        double painted = 0, listed = 0, listingPainted = 0, counted = 0, storeMade = 0, windowMade = 0, paintTook = 0;
        timer.start();
        {
            // The app opens its library, makes the store and then the window.
            Database db(l.path);
            Store s(db);
            storeMade = seconds(timer);
            QObject::connect(s.store.get(), &LibraryStore::itemsChanged, [&] {
                if (listed == 0)
                    listed = seconds(timer);
            });
            QObject::connect(s.store.get(), &LibraryStore::countsChanged, [&] {
                if (counted == 0)
                    counted = seconds(timer);
            });
            Window w(*s.store);
            benchApp().painted = [&] {
                if (painted == 0) {
                    painted = seconds(timer);
                    paintTook = benchApp().paintSeconds();
                }
                if (listed != 0 && listingPainted == 0 && w.window->findChild<ItemGrid *>())
                    listingPainted = seconds(timer);
            };
            windowMade = seconds(timer);
            w.window->show();
            spinUntil([&] { return listingPainted != 0 && counted != 0 && !s.store->isListing(); });
            s.store->shutdown();
        }
        state.SetIterationTime(painted);
        state.counters["store_made_ms"] = storeMade * 1000;
        state.counters["window_made_ms"] = windowMade * 1000;
        state.counters["window_painted_ms"] = painted * 1000;
        state.counters["first_paint_took_ms"] = paintTook * 1000;
        state.counters["first_listing_ms"] = listed * 1000;
        state.counters["listing_painted_ms"] = listingPainted * 1000;
        state.counters["counts_ms"] = counted * 1000;
    }
}

// One wheel notch down the grid and its repaint, 60 a second, while the
// thumbnails of the cells coming into view load; from the top again at the end.
void gridScroll(benchmark::State &state, int size, Vocabulary kind)
{
    ShownGrid shown(library(size, kind));
    ItemGrid *grid = shown.grid;
    QScrollBar *bar = grid->verticalScrollBar();
    const int step = QApplication::wheelScrollLines() * bar->singleStep();
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(bar->value() + step >= bar->maximum() ? 0 : bar->value() + step);
        grid->viewport()->repaint();
        const double repaint = seconds(frame);
        state.SetIterationTime(repaint);
        longest = std::max(longest, repaint);
        // Arrived thumbnails are drawn before the next step.
        while (frame.nsecsElapsed() < 16'666'667)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    }
    state.counters["longest_ms"] = longest * 1000;
    state.counters["items"] = double(shown.s.store->items().size());
    state.counters["columns"] = grid->columns();
    shown.s.store->shutdown();
}

// Resident memory in MiB from /proc/self/status: all of it, and its
// anonymous part (the file-backed rest is pages of mapped files the kernel
// may drop at any time).
std::pair<double, double> residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0, anon = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmRSS:")
                rss = parts[1].toDouble() / 1024;
            else if (parts.size() >= 2 && parts[0] == "RssAnon:")
                anon = parts[1].toDouble() / 1024;
        }
    return {rss, anon};
}

// The grid scrolled a screen at a time from the top to the bottom of the
// listing and back, each screen's thumbnails loaded before the next step;
// then the process's resident memory. Run it alone (--benchmark_filter), so
// no other library sits in the process. Target: at most 200 MiB.
void gridScrollMemory(benchmark::State &state, int size, Vocabulary kind)
{
    ShownGrid shown(library(size, kind));
    ItemGrid *grid = shown.grid;
    QScrollBar *bar = grid->verticalScrollBar();
    QThreadPool &loads = ThumbnailCache::shared().pool();
    auto settle = [&] {
        grid->viewport()->repaint();
        QElapsedTimer waited;
        waited.start();
        do
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        while (waited.elapsed() < 4 || loads.activeThreadCount() > 0);
        QCoreApplication::processEvents();
    };
    settle();
    const auto [startRSS, startAnon] = residentMiB();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const int page = qMax(1, bar->pageStep());
        for (int y = 0; y < bar->maximum(); y += page) {
            bar->setValue(y);
            settle();
        }
        for (int y = bar->maximum(); y > 0; y -= page) {
            bar->setValue(y);
            settle();
        }
        bar->setValue(0);
        settle();
        state.SetIterationTime(seconds(timer));
    }
    const auto [rss, anon] = residentMiB();
    state.counters["rss_start_MiB"] = startRSS;
    state.counters["rss_MiB"] = rss;
    state.counters["rss_anon_MiB"] = anon;
    state.counters["rss_start_anon_MiB"] = startAnon;
    state.counters["items"] = double(shown.s.store->items().size());
    shown.s.store->shutdown();
}

void registerAll()
{
    std::vector<int> sizes{100000};
    if (qEnvironmentVariable("TROVELLA_BENCH_MILLION") == QLatin1String("1"))
        sizes.push_back(1000000);
    const std::pair<const char *, void (*)(benchmark::State &, int, Vocabulary)> cases[] = {
        {"StoreSearch", storeSearch}, {"StoreReload", storeReload}, {"Counts", counts},
        {"PendingRecognitionScan", pendingScan}, {"QuickSearch", quickSearch},
        {"StartToFirstListing", startToFirstListing}, {"TypingStore", typingStore},
        {"TypingQuick", typingQuick}, {"StartToWindowPainted", startToWindowPainted},
    };
    for (int size : sizes)
        for (Vocabulary kind : {Vocabulary::typical, Vocabulary::worst})
            for (const auto &[name, run] : cases) {
                const std::string label = std::string("BM_") + name + "/" + std::to_string(size / 1000) + "k/"
                                          + (kind == Vocabulary::typical ? "typical" : "worst");
                auto *bench = benchmark::RegisterBenchmark(label.c_str(), [run = run, size, kind](benchmark::State &state) {
                    run(state, size, kind);
                });
                bench->Unit(benchmark::kMillisecond);
                const bool slow = std::string(name).rfind("Typing", 0) == 0 || std::string(name).rfind("Start", 0) == 0;
                bench->Iterations(slow ? 2 : 10);
                if (std::string(name) != "Counts" && std::string(name) != "PendingRecognitionScan")
                    bench->UseManualTime();
            }
    // The grid lists at most 5000 items whatever the library's size.
    benchmark::RegisterBenchmark("BM_GridScroll/100k/typical", [](benchmark::State &state) {
        gridScroll(state, 100000, Vocabulary::typical);
    })->Unit(benchmark::kMillisecond)->Iterations(600)->UseManualTime();
    for (int size : sizes) {
        const std::string label = "BM_GridScrollMemory/" + std::to_string(size / 1000) + "k/typical";
        benchmark::RegisterBenchmark(label.c_str(), [size](benchmark::State &state) {
            gridScrollMemory(state, size, Vocabulary::typical);
        })->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useTemporaryHome();
    qputenv("XDG_CONFIG_HOME", (libraryHome().path() + "/config").toLocal8Bit());
    BenchApplication app(argc, argv);
    Appearance::shared().setForcedScheme(ColorScheme::light);
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
