#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QString>

#include <functional>
#include <memory>

// One screen's picture at its full pixel resolution.
struct ScreenGrab {
    QScreen *screen = nullptr;
    QImage image;
};

// Takes the picture a snip starts from. On X11 every screen is grabbed and
// the region is chosen on the screens themselves; on Wayland the desktop's
// screenshot portal lets the user choose and writes a file. Exactly one of
// the signals follows each start(), always later (never from inside start()).
class ScreenCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    // Whether start() reads the screen as it is, so the app's own windows
    // must leave it first.
    virtual bool grabsScreen() const { return false; }

    // The portal on Wayland when it offers screenshots (also for an X11
    // client of a Wayland desktop), else the X11 grab, else the null
    // capture. Asks the portal without blocking: done runs later, on
    // context's thread, unless context is gone by then.
    using Chosen = std::function<void(std::unique_ptr<ScreenCapture>)>;
    static void choose(QObject *context, Chosen done);

signals:
    // Every screen, for the region to be chosen over the screens themselves.
    void screensGrabbed(const QList<ScreenGrab> &grabs);
    // One whole display, for the region to be chosen in the crop panel.
    void screenGrabbed(const QImage &image, QScreen *screen);
    // The desktop saved the chosen region to this file; it is ours to remove.
    void fileWritten(const QString &path);
    // The user cancelled, or the desktop wrote nothing.
    void cancelled();
    // declined: the desktop refused screen capture to this application.
    void failed(const QString &description, bool declined);
    // The capture could not even begin (no portal, no screen access at all).
    void startFailed(const QString &description);
};

// Grabs every screen at full resolution.
class X11ScreenCapture final : public ScreenCapture {
    Q_OBJECT
public:
    using ScreenCapture::ScreenCapture;
    void start() override;
    bool grabsScreen() const override { return true; }
};

// For sessions without any way to capture the screen.
class NullScreenCapture final : public ScreenCapture {
    Q_OBJECT
public:
    using ScreenCapture::ScreenCapture;
    void start() override;
};
