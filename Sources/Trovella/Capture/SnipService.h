#pragma once

#include "ClipContent.h"
#include "RunningApplication.h"

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

class ActiveApplicationSource;
class LibraryStore;
class Pasteboard;
class QScreen;
class ScreenCapture;
struct ScreenGrab;

// Takes one region snip of the screen and hands the picture to the library
// as a selected snip. X11: every screen is grabbed and the region chosen on
// a full-screen overlay per screen. Wayland: the desktop's screenshot portal
// chooses the region and writes a file. Either way the picture ends on the
// clipboard as our own write. Main thread only; one snip at a time. The
// picture is read, decoded and encoded on a worker; the snip runs until the
// result is on the clipboard and handed to the library.
class SnipService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    // Absent layers are the ones for the running session; without a capture
    // the road is chosen anew at each snip.
    SnipService(LibraryStore &library, std::unique_ptr<ScreenCapture> capture = nullptr,
                ActiveApplicationSource *apps = nullptr, Pasteboard *pasteboard = nullptr, QObject *parent = nullptr);
    ~SnipService() override;

    // Starts one snip unless one is running; returns at once.
    void snip();
    // Completes a snip whose picture is still being prepared and removes
    // the file of a snip still open; part of the app's quit.
    void shutdown();

    bool running() const { return running_; }
    // The app that was in front when the running snip began.
    std::optional<RunningApplication> pickerSource() const { return pickerSource_; }
    // Whether this app was the active one when the last snip began; the
    // crop panel makes it active while the region is chosen.
    bool startedInFront() const { return startedInFront_; }

    // The region step over a grabbed display (the app sets the crop panel);
    // without one a grabbed display stores nothing.
    std::function<std::optional<QImage>(const QImage &, QScreen *)> selectRegion;
    // The region step over every grabbed screen (the app sets the overlays);
    // without one the grabs store nothing.
    std::function<std::optional<QImage>(const QList<ScreenGrab> &)> selectOnScreens;

    // The message shown when the desktop refuses screen capture.
    static QString declinedMessage();

signals:
    void runningChanged();

private:
    // The snip's picture as read or encoded on the worker.
    struct Picture {
        QByteArray data; // what the library receives
        QByteArray png;  // what the clipboard receives; empty: nothing
    };

    // Runs work on a worker, then done with its result on this thread.
    void prepare(std::function<Picture()> work, std::function<void(const Picture &)> done);
    void completePrepared();
    void useCapture(std::unique_ptr<ScreenCapture> capture);
    // Starts the capture chosen for the running snip.
    void begin();
    void setRunning(bool running);
    void storeCropped(const std::optional<QImage> &cropped);
    // The window the snip came from leaves the screen until the snip ends.
    void clearOwnWindow();
    void restoreOwnWindow();
    void finish(const std::optional<QString> &file);
    void finishWith(const QByteArray &data, const QByteArray &png);
    // A picture the desktop's tool put on the clipboard, if that is all it holds.
    static std::optional<ClipContent> pictureOnClipboard(const Pasteboard &pasteboard);
    // Removes the desktop's file and ends the running snip.
    void endSnip();
    void report(const QString &description, bool declined);
    void close();
    // Ingests a snip; ownClipboard: the clipboard holds it as our own content.
    void store(const QByteArray &data, bool ownClipboard);

    LibraryStore &library_;
    std::unique_ptr<ScreenCapture> capture_;
    bool chooseRoadEachSnip_;
    ActiveApplicationSource *apps_;
    std::unique_ptr<ActiveApplicationSource> ownApps_;
    Pasteboard &pasteboard_;

    std::optional<RunningApplication> pickerSource_;
    // The running snip began before its source app was known.
    bool sourcePending_ = false;
    bool running_ = false;
    bool startedInFront_ = false;
    qint64 clipboardBefore_ = 0;
    QPointer<QWindow> hiddenWindow_;
    // A file the desktop wrote for the running snip, removed on every road.
    QString pendingFile_;
    // The picture being prepared and what follows it; none when idle.
    QPointer<QFutureWatcher<Picture>> preparing_;
    std::function<void(const Picture &)> prepared_;
};
