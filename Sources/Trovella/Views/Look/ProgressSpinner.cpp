/*
 * Draws a ring of spokes whose fade moves on by one spoke per timer tick. Showing the widget
 * starts the timer and hiding it stops it; a tick advances step_ and requests a repaint, which
 * derives each spoke's opacity from step_.
 */
#include "ProgressSpinner.h"

#include "TrovellaTheme.h"

#include <QPainter>
#include <QTimerEvent>

namespace {
constexpr int spokes = 12;
}

ProgressSpinner::ProgressSpinner(int size, QWidget *parent) : QWidget(parent), size_(size)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("In progress"));
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    timer_.start(80, this);
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    timer_.stop();
    QWidget::hideEvent(event);
}

void ProgressSpinner::timerEvent(QTimerEvent *event)
{
    // Timers with another id belong to the base class.
    if (event->timerId() != timer_.timerId())
        return QWidget::timerEvent(event);
    step_ = (step_ + 1) % spokes;
    update();
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = Look::of(this).secondary();
    const qreal radius = size_ / 2.0;
    QPen pen;
    pen.setWidthF(qMax(1.5, size_ / 10.0));
    pen.setCapStyle(Qt::RoundCap);
    painter.translate(radius, radius);
    for (int i = 0; i < spokes; ++i) {
        // The newest spoke is darkest; the others fade behind it.
        const int age = (step_ - i + spokes) % spokes;
        QColor color = base;
        // Age 0 keeps the base opacity and age 11 a quarter of it; with step_ at 3, spoke 2 has
        // age 1 and spoke 4 has age 11.
        color.setAlphaF(float(base.alphaF() * (1.0 - 0.75 * age / (spokes - 1))));
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / spokes);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.restore();
    }
}
