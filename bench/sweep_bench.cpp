// The start-up sweep over a library of 1,000,000 image items (each with its
// asset and thumbnail file; TROVELLA_BENCH_SWEEP_ITEMS sets another size).
// Measured: the sweep from start to end, the wait of a text capture made
// as the sweep starts, and the memory the sweep takes (peak resident growth)
// and keeps (resident growth once it is over). Generating the library takes
// a few minutes; TROVELLA_BENCH_SWEEP_DIR keeps it in a folder of your own
// between runs.

#include "BenchStore.h"
#include "Database.h"
#include "FakePasteboard.h"
#include "FakeTextRecognizer.h"
#include "FakeWorkspace.h"
#include "Hashing.h"
#include "LibraryStore.h"
#include "TrovellaPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

int itemCount()
{
    const int size = qEnvironmentVariableIntValue("TROVELLA_BENCH_SWEEP_ITEMS");
    return size > 0 ? size : 1'000'000;
}

// Resident and peak resident memory in KiB.
std::pair<qint64, qint64> memoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = 0, peak = 0;
    if (!status.open(QIODevice::ReadOnly))
        return {0, 0};
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            rss = line.mid(6).trimmed().split(' ').first().toLongLong();
        else if (line.startsWith("VmHWM:"))
            peak = line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return {rss, peak};
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void touch(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// Image rows with their two files; made once per folder.
void generate(Database &db, int count)
{
    if (db.counts().value(ItemFilter::all) >= count)
        return;
    std::fprintf(stderr, "generating %d image items with their files...\n", count);
    db.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < count; ++i) {
        Item item;
        item.id = Item::newID();
        item.kind = ItemKind::image;
        item.method = CaptureMethod::clipboard;
        item.createdAt = 1.7e9 + i;
        item.title = QStringLiteral("Image");
        item.assetName = item.id + QStringLiteral(".png");
        item.width = item.height = 10;
        item.hash = Hashing::sha256(QByteArray::number(i));
        item.ocrDone = true;
        db.insert(item);
        touch(*item.assetPath());
        touch(*item.thumbPath());
    }
    db.exec(QStringLiteral("COMMIT"));
}

struct Library : BenchStore {
    Library()
        : BenchStore([](Database &db) { generate(db, itemCount()); })
    {
        QEventLoop loop;
        QObject::connect(store.get(), &LibraryStore::listingPublished, &loop, &QEventLoop::quit);
        if (store->isListing())
            loop.exec();
    }
};

// Made by the first run, removed before the application object goes.
std::unique_ptr<Library> library;
int captures = 0;

void BM_StartupSweep(benchmark::State &state)
{
    if (!library)
        library = std::make_unique<Library>();
    LibraryStore &store = *library->store;
    double sweepSeconds = 0, captureSeconds = 0;
    qint64 peakGrowth = 0, keptGrowth = 0;
    for (auto _ : state) {
        const auto before = memoryKiB();
        resetPeak();
        QElapsedTimer clock;
        bool swept = false, captured = false;
        QEventLoop loop;
        auto check = [&] {
            if (swept && captured)
                loop.quit();
        };
        QObject::connect(&store, &LibraryStore::sweepFinished, &loop, [&] {
            sweepSeconds = double(clock.nsecsElapsed()) / 1e9;
            swept = true;
            check();
        });
        QObject::connect(&store, &LibraryStore::ingestFinished, &loop, [&] {
            captureSeconds = double(clock.nsecsElapsed()) / 1e9;
            captured = true;
            check();
        });
        clock.start();
        store.removeInterruptedWrites();
        store.ingest(ClipContent::text(QStringLiteral("capture %1").arg(++captures)), CaptureMethod::clipboard,
                     std::nullopt, false);
        loop.exec();
        const auto after = memoryKiB();
        peakGrowth = after.second - before.first;
        keptGrowth = after.first - before.first;
        state.SetIterationTime(sweepSeconds);
    }
    state.counters["items"] = double(itemCount());
    state.counters["capture_wait_ms"] = captureSeconds * 1000;
    state.counters["peak_growth_MiB"] = double(peakGrowth) / 1024;
    state.counters["kept_growth_MiB"] = double(keptGrowth) / 1024;
}
BENCHMARK(BM_StartupSweep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir scratch;
    const QString kept = qEnvironmentVariable("TROVELLA_BENCH_SWEEP_DIR");
    qputenv("TROVELLA_HOME", (kept.isEmpty() ? scratch.path() : kept).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    library.reset();
    return 0;
}
