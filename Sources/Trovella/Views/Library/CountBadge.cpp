/*
 * Draws a short text centred on a capsule whose fixed size follows the text. Measuring and
 * painting share badgeFont(), so the text fits the size worked out for it.
 */
#include "CountBadge.h"

#include "LibraryPalette.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QPainter>

CountBadge::CountBadge(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CountBadge::setText(const QString &text)
{
    text_ = text;
    setFixedSize(sizeHint());
    update();
}

QFont CountBadge::badgeFont()
{
    QFont font = TrovellaFont::system(12, QFont::DemiBold);
    return font;
}

QSize CountBadge::sizeHint() const
{
    // Leaves 8 pixels on either side: a text 20 wide gives 36x22.
    return {QFontMetrics(badgeFont()).horizontalAdvance(text_) + 16, 22};
}

void CountBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look look = Look::of(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.resolve(LibraryPalette::inset));
    // Half the height as radius makes the ends semicircles.
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setFont(badgeFont());
    painter.setPen(look.resolve(LibraryPalette::muted));
    painter.drawText(rect(), Qt::AlignCenter, text_);
}
