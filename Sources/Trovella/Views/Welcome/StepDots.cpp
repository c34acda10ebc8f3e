/*
 * Lays out and paints a row of step dots: dots() computes the rectangles from the height and the
 * current step, and paintEvent() fills what it returns, so a layout change belongs there and in
 * sizeHint(), which works out the same total width separately.
 */
#include "StepDots.h"

#include "LibraryPalette.h"
#include "TrovellaTheme.h"

#include <QPainter>

namespace {
constexpr qreal spacing = 6;
constexpr qreal dot = 6;
constexpr qreal wide = 18;
} // namespace

StepDots::StepDots(qint64 last, QWidget *parent) : QWidget(parent), last_(last)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void StepDots::setCurrent(qint64 step)
{
    if (step == current_)
        return;
    current_ = step;
    updateGeometry();
    update();
}

QList<QRectF> StepDots::dots() const
{
    QList<QRectF> rects;
    const qreal top = (height() - dot) / 2;
    qreal x = 0;
    for (qint64 i = 0; i <= last_; ++i) {
        const qreal width = i == current_ ? wide : dot;
        rects << QRectF(x, top, width, dot);
        x += width + spacing;
    }
    return rects;
}

// Must agree with dots(): with last 3 and current 0 the width is 4*6 + 3*6 + 12 = 54, the same as
// 18 + 3*6 + 3*6. A negative last gives width 0.
QSize StepDots::sizeHint() const
{
    if (last_ < 0)
        return {0, int(dot)};
    const bool oneWide = current_ >= 0 && current_ <= last_;
    const qreal width = qreal(last_ + 1) * dot + qreal(last_) * spacing + (oneWide ? wide - dot : 0);
    return {int(std::ceil(width)), int(dot)};
}

void StepDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const Look look = Look::of(this);
    const QList<QRectF> rects = dots();
    for (qint64 i = 0; i < rects.size(); ++i) {
        painter.setBrush(i == current_ ? look.accentColor() : LibraryPalette::opacity(look.secondary(), 0.3));
        painter.drawRoundedRect(rects[i], dot / 2, dot / 2);
    }
}
