#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QString>

#include <memory>

// Takes the picture a snip starts from. On X11 the whole screen under the
// pointer is grabbed and the region is chosen in the app; on Wayland the
// desktop's screenshot portal lets the user choose and writes a file.
// Exactly one of the signals follows each start(), always later (never from
// inside start()).
class ScreenCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;

    // The portal on Wayland (also for an X11 client of a Wayland desktop),
    // else the X11 grab, else the null capture.
    static std::unique_ptr<ScreenCapture> create(QObject *parent = nullptr);

signals:
    // The whole screen, for the region to be chosen in the app.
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

// Grabs the screen under the pointer.
class X11ScreenCapture final : public ScreenCapture {
    Q_OBJECT
public:
    using ScreenCapture::ScreenCapture;
    void start() override;
};

// For sessions without any way to capture the screen.
class NullScreenCapture final : public ScreenCapture {
    Q_OBJECT
public:
    using ScreenCapture::ScreenCapture;
    void start() override;
};
