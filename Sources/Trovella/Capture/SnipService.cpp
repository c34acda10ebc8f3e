#include "SnipService.h"

#include "ActiveApplicationSource.h"
#include "AppServices.h"
#include "ClipboardReader.h"
#include "ImageTools.h"
#include "LibraryStore.h"
#include "Log.h"
#include "OutsideFile.h"
#include "Pasteboard.h"
#include "ScreenCapture.h"

#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace {
// A screenshot of an 8K screen stays well below this.
constexpr qint64 maxSnipFileBytes = 400'000'000;
} // namespace

SnipService::SnipService(LibraryStore &library, std::unique_ptr<ScreenCapture> capture, ActiveApplicationSource *apps,
                         Pasteboard *pasteboard, QObject *parent)
    : QObject(parent),
      library_(library),
      chooseRoadEachSnip_(!capture),
      apps_(apps),
      pasteboard_(pasteboard ? *pasteboard : Pasteboard::general())
{
    if (!apps_) {
        ownApps_ = ActiveApplicationSource::create();
        apps_ = ownApps_.get();
    }
    connect(apps_, &ActiveApplicationSource::frontmostFound, this, [this](const RunningApplication &app) {
        // A late answer counts only while the running snip waits for it. Ending the snip drops the
        // flag, so an app found afterwards is not taken as its source.
        if (!sourcePending_)
            return;
        sourcePending_ = false;
        pickerSource_ = app;
    });
    if (capture)
        useCapture(std::move(capture));
}

void SnipService::useCapture(std::unique_ptr<ScreenCapture> capture)
{
    capture_ = std::move(capture);
    connect(capture_.get(), &ScreenCapture::screenGrabbed, this, [this](const QImage &image, QScreen *screen) {
        storeCropped(selectRegion ? selectRegion(image, screen) : std::nullopt);
    });
    connect(capture_.get(), &ScreenCapture::screensGrabbed, this, [this](const QList<ScreenGrab> &grabs) {
        storeCropped(selectOnScreens ? selectOnScreens(grabs) : std::nullopt);
    });
    connect(capture_.get(), &ScreenCapture::fileWritten, this, [this](const QString &path) { finish(path); });
    connect(capture_.get(), &ScreenCapture::cancelled, this, [this] { finish(std::nullopt); });
    connect(capture_.get(), &ScreenCapture::failed, this, [this](const QString &description, bool declined) {
        close();
        report(description, declined);
    });
    connect(capture_.get(), &ScreenCapture::startFailed, this, [this](const QString &description) {
        // No road to the screen: the user is told why.
        trovellaLog(QStringLiteral("Trovella: could not start the screen capture: ") + description);
        close();
        report(description, false);
    });
}

void SnipService::shutdown()
{
    // A picture already taken is stored before the library stops.
    if (preparing_) {
        // Waiting here does not run the slot for the finished signal, so completePrepared() is
        // called directly. It empties preparing_, and a signal delivered later finds nothing to
        // do.
        preparing_->waitForFinished();
        completePrepared();
    }
    // A snip still open when the application quits leaves no file behind.
    if (!pendingFile_.isEmpty()) {
        QFile::remove(pendingFile_);
        pendingFile_.clear();
    }
}

SnipService::~SnipService()
{
    shutdown();
}

QString SnipService::declinedMessage()
{
    return QStringLiteral(
        "The desktop is not allowing Trovella to capture the screen. Open your desktop’s privacy settings for "
        "screenshots, allow Trovella to take them, then quit and reopen Trovella.");
}

void SnipService::setRunning(bool running)
{
    if (running_ == running)
        return;
    running_ = running;
    emit runningChanged();
}

void SnipService::snip()
{
    if (running_)
        return;
    pickerSource_ = apps_->frontmost();
    // Not known yet: taken when it is found, if this snip still runs then.
    sourcePending_ = !pickerSource_ && apps_->resolving();
    startedInFront_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
    clipboardBefore_ = pasteboard_.changeCount();
    setRunning(true);
    // The portal may have come or gone since the last snip.
    if (chooseRoadEachSnip_) {
        ScreenCapture::choose(this, [this](std::unique_ptr<ScreenCapture> capture) {
            useCapture(std::move(capture));
            begin();
        });
        return;
    }
    begin();
}

void SnipService::begin()
{
    if (capture_->grabsScreen())
        clearOwnWindow();
    capture_->start();
}

void SnipService::clearOwnWindow()
{
    // Only the window the snip came from: one merely open behind another
    // app is part of the screen the user wants.
    QWindow *window = QGuiApplication::focusWindow();
    if (!window || !window->isVisible() || window->type() == Qt::Popup)
        return;
    hiddenWindow_ = window;
    window->hide();
}

void SnipService::restoreOwnWindow()
{
    // The pointer is null when the window was destroyed during the snip. Clearing it makes a
    // second call do nothing.
    if (QWindow *window = hiddenWindow_.data()) {
        hiddenWindow_.clear();
        window->show();
        window->raise();
        window->requestActivate();
    }
}

void SnipService::close()
{
    restoreOwnWindow();
    pickerSource_.reset();
    sourcePending_ = false;
    setRunning(false);
}

