/*
 * Draws one icon centred in a fixed frame, with clicks and pressed state coming from
 * QAbstractButton. Either icon_ or symbol_ supplies the picture, and paintEvent works out the
 * colour anew each time from the callback or the palette.
 */
#include "IconButton.h"

#include "LibraryPalette.h"
#include "TrovellaTheme.h"

#include <QPainter>

IconButton::IconButton(TrovellaIcon icon, int iconSize, QSize frame, QWidget *parent)
    : QAbstractButton(parent), icon_(icon), iconSize_(iconSize), frame_(frame)
{
    setFixedSize(frame_);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
}

IconButton::IconButton(const QString &systemSymbol, int iconSize, QSize frame, QWidget *parent)
    : QAbstractButton(parent), symbol_(systemSymbol), iconSize_(iconSize), frame_(frame)
{
    setFixedSize(frame_);
    setFocusPolicy(Qt::TabFocus);
}

void IconButton::setTrovellaIcon(TrovellaIcon icon)
{
    icon_ = icon;
    // paintEvent prefers icon_, so a button built with a symbol switches over for good here.
    symbol_.clear();
    update();
}

void IconButton::setFrame(QSize frame)
{
    if (frame == frame_)
        return;
    frame_ = frame;
    setFixedSize(frame_);
    updateGeometry();
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (background)
        background(painter, *this);
    const Look look = Look::of(this);
    QColor tint = color ? color(*this) : look.resolve(LibraryPalette::muted);
    // Disabled wins over pressed. The factor scales the tint's own alpha: 0.5 becomes 0.225.
    if (!isEnabled())
        tint.setAlphaF(tint.alphaF() * 0.45);
    else if (isDown())
        tint = tint.darker(115);
    // A 15-pixel icon in a 28-pixel frame starts at 6.5.
    const QRectF box(QPointF((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0),
                     QSizeF(iconSize_, iconSize_));
    if (icon_)
        paintIcon(painter, *icon_, box, tint);
    else
        SystemSymbol::paint(symbol_, painter, box, tint);
}
