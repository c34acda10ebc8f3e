/*
 * Derives the progress from the clock whenever it is asked for, so late or dropped timer ticks do
 * not slow the animation. The timer merely announces frames; refresh starts and stops it when the
 * view is shown or hidden or Reduce Motion changes.
 */
#include "Loop.h"

#include "Appearance.h"
#include "Timestamp.h"

#include <QEvent>
#include <QWidget>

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
    // This emits a frame before the creator can connect to the signal, so a listener has to fetch
    // its first frame itself.
    refresh();
}

double Loop::progress(double elapsed, double period)
{
    if (!(elapsed > 0) || !(period > 0))
        return 0;
    // With a period of 5.6, 7 seconds elapsed leave 1.4, which is progress 0.25.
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
    emit frame(progress());
}

bool Loop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        refresh();
    return QObject::eventFilter(watched, event);
}

void Loop::refresh()
{
    const bool run = view_ && view_->isVisible() && !Appearance::shared().reduceMotion();
    if (run && !timer_.isActive())
        timer_.start();
    else if (!run)
        timer_.stop();
    emit frame(progress());
}