// Reads pickerSource_, so callers store first and reset the source afterwards.
void SnipService::store(const QByteArray &data, bool ownClipboard)
{
    // Only a picture we wrote or took from the clipboard makes its
    // content ours; otherwise another app's copy would be marked as ours.
    if (ownClipboard && library_.onOwnPasteboardWrite)
        library_.onOwnPasteboardWrite();
    library_.ingest(ClipContent::image(data), CaptureMethod::snip, pickerSource_, true);
}

// There is one slot for the job and one for its follow-up, so a second call must not come before
// the first has completed. work runs off the main thread and therefore captures values, not this.
void SnipService::prepare(std::function<Picture()> work, std::function<void(const Picture &)> done)
{
    // Gone with the service, so its result never reaches a destroyed one.
    auto *watcher = new QFutureWatcher<Picture>(this);
    preparing_ = watcher;
    prepared_ = std::move(done);
    // Connected before setFuture(), so that even a job that ends at once is noticed.
    connect(watcher, &QFutureWatcherBase::finished, this, &SnipService::completePrepared);
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

void SnipService::completePrepared()
{
    QFutureWatcher<Picture> *watcher = preparing_.data();
    if (!watcher)
        return;
    // Both slots are emptied before done runs, because done can end the snip and a new one may
    // then fill them. The watcher is only scheduled for deletion: this may be running inside its
    // own signal, and its result is still read below.
    preparing_.clear();
    watcher->deleteLater();
    const auto done = std::exchange(prepared_, nullptr);
    done(watcher->result());
}

void SnipService::storeCropped(const std::optional<QImage> &cropped)
{
    if (!cropped || cropped->isNull()) {
        close();
        return;
    }
    prepare(
        [image = *cropped] {
            const QByteArray png = ImageTools::png(image).value_or(QByteArray());
            return Picture{png, png};
        },
        [this](const Picture &picture) {
            // An empty PNG means the encoding failed: clipboard and library stay as they are, and
            // the snip still closes.
            if (!picture.png.isEmpty()) {
                auto *mime = new QMimeData;
                mime->setData(PasteboardType::png, picture.png);
                pasteboard_.setMimeData(mime);
                store(picture.png, true);
            }
            close();
        });
}

void SnipService::finish(const std::optional<QString> &file)
{
    restoreOwnWindow();
    if (!file) {
        // No file does not mean no picture: empty data makes finishWith() look at the clipboard.
        finishWith({}, {});
        return;
    }
    // Noted before the worker starts, so the file is removed even when it cannot be read.
    pendingFile_ = *file;
    prepare(
        [path = *file] {
            OutsideFile::Result r = OutsideFile::read(path, maxSnipFileBytes);
            if (r.status != OutsideFile::Status::ok || r.bytes.isEmpty())
                return Picture{};
            // The clipboard gets PNG, whatever the desktop wrote.
            QByteArray png = ImageTools::png(r.bytes).value_or(QByteArray());
            // The library gets the file's own bytes. If the conversion failed, png is empty: the
            // picture is still stored, but the clipboard is left alone and not marked as ours.
            return Picture{std::move(r.bytes), std::move(png)};
        },
        [this](const Picture &picture) { finishWith(picture.data, picture.png); });
}

void SnipService::finishWith(const QByteArray &data, const QByteArray &png)
{
    if (!data.isEmpty()) {
        if (!png.isEmpty()) {
            auto *mime = new QMimeData;
            mime->setData(PasteboardType::png, png);
            pasteboard_.setMimeData(mime);
        }
        store(data, !png.isEmpty());
    } else if (pasteboard_.changeCount() != clipboardBefore_) {
        // The user sent the picture to the clipboard. Read like any copy, off
        // the UI thread: an owner that does not answer holds up nothing.
        pasteboard_.fetch(&SnipService::pictureOnClipboard, this, [this](std::optional<ClipContent> picture) {
            if (picture)
                store(picture->bytes(), true);
            endSnip();
        });
        return;
    }
    endSnip();
}

std::optional<ClipContent> SnipService::pictureOnClipboard(const Pasteboard &pasteboard)
{
    // Taken as it is, unless the clipboard holds text or files (copied
    // meanwhile).
    const QStringList types = pasteboard.formats();
    const bool hasStringOrFile = std::any_of(types.begin(), types.end(), [](const QString &t) {
        return PasteboardType::isPlainText(t) || t == PasteboardType::uriList;
    });
    if (hasStringOrFile)
        return std::nullopt;
    std::optional<QByteArray> picture = pasteboard.data(PasteboardType::png);
    if (!picture)
        picture = pasteboard.data(PasteboardType::tiff);
    if (!picture || picture->isEmpty() || picture->size() > ClipboardReader::maxPictureBytes)
        return std::nullopt;
    return ClipContent::image(*std::move(picture));
}

void SnipService::endSnip()
{
    if (!pendingFile_.isEmpty()) {
        QFile::remove(pendingFile_);
        pendingFile_.clear();
    }
    pickerSource_.reset();
    sourcePending_ = false;
    setRunning(false);
}

void SnipService::report(const QString &description, bool declined)
{
    library_.setErrorMessage(declined ? declinedMessage()
                                      : QStringLiteral("Trovella could not take a snip. ") + description);
    AppServices::shared().showLibrary();
}
