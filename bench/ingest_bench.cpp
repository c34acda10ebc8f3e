// Ingest of a 1920 x 1080 PNG screenshot and a 4032 x 3024 JPEG photo through
// LibraryStore (hash, PNG normalisation, thumbnail, file writes, insert),
// beside decoding the same bytes and encoding the thumbnail alone; the ratio
// of the two is printed at the end and should stay at or below 1.5, and the
// ratio to the decode alone at or below 10. Also times the stored PNG alone,
// text recognition of a 1920 x 1080 screenshot of text, and what durability
// costs: a text capture with its commit synced to the disk (as the app
// stores them) against one synced only at checkpoints, and the stored PNG
// written with and without its sync.

#include "AtomicFile.h"
#include "BenchStore.h"
#include "Database.h"
#include "FakeTextRecognizer.h"
#include "FakeWorkspace.h"
#include "ImageTools.h"
#include "LibraryStore.h"
#include "Pasteboard.h"
#include "TesseractTextRecognizer.h"
#include "TrovellaPaths.h"
#include "FakePasteboard.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// Times image ingest through a LibraryStore against plain decoding, with and without a thumbnail,
// and also the stored PNG and text recognition. Apart from recognition, the benchmarks take fresh
// bytes from variant(), which alters a cached sample using a shared counter. Ingest and the two
// decode benchmarks leave mean seconds in maps keyed by sample name, and main divides them after
// the run. The environment and the QGuiApplication must be set up before a benchmark draws a
// sample or opens the library.
struct Sample {
    QImage image;
    const char *format;
};

// A window-like screenshot: flat panels, text and a few gradients.
QImage screenshot()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(246, 246, 248));
    QPainter painter(&image);
    painter.fillRect(0, 0, 320, 1080, QColor(232, 232, 236));
    // The gradient runs from y 0 to 60, the height of the header bar it fills.
    QLinearGradient header(0, 0, 0, 60);
    header.setColorAt(0, QColor(250, 250, 250));
    header.setColorAt(1, QColor(220, 220, 225));
    painter.fillRect(320, 0, 1600, 60, header);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    painter.setFont(font);
    // Baselines are 24 pixels apart from 100, so the last is at 100 + 39 * 24 = 1036, still inside
    // the 1080 rows.
    for (int row = 0; row < 40; ++row)
        painter.drawText(350, 100 + row * 24,
                         QStringLiteral("Row %1 of the report: shipped %2 boxes to the north depot")
                             .arg(row)
                             .arg(row * 37 % 101));
    return image;
}

// A photo-like picture: smooth colour with fine noise, which JPEG keeps.
QImage photo()
{
    QImage image(4032, 3024, QImage::Format_RGB32);
    // The fixed seed gives the same picture in every run, which keeps timings comparable.
    QRandomGenerator rng(42);
    for (int y = 0; y < image.height(); ++y) {
        // Writing whole QRgb values relies on the 32-bit format chosen above.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(rng.bounded(24));
            // The mask wraps values past 255: at x = 4031 with noise 23, red is 251 + 23 = 274,
            // stored as 18. Blue reaches at most 7054 / 28 = 251 and never wraps.
            line[x] = qRgb((x / 16 + noise) & 0xff, (y / 12 + noise) & 0xff, ((x + y) / 28) & 0xff);
        }
    }
    return image;
}

const Sample &sample(const std::string &name)
{
    // The first call draws both pictures, whichever is asked for. Callers make their variant
    // outside the timed part, so this cost is not measured. An unknown name makes at() throw.
    static std::map<std::string, Sample> samples{
        {"png_1920x1080", {screenshot(), "PNG"}},
        {"jpeg_4032x3024", {photo(), "JPEG"}},
    };
    return samples.at(name);
}

