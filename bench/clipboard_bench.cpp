// Copies made by another X client, caught by ClipboardMonitor and stored by
// LibraryStore in this process, side by side: reading at each change the
// server announces (as the app runs) and the 0.3-second poll alone (the
// fallback, and how every copy was caught before). Reports the time from a
// text copy to its item stored (goal: within 50 ms) and how many of 1000
// distinct copies made 20 ms apart are kept (goal: at least 900). Needs an
// X display: run it under scripts/with-desktop.

#include "CaptureSettings.h"
#include "ClipboardChangeCounter.h"
#include "ClipboardMonitor.h"
#include "Database.h"
#include "FakeActiveApplicationSource.h"
#include "FakeTextRecognizer.h"
#include "FakeWorkspace.h"
#include "LibraryStore.h"
#include "Pasteboard.h"
#include "TemporaryHome.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// The system clipboard with its announcements left out: the monitor sees
// only its poll.
class PolledPasteboard final : public Pasteboard {
public:
    explicit PolledPasteboard(Pasteboard &inner) : inner_(inner) {}
    qint64 changeCount() const override { return inner_.changeCount(); }
    quint32 owner() const override { return inner_.owner(); }
    QStringList formats() const override { return inner_.formats(); }
    std::optional<QByteArray> data(const QString &f) const override { return inner_.data(f); }
    std::optional<QString> text() const override { return inner_.text(); }
    bool ownsContent() const override { return inner_.ownsContent(); }
    void setMimeData(QMimeData *data) override { inner_.setMimeData(data); }
    void fetch(ClipboardFetcher::Read read, QObject *context, ClipboardFetcher::Done done) const override
    {
        inner_.fetch(std::move(read), context, std::move(done));
    }

private:
    Pasteboard &inner_;
};

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A library and a started monitor on the X11 clipboard, announced or polled.
struct Rig {
    QTemporaryDir dir;
    SystemPasteboard system{QGuiApplication::clipboard(), ClipboardChangeCounter::create()};
    PolledPasteboard polled{system};
    std::unique_ptr<Database> db;
    FakeWorkspace workspace;
    std::unique_ptr<LibraryStore> store;
    QSettings defaults{dir.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat};
    CaptureSettings settings{defaults};
    FakeActiveApplicationSource apps;
    std::unique_ptr<ClipboardMonitor> monitor;
    // Copy number → when its item was stored.
    std::map<int, qint64> storedAt;

    explicit Rig(bool announced)
    {
        db = std::make_unique<Database>(dir.filePath(QStringLiteral("trovella.sqlite")));
        Pasteboard &pb = announced ? static_cast<Pasteboard &>(system) : polled;
        store = std::make_unique<LibraryStore>(
            *db, pb, LibraryStore::Platform{&workspace, std::make_shared<FakeTextRecognizer>()});
        settings.setCaptureText(true);
        RunningApplication editor;
        editor.bundleID = QStringLiteral("org.gnome.TextEditor");
        editor.localizedName = QStringLiteral("Text Editor");
        apps.setFrontmost(editor);
        monitor = std::make_unique<ClipboardMonitor>(pb, *store, settings, apps);
        QObject::connect(store.get(), &LibraryStore::ingestFinished, [this] {
            const qint64 now = monotonicNs();
            for (const Item &item : db->items(ItemFilter::all, QString(), 5)) {
                bool ok = false;
                const int k = item.text.section(u' ', 2).toInt(&ok);
                if (ok && item.text.startsWith(u"burst copy "))
                    storedAt.emplace(k, now);
            }
        });
        monitor->start();
    }
    ~Rig() { store->shutdown(); }
};

// Runs the copier for `count` copies `intervalMs` apart; copy number → when made.
std::map<int, qint64> runCopies(int count, int intervalMs)
{
    std::map<int, qint64> madeAt;
    QProcess owner;
    owner.start(QStringLiteral(CLIPBOARD_OWNER),
                {QStringLiteral("burst"), QString::number(count), QString::number(intervalMs)});
    if (!owner.waitForStarted())
        return madeAt;
    QObject::connect(&owner, &QProcess::readyReadStandardOutput, [&] {
        while (owner.canReadLine()) {
            const QList<QByteArray> f = owner.readLine().trimmed().split(' ');
            if (f.size() == 2)
                madeAt.emplace(f[0].toInt(), f[1].toLongLong());
        }
    });
    while (int(madeAt.size()) < count && owner.state() == QProcess::Running)
        spin(50);
    // The last reads and ingests end.
    spin(1000);
    owner.kill();
    owner.waitForFinished();
    return madeAt;
}

void BM_CopyToStored(benchmark::State &state)
{
    const bool announced = state.range(0) != 0;
    std::vector<double> ms;
    for (auto _ : state) {
        Rig rig(announced);
        const auto madeAt = runCopies(40, 400);
        for (const auto &[k, t] : madeAt)
            if (const auto it = rig.storedAt.find(k); it != rig.storedAt.end())
                ms.push_back(double(it->second - t) / 1e6);
    }
    if (ms.empty()) {
        state.SkipWithError("no copy was stored");
        return;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters["max_ms"] = ms.back();
    state.counters["stored"] = double(ms.size());
    state.SetLabel(announced ? "announced" : "poll only");
}

void BM_BurstKept(benchmark::State &state)
{
    const bool announced = state.range(0) != 0;
    for (auto _ : state) {
        Rig rig(announced);
        const auto madeAt = runCopies(1000, 20);
        state.counters["made"] = double(madeAt.size());
        state.counters["kept"] = double(rig.storedAt.size());
    }
    state.SetLabel(announced ? "announced" : "poll only");
}

BENCHMARK(BM_CopyToStored)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_BurstKept)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("clipboard_bench: needs an X display; run it under scripts/with-desktop");
        return 0;
    }
    useTemporaryHome();
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
