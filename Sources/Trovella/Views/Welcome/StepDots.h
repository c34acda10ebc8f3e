#pragma once

#include <QWidget>

// The welcome sheet's step dots: one capsule per step from 0 through
// `last`; the current step's is wide and in the accent, the others small
// and faint. A current step outside the range widens none.
class StepDots : public QWidget {
    Q_OBJECT
public:
    StepDots(qint64 last, QWidget *parent = nullptr);

    qint64 current() const { return current_; }
    void setCurrent(qint64 step);
    qint64 last() const { return last_; }

    // The dot rectangles, left to right.
    QList<QRectF> dots() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 last_;
    qint64 current_ = 0;
};
