#include "StatusDot.h"

#include "LibraryPalette.h"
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
    // The system's orange and green, each in its light and dark tone.
    static constexpr AdaptiveColor orange{0xFF9500, 0xFF9F0A};
    static constexpr AdaptiveColor green{0x34C759, 0x30D158};
    painter.setBrush(Look::of(this).resolve(paused_ ? orange : green));
    painter.drawEllipse(QRectF(rect()));
}
