/*
 * A hand-painted round colour button whose selection belongs to its owner. A click emits clicked()
 * but toggles nothing, because nextCheckState() is empty; the owner answers by calling
 * setSelected(). That call and the hover events each store a flag and ask for a repaint, and
 * paintEvent() reads the flags to choose the check and the ring.
 */
#include "AccentSwatch.h"

#include "AccentColors.h"
#include "IconSet.h"
#include "LibraryPalette.h"
#include "TrovellaIcon.h"
#include "TrovellaTheme.h"

#include <QEvent>
#include <QPainter>

AccentSwatch::AccentSwatch(AccentChoice accent, bool selected, QWidget *parent)
    : QAbstractButton(parent), accent_(accent), selected_(selected)
{
    setFixedSize(30, 30);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setCheckable(true);
    setChecked(selected);
    setToolTip(name(accent));
    setAccessibleName(name(accent));
}

// Falls through to an empty string for a value outside the enum.
QString AccentSwatch::name(AccentChoice accent)
{
    switch (accent) {
    case AccentChoice::terracotta: return QStringLiteral("Terracotta");
    case AccentChoice::amber: return QStringLiteral("Amber");
    case AccentChoice::green: return QStringLiteral("Green");
    case AccentChoice::teal: return QStringLiteral("Teal");
    case AccentChoice::blue: return QStringLiteral("Blue");
    case AccentChoice::violet: return QStringLiteral("Violet");
    case AccentChoice::pink: return QStringLiteral("Pink");
    case AccentChoice::graphite: return QStringLiteral("Graphite");
    }
    return {};
}

void AccentSwatch::setSelected(bool selected)
{
    selected_ = selected;
    setChecked(selected);
    update();
}

// Selection wins over hover, so pointing at the selected swatch leaves its ring at 1.0.
qreal AccentSwatch::ringOpacity() const
{
    return selected_ ? 1.0 : hovering_ ? 0.45 : 0.0;
}

bool AccentSwatch::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::Enter:
        hovering_ = true;
        update();
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        hovering_ = false;
        update();
        break;
    default: break;
    }
    return QAbstractButton::event(event);
}

// Limits clicks to the circle by comparing squared distances, which needs no square root. At (2,
// 2) both offsets from the centre (15, 15) are -13, and 169 + 169 = 338 exceeds 225, so a corner
// misses.
bool AccentSwatch::hitButton(const QPoint &pos) const
{
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= 15.0 * 15.0;
}

void AccentSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look look = Look::of(this);
    const QColor color = accentColors(accent_).resolve(look.scheme);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(4, 4, 22, 22));
    if (selected_)
        paintIcon(painter, TrovellaIcon::check, QRectF(9, 9, 12, 12), look.resolve(LibraryPalette::surface));
    // The 2-wide pen is centred on a circle inset by 1, so the ring's outer edge just meets the
    // widget's bounds and isn't clipped.
    if (const qreal opacity = ringOpacity(); opacity > 0) {
        painter.setPen(QPen(LibraryPalette::opacity(color, opacity), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(1, 1, 28, 28));
    }
    if (hasFocus()) {
        painter.setPen(QPen(LibraryPalette::opacity(look.controlColor(), 0.5), 1));
        painter.drawEllipse(QRectF(0.5, 0.5, 29, 29));
    }
}
