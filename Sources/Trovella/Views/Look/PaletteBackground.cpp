/*
 * Fills the widget's rectangle at paint time, choosing the light or dark value by the widget's own
 * scheme; a radius of zero or less takes a plain fill without antialiasing.
 */
#include "PaletteBackground.h"

#include "Appearance.h"

#include <QPainter>

PaletteBackground::PaletteBackground(const AdaptiveColor &color, QWidget *parent, qreal radius)
    : QWidget(parent), color_(color), radius_(radius)
{
}

void PaletteBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor fill = color_.resolve(Appearance::schemeOf(this));
    if (radius_ <= 0) {
        painter.fillRect(rect(), fill);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}
