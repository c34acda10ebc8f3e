/*
 * Paints a tinted dashed frame and, in its middle, a capsule with an icon and the drop text. It
 * starts hidden and lets mouse events through to what lies beneath.
 */
#include "DropOverlay.h"

#include "LibraryPalette.h"
#include "TrovellaFont.h"
#include "IconSet.h"
#include "TrovellaTheme.h"

#include <QPainter>

DropOverlay::DropOverlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void DropOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look look = Look::of(this);
    const QColor accent = look.accentColor();
    QColor fill = accent;
    fill.setAlphaF(0.08);
    // The stroke is centred on the path, so half of its width of 3 is added to put its outer edge
    // 10 pixels in.
    const QRectF frame = QRectF(rect()).adjusted(10 + 1.5, 10 + 1.5, -10 - 1.5, -10 - 1.5);
    QPen pen(accent, 3);
    pen.setDashPattern({3.0, 2.0}); // 9 on 6 at width 3
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, 12, 12);

    const QFont font = TrovellaFont::system(15, QFont::DemiBold);
    const QFontMetrics metrics(font);
    // Icon 20, gap 6, text, and 16 at either end: a text 180 wide gives 238. The height is the
    // taller of icon and text, plus 10 above and below.
    const QSizeF label(20 + 6 + metrics.horizontalAdvance(text()) + 32, qMax(20, metrics.height()) + 20);
    const QRectF capsule(QPointF(width() / 2.0 - label.width() / 2, height() / 2.0 - label.height() / 2), label);
    painter.setPen(Qt::NoPen);
    QColor material = look.resolve(LibraryPalette::surface);
    material.setAlphaF(0.92);
    painter.setBrush(material);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    paintIcon(painter, TrovellaIcon::archiveTray, QRectF(capsule.left() + 16, capsule.center().y() - 10, 20, 20),
              look.primary());
    painter.setFont(font);
    painter.setPen(look.primary());
    // Skips the end padding, then the icon and its gap (20 + 6).
    painter.drawText(capsule.adjusted(16 + 26, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}
