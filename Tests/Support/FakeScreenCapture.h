/*
 * Counts the starts and leaves the outcome to the test, which calls the function for an image, a
 * file, a cancellation or a failure. Each emits its signal straight away. Nothing ties an outcome
 * to an earlier start, so a test may send one without it or several in a row.
 */
#pragma once

#include "ScreenCapture.h"

#include <QImage>

// Driven by tests: start() only counts; the test then calls one of the
// finishing functions.
class FakeScreenCapture final : public ScreenCapture {
    Q_OBJECT
public:
    using ScreenCapture::ScreenCapture;
    void start() override { ++starts_; }
    int starts() const { return starts_; }

    void finishWithImage(const QImage &image, QScreen *screen = nullptr) { emit screenGrabbed(image, screen); }
    void finishWithScreens(const QList<ScreenGrab> &grabs) { emit screensGrabbed(grabs); }
    bool grabsScreen() const override { return grabs_; }
    void setGrabsScreen(bool grabs) { grabs_ = grabs; }
    void finishWithFile(const QString &path) { emit fileWritten(path); }
    void cancel() { emit cancelled(); }
    void fail(const QString &description, bool declined) { emit failed(description, declined); }
    void failToStart(const QString &description) { emit startFailed(description); }

private:
    int starts_ = 0;
    bool grabs_ = false;
};
