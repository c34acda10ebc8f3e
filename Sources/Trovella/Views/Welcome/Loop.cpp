/*
 * Drives a view's animation by emitting frame() with the current progress, which also repaints the
 * view. Progress is computed from the clock each time and not counted up by ticks, so late or
 * dropped ticks don't slow the loop. Event filters on the view, its window and the native window
 * lead to refresh(), which starts or stops the timer.
 */
#include "Loop.h"

#include "Appearance.h"
#include "Timestamp.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {
constexpr int frameMilliseconds = 16;
}

Loop::Clock Loop::systemClock()
{
    return &Timestamp::now;
}

Loop::Loop(QWidget *view, double period, double start, double resting)
    : QObject(view), view_(view), period_(period), start_(start), resting_(resting), clock_(systemClock())
{
    timer_.setInterval(frameMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { emit frame(progress()); });
    connect(this, &Loop::frame, view, qOverload<>(&QWidget::update));
    connect(&Appearance::shared(), &Appearance::reduceMotionChanged, this, &Loop::refresh);
    view->installEventFilter(this);
    refresh();
}

double Loop::progress(double elapsed, double period)
{
    // The negated comparisons also catch NaN, which would pass a plain `elapsed <= 0` test. For
    // example, 20 seconds with a period of 9 leave 2, giving about 0.22.
    if (!(elapsed > 0) || !(period > 0))
        return 0;
    const double t = std::fmod(elapsed, period) / period;
    // An infinite time gives NaN; rounding can reach 1.
    return t >= 0 && t < 1 ? t : 0;
}

double Loop::progress() const
{
    if (Appearance::shared().reduceMotion())
        return resting_;
    return progress(clock_() - start_, period_);
}

void Loop::setStart(double start)
{
    start_ = start;
    emit frame(progress());
}

void Loop::setClock(Clock clock)
{
    clock_ = std::move(clock);
    // The new clock shows at once even if the timer is stopped.
    emit frame(progress());
}

bool Loop::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose: refresh(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void Loop::refresh()
{
    // Minimised or unmapped, the window still counts as visible to its
    // widgets; its native window says whether anything is on screen.
    QWidget *window = view_ ? view_->window() : nullptr;
    // The window can change and its native handle may not exist yet at construction, so both are
    // looked up on each refresh and a filter is added when a new one appears.
    if (window && window != watchedWindow_) {
        window->installEventFilter(this);
        watchedWindow_ = window;
    }
    QWindow *handle = window ? window->windowHandle() : nullptr;
    if (handle && handle != watchedHandle_) {
        handle->installEventFilter(this);
        watchedHandle_ = handle;
    }
    const bool onScreen = window && !(window->windowState() & Qt::WindowMinimized) && handle && handle->isExposed();
    const bool run = view_ && view_->isVisible() && onScreen && !Appearance::shared().reduceMotion();
    if (run && !timer_.isActive())
        timer_.start();
    else if (!run)
        timer_.stop();
    // Emitted even when the timer has just stopped, so that turning on Reduce Motion repaints the
    // view at its resting frame.
    emit frame(progress());
}
