#pragma once

#include "RunningApplication.h"

#include <QList>
#include <QObject>
#include <QTimer>

class ActiveApplicationSource;
class CaptureSettings;
class LibraryStore;
class Pasteboard;

// Watches the clipboard and turns what the user copies in other
// applications into library items, for the kinds switched on. Polls the
// change count at each change the display server announces and on a timer
// and, between polls, records which applications became active, so a copy
// can be tied to its source and refused when any application involved is
// excluded. Main thread only; the content itself is read off it.
class ClipboardMonitor : public QObject {
    Q_OBJECT
public:
    ClipboardMonitor(Pasteboard &pasteboard, LibraryStore &library, CaptureSettings &settings,
                     ActiveApplicationSource &apps, QObject *parent = nullptr);

    // Records the frontmost application (once it is known), follows
    // activations, polls at each change the pasteboard announces and
    // starts the 0.3-second poll. Called once.
    void start();

    // The change count of our own latest clipboard write.
    qint64 ownChangeCount() const { return ownChangeCount_; }
    void setOwnChangeCount(qint64 count) { ownChangeCount_ = count; }
    // Marks the clipboard's current content as our own write.
    void recordOwnWrite();

    // One poll; the timer calls it. A change that arrives while the active
    // window's application is still being looked up waits for it, at most
    // appWaitMs; past that an application we cannot name was in front.
    // While a read runs, polls wait for it; a change seen meanwhile is
    // looked at when it ends.
    void tick();
    static constexpr int appWaitMs = 1000;

    QList<RunningApplication> recentApps() const { return recentApps_; }
    // A read of the clipboard's content is under way.
    bool reading() const { return reading_; }

private:
    void processChanges(const QList<RunningApplication> &apps);

    Pasteboard &pasteboard_;
    LibraryStore &library_;
    CaptureSettings &settings_;
    ActiveApplicationSource &activeApps_;
    qint64 lastChangeCount_;
    QTimer *timer_ = nullptr;
    // Runs while a change waits for the active application.
    QTimer *appWait_ = nullptr;
    bool waitingForApp_ = false;
    bool reading_ = false;
    QList<RunningApplication> recentApps_;
    qint64 ownChangeCount_ = -1;
};
