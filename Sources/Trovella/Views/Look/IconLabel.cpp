/*
 * Paints an icon at the left edge and a single line of text after it, both centred vertically. The
 * size hint and the painting use the same icon size and spacing, so the text fits at the hinted
 * width.
 */
#include "IconLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int spacing = 6;
}

IconLabel::IconLabel(const QString &title, TrovellaIcon icon, int size, QWidget *parent)
    : QWidget(parent), title_(title), icon_(icon), size_(size)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void IconLabel::setTitle(const QString &title)
{
    title_ = title;
    // A new title changes the width, so the layout has to ask for the hint again; a new colour
    // needs only a repaint.
    updateGeometry();
    update();
}

void IconLabel::setIconColor(const QColor &color)
{
    iconColor_ = color;
    update();
}

QSize IconLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A 14-pixel icon with a title 40 pixels wide gives 14 + 6 + 40 = 60.
    return QSize(size_ + spacing + metrics.horizontalAdvance(title_), qMax(size_, metrics.height()));
}

void IconLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor foreground = palette().color(foregroundRole());
    const QRectF iconRect(0, (height() - size_) / 2.0, size_, size_);
    paintIcon(painter, icon_, iconRect, iconColor_.isValid() ? iconColor_ : foreground);
    painter.setPen(foreground);
    painter.setFont(font());
    const int x = size_ + spacing;
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     title_);
}
