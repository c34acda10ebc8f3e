#include "ClipboardMonitor.h"

#include "ActiveApplicationSource.h"
#include "CaptureSettings.h"
#include "ClipboardReader.h"
#include "LibraryStore.h"
#include "Pasteboard.h"

ClipboardMonitor::ClipboardMonitor(Pasteboard &pasteboard, LibraryStore &library, CaptureSettings &settings,
                                   ActiveApplicationSource &apps, QObject *parent)
    : QObject(parent),
      pasteboard_(pasteboard),
      library_(library),
      settings_(settings),
      activeApps_(apps),
      // A change made before we started is never captured.
      lastChangeCount_(pasteboard.changeCount())
{
    appWait_ = new QTimer(this);
    appWait_->setSingleShot(true);
    appWait_->setInterval(appWaitMs);
    connect(appWait_, &QTimer::timeout, this, &ClipboardMonitor::tick);
}

void ClipboardMonitor::start()
{
    if (timer_)
        return;
    if (auto front = activeApps_.frontmost())
        recentApps_ = {*front};
    connect(&activeApps_, &ActiveApplicationSource::activated, this,
            [this](const RunningApplication &app) { recentApps_.append(app); });
    connect(&activeApps_, &ActiveApplicationSource::passedThrough, this,
            [this](const RunningApplication &app) { recentApps_.append(app); });
    // The app in front at the start, when it was not known yet.
    connect(&activeApps_, &ActiveApplicationSource::frontmostFound, this,
            [this](const RunningApplication &app) { recentApps_.append(app); });
    connect(&activeApps_, &ActiveApplicationSource::resolved, this, [this] {
        if (waitingForApp_)
            tick();
    });

    // Each change the display server announces is looked at as it comes,
    // once the event that told of it is done; the poll catches the rest.
    connect(&pasteboard_, &Pasteboard::changeAnnounced, this, &ClipboardMonitor::tick, Qt::QueuedConnection);

    timer_ = new QTimer(this);
    timer_->setInterval(300);
    // Coarse timers may fire up to 5 % late: well within 80 ms.
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_, &QTimer::timeout, this, &ClipboardMonitor::tick);
    timer_->start();
}

void ClipboardMonitor::recordOwnWrite()
{
    ownChangeCount_ = pasteboard_.changeCount();
}

void ClipboardMonitor::tick()
{
    if (reading_)
        return;
    // Judged against the application before it, a copy made right after
    // switching to an excluded one would pass.
    if (activeApps_.resolving() && pasteboard_.changeCount() != lastChangeCount_) {
        if (!waitingForApp_) {
            waitingForApp_ = true;
            appWait_->start();
        }
        if (appWait_->isActive())
            return;
        recentApps_.append(RunningApplication{});
    }
    waitingForApp_ = false;
    appWait_->stop();

    const QList<RunningApplication> apps = recentApps_;
    // The app in front now opens the next poll's list.
    if (!apps.isEmpty())
        recentApps_ = {apps.last()};
    processChanges(apps);
}

void ClipboardMonitor::processChanges(const QList<RunningApplication> &apps)
{
    const qint64 count = pasteboard_.changeCount();
    if (count == lastChangeCount_)
        return;
    // From here on this change is consumed, whatever the checks say.
    lastChangeCount_ = count;

    // On X11 the owner-change event of our own write may arrive after the
    // count was recorded; owning the clipboard says the same.
    if (count == ownChangeCount_ || pasteboard_.ownsContent())
        return;
    if (settings_.paused())
        return;
    if (!settings_.anyClipboardCapture())
        return;
    if (apps.isEmpty())
        return;

    const std::optional<QString> own = RunningApplication::ownBundleID();
    const QSet<QString> &always = CaptureSettings::alwaysExcluded();
    const QList<ExcludedApp> excluded = settings_.excludedApps();
    // Every application that was in front during the interval must pass.
    for (const RunningApplication &app : apps) {
        if (!app.bundleID)
            return;
        const QString &id = *app.bundleID;
        if (own && id == *own)
            return;
        if (always.contains(id))
            return;
        for (const ExcludedApp &e : excluded)
            if (e.bundleID == id)
                return;
    }

    reading_ = true;
    const bool images = settings_.captureImages(), links = settings_.captureLinks(), text = settings_.captureText();
    pasteboard_.fetch(
        [images, links, text](const Pasteboard &pb) { return ClipboardReader::read(pb, images, links, text); }, this,
        [this, count, source = apps.first()](std::optional<ClipContent> content) {
            reading_ = false;
            // The clipboard changed while it was read: the newer change is
            // looked at now instead.
            if (pasteboard_.changeCount() != count) {
                tick();
                return;
            }
            if (content)
                library_.ingest(*content, CaptureMethod::clipboard, source, false, std::nullopt);
        });
}