// The sample with one pixel changed, so every ingest stores a new item.
QByteArray variant(const Sample &s, int n)
{
    // The copy shares its pixels until setPixel detaches it, so the cached sample stays unchanged.
    QImage image = s.image;
    // For n = 1 the pixel at x = 1 in the top row becomes (1, 0, 7). Red and green carry the low
    // 16 bits of n.
    image.setPixel(n % image.width(), 0, qRgb(n & 0xff, (n >> 8) & 0xff, 7));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is a C string, so it is wrapped in std::string to compare characters rather than
    // pointers. Quality -1 means the encoder's default.
    image.save(&buffer, s.format, s.format == std::string("JPEG") ? 92 : -1);
    return bytes;
}

BenchStore &library()
{
    static BenchStore l;
    return l;
}

std::map<std::string, double> ingestSeconds, decodeSeconds, decodeOnlySeconds;
// Shared by the benchmarks and never reset, so a later one does not repeat an earlier one's
// variant number.
int counter = 0;

void BM_Ingest(benchmark::State &state, const std::string &name)
{
    LibraryStore &store = *library().store;
    double total = 0;
    for (auto _ : state) {
        const QByteArray bytes = variant(sample(name), ++counter);
        QEventLoop loop;
        // Connected before the ingest starts so the signal cannot be missed. The connection ends
        // with the loop object, so each iteration has just its own.
        QObject::connect(&store, &LibraryStore::ingestFinished, &loop, &QEventLoop::quit);
        const auto t0 = std::chrono::steady_clock::now();
        store.ingest(ClipContent::image(bytes), CaptureMethod::snip, std::nullopt, true);
        // Blocks until ingestFinished arrives. The signal must come after exec has started,
        // because quitting a loop that is not running has no effect.
        loop.exec();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    // Checked once after the loop; an error marks the whole benchmark as failed in the report.
    if (!store.errorMessage().isEmpty())
        state.SkipWithError(store.errorMessage().toStdString().c_str());
    ingestSeconds[name] = total / double(state.iterations());
}

// A text capture end to end; `durable` syncs each commit (the app's way),
// otherwise the log is synced only at checkpoints.
void BM_IngestText(benchmark::State &state, bool durable)
{
    BenchStore &l = library();
    l.db->exec(durable ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=NORMAL"));
    LibraryStore &store = *l.store;
    for (auto _ : state) {
        const QString text = QStringLiteral("A copied paragraph, number %1, about the north depot").arg(++counter);
        QEventLoop loop;
        QObject::connect(&store, &LibraryStore::ingestFinished, &loop, &QEventLoop::quit);
        const auto t0 = std::chrono::steady_clock::now();
        store.ingest(ClipContent::text(text), CaptureMethod::clipboard, std::nullopt, false);
        loop.exec();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    l.db->exec(QStringLiteral("PRAGMA synchronous=FULL"));
    if (!store.errorMessage().isEmpty())
        state.SkipWithError(store.errorMessage().toStdString().c_str());
}

// The stored PNG of a screenshot written into the library, with and without
// its sync to the disk.
void BM_WriteAsset(benchmark::State &state, AtomicFile::Sync sync)
{
    const QByteArray bytes = ImageTools::png(variant(sample("png_1920x1080"), ++counter)).value_or(QByteArray());
    const QString path = TrovellaPaths::assets() + QStringLiteral("/bench-asset.png");
    for (auto _ : state)
        AtomicFile::write(path, bytes, sync);
    QFile::remove(path);
    state.counters["bytes"] = double(bytes.size());
}

// Times work(bytes) on a fresh variant of the sample each iteration;
// returns the mean seconds.
template <typename Work>
double timedOnVariants(benchmark::State &state, const std::string &name, Work work)
{
    double total = 0;
    for (auto _ : state) {
        const QByteArray bytes = variant(sample(name), ++counter);
        const auto t0 = std::chrono::steady_clock::now();
        // The result is dropped here, so work itself must keep the compiler from removing what it
        // computes.
        work(bytes);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    return total / double(state.iterations());
}

void BM_DecodeAndThumbnail(benchmark::State &state, const std::string &name)
{
    decodeSeconds[name] = timedOnVariants(state, name, [](const QByteArray &bytes) {
        QBuffer input;
        input.setData(bytes);
        // The reader opens the buffer for reading itself and detects the format from the content.
        QImageReader reader(&input);
        const QImage image = reader.read();
        // Fits the picture into a 720 square: 4032 x 3024 becomes 720 x 540, and 1920 x 1080
        // becomes 720 x 405.
        const QImage thumb = image.scaled(720, 720, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QByteArray jpeg;
        QBuffer output(&jpeg);
        output.open(QIODevice::WriteOnly);
        thumb.save(&output, "JPEG", 82);
        benchmark::DoNotOptimize(jpeg.data());
    });
}

// The decode alone, the floor of any ingest of the bytes.
void BM_Decode(benchmark::State &state, const std::string &name)
{
    decodeOnlySeconds[name] = timedOnVariants(state, name, [](const QByteArray &bytes) {
        QBuffer input;
        input.setData(bytes);
        QImageReader reader(&input);
        // The temporary image lives until the end of this statement, so the pointer is valid
        // during the call.
        benchmark::DoNotOptimize(reader.read().constBits());
    });
}

// The stored PNG made from the bytes (decode and encode); its size is reported.
void BM_StoredPNG(benchmark::State &state, const std::string &name)
{
    qsizetype bytesStored = 0;
    for (auto _ : state) {
        // Making the variant is excluded by pausing the clock, so this benchmark is registered
        // without manual time.
        state.PauseTiming();
        const QByteArray bytes = variant(sample(name), ++counter);
        state.ResumeTiming();
        // A failed conversion shows up as a size of 0. The counter reports the last iteration's
        // size, not a mean.
        bytesStored = ImageTools::png(bytes).value_or(QByteArray()).size();
    }
    state.counters["stored_bytes"] = double(bytesStored);
}

void BM_RecognizeScreenshot(benchmark::State &state)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screenshot.png"));
    // Written once, before timing; the iterations recognize the same file.
    screenshot().save(path, "PNG");
    TesseractTextRecognizer recognizer;
    recognizer.recognize(path); // the engine starts once per thread
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizer.recognize(path));
}
BENCHMARK(BM_RecognizeScreenshot)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("TROVELLA_HOME", home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    benchmark::RegisterBenchmark("BM_StoredPNG/jpeg_4032x3024", BM_StoredPNG, std::string("jpeg_4032x3024"))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(8);
    for (const std::string name : {"png_1920x1080", "jpeg_4032x3024"}) {
        benchmark::RegisterBenchmark(("BM_Ingest/" + name).c_str(), BM_Ingest, name)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(8);
        benchmark::RegisterBenchmark(("BM_DecodeAndThumbnail/" + name).c_str(),
                                     BM_DecodeAndThumbnail, name)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(8);
        benchmark::RegisterBenchmark(("BM_Decode/" + name).c_str(), BM_Decode, name)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(8);
    }
    for (const bool durable : {true, false})
        benchmark::RegisterBenchmark(durable ? "BM_IngestText/synced_commit" : "BM_IngestText/commit_synced_at_checkpoints",
                                     BM_IngestText, durable)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(200);
    benchmark::RegisterBenchmark("BM_WriteAsset/durable", BM_WriteAsset, AtomicFile::Sync::durable)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(50);
    benchmark::RegisterBenchmark("BM_WriteAsset/not_synced", BM_WriteAsset, AtomicFile::Sync::none)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(50);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto &[name, seconds] : ingestSeconds) {
        if (!decodeSeconds.count(name))
            continue;
        const double ratio = seconds / decodeSeconds[name];
        std::printf("ingest/decode+thumbnail %-15s %.3f %s\n", name.c_str(), ratio,
                    ratio <= 1.5 ? "ok" : "ABOVE 1.5");
    }
    for (const auto &[name, seconds] : ingestSeconds) {
        if (!decodeOnlySeconds.count(name))
            continue;
        const double ratio = seconds / decodeOnlySeconds[name];
        std::printf("ingest/decode %-15s %.3f %s\n", name.c_str(), ratio, ratio <= 10 ? "ok" : "ABOVE 10");
    }
    library().store->shutdown();
    return 0;
}
