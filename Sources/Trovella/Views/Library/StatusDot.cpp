#include "StatusDot.h"

#include <QPainter>

StatusDot::StatusDot(QWidget *parent) : QWidget(parent)
{
    setFixedSize(7, 7);
}

void StatusDot::setPaused(bool paused)
{
    paused_ = paused;
    update();
}

void StatusDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The system's orange and green.
    painter.setBrush(paused_ ? QColor(0xFF, 0x95, 0x00) : QColor(0x34, 0xC7, 0x59));
    painter.drawEllipse(QRectF(rect()));
}
