/*
 * Paints a filled circle of fixed size, orange or green by the paused flag; the colour is resolved
 * at each paint, and setPaused schedules the repaint.
 */
#include "StatusDot.h"

#include "LibraryPalette.h"
#include "SystemColor.h"
#include "TrovellaTheme.h"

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
    painter.setBrush(Look::of(this).resolve(paused_ ? SystemColor::orange : SystemColor::green));
    painter.drawEllipse(QRectF(rect()));
}
