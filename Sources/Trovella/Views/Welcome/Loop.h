#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

// Turns a clock into a progress value that repeats every `period` seconds,
// counted from `start`, for one view. It ticks (about 60 frames a second)
// only while the view is visible and motion is on; under Reduce Motion the
// progress is `resting` and no timer runs. Each tick repaints the view.
class Loop : public QObject {
    Q_OBJECT
public:
    // Seconds since 1970.
    using Clock = std::function<double()>;
    static Clock systemClock();
    // 1 January 2001 00:00:00 UTC: demos that count from it agree on their phase.
    static constexpr double referenceDate = 978307200.0;

    Loop(QWidget *view, double period, double start, double resting);

    // The place in the loop after `elapsed` seconds: 0 ≤ progress < 1; a
    // negative or undefined time counts as 0.
    static double progress(double elapsed, double period);

    // The frame to show now: `resting` under Reduce Motion, else the clock's
    // place in the loop.
    double progress() const;

    double period() const { return period_; }
    double start() const { return start_; }
    void setStart(double start);
    double resting() const { return resting_; }
    void setClock(Clock clock);
    const Clock &clock() const { return clock_; }

    // Whether frames are being ticked now: only while the view is shown in
    // a window the screen shows (not minimised, not unmapped).
    bool ticking() const { return timer_.isActive(); }

signals:
    // A new frame is due: on every tick, and when visibility or Reduce Motion changes.
    void frame(double progress);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QPointer<QWidget> view_;
    QPointer<QObject> watchedWindow_; // the view's window and its native window
    QPointer<QObject> watchedHandle_;
    double period_;
    double start_;
    double resting_;
    Clock clock_;
    QTimer timer_;
};
