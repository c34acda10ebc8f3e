/*
 * Draws a looping picture of a snip as a function of the progress t alone, with no state kept
 * between frames. A cursor drags a selection over a photo, the selection flashes, two shrinking
 * copies fly to the destination boxes and check badges appear there. paintEvent takes t from the
 * Loop, and paintFrame calls the helpers back to front. Their rise windows are tuned to one
 * another, so moving one step usually means moving its neighbours. The photo rectangle is relative
 * to the mock screen, so the helpers add screenTop to it.
 */
#include "SnipDemo.h"

#include "Easing.h"
#include "LibraryPalette.h"
#include "Loop.h"
#include "SystemColor.h"
#include "TrovellaFont.h"
#include "IconSet.h"
#include "TrovellaIcon.h"
#include "TrovellaTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using Easing::rise;
using LibraryPalette::opacity;

namespace {

// The mock screen sits 9 below the demo's top edge.
constexpr qreal screenTop = 9;

void paintPhotoTile(QPainter &painter, const QRectF &rect, const Look &look)
{
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, opacity(look.resolve(SystemColor::orange), 0.85));
    fill.setColorAt(1, opacity(look.resolve(SystemColor::pink), 0.8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, 6, 6);
    // Half the icon's size of 26 is subtracted to centre it on the tile.
    const QRectF icon(rect.center() - QPointF(13, 13), QSizeF(26, 26));
    paintIcon(painter, TrovellaIcon::mountains, icon, opacity(Qt::white, 0.9));
}

void paintScreen(QPainter &painter, const QRectF &photo, const Look &look)
{
    const QRectF screen(0, screenTop, 232, 150);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.resolve(SystemColor::windowBackground));
    painter.drawRoundedRect(screen, 10, 10);
    painter.setPen(QPen(look.resolve(SystemColor::separator), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(screen.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);

    painter.setPen(Qt::NoPen);
    const AdaptiveColor *dots[] = {&SystemColor::red, &SystemColor::yellow, &SystemColor::green};
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(opacity(look.resolve(*dots[i]), 0.75));
        painter.drawEllipse(QRectF(12 + i * (7 + 5), screenTop + 12, 7, 7));
    }

    paintPhotoTile(painter, photo.translated(0, screenTop), look);

    painter.setPen(Qt::NoPen);
    painter.setBrush(opacity(look.secondary(), 0.25));
    // The bars are 16 apart, starting at 61, 77, 93 and 109.
    qreal y = screenTop + 52;
    for (qreal width : {62.0, 48.0, 56.0, 34.0}) {
        painter.drawRoundedRect(QRectF(150, y, width, 7), 3.5, 3.5);
        y += 7 + 9;
    }
}

// Climbs to 1 between 0.38, where the drag ends, and 0.42, then falls back to 0 by 0.48.
double flash(double t)
{
    return rise(t, 0.38, 0.04) * (1 - rise(t, 0.42, 0.06));
}

void paintSelection(QPainter &painter, double t, const QRectF &photo, const Look &look)
{
    const QRectF sel = photo.adjusted(-7, -7, 7, 7);
    // The drag runs from 0.10 to 0.38 with the top-left corner fixed. At t = 0.24 it is halfway,
    // so the selection has half its width and height.
    const double grow = rise(t, 0.10, 0.28);
    // An exact comparison works because rise clamps to exactly 0 up to its start.
    if (grow == 0)
        return;
    painter.save();
    painter.setOpacity(1 - rise(t, 0.44, 0.08));
    // The minimum of 0.1 keeps the rectangle from being practically empty in the first moments of
    // the drag.
    const QRectF rect(sel.x(), sel.y() + screenTop, std::max(0.1, sel.width() * grow),
                      std::max(0.1, sel.height() * grow));
    painter.setPen(Qt::NoPen);
    // The fill goes from 0.14 up to 0.64 at the peak of the flash.
    painter.setBrush(opacity(look.accentColor(), 0.14 + 0.5 * flash(t)));
    painter.drawRoundedRect(rect, 3, 3);
    QPen dash(look.accentColor(), 1.5);
    // Dash lengths count in pen widths, so dividing by 1.5 gives dashes of 5 and gaps of 3.
    dash.setDashPattern({5 / 1.5, 3 / 1.5});
    painter.setPen(dash);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), 2.25, 2.25);
    painter.restore();
}

void paintDestination(QPainter &painter, QPointF origin, const QString &label, TrovellaIcon icon,
                      double p, const Look &look)
{
    const QRectF box(origin, QSizeF(84, 62));
    const bool lit = p > 0.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.resolve(SystemColor::controlBackground));
    painter.drawRoundedRect(box, 10, 10);
    painter.setPen(QPen(lit ? opacity(look.accentColor(), 0.6) : look.resolve(SystemColor::separator), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);

    const QFont font = TrovellaFont::system(TrovellaFont::caption2);
    const QFontMetricsF metrics(font);
    // Icon, gap of 4 and one text line are centred in the box as one block.
    const qreal height = 20 + 4 + metrics.height();
    const qreal top = box.top() + (box.height() - height) / 2;
    const QRectF iconRect(box.center().x() - 10, top, 20, 20);
    paintIcon(painter, icon, iconRect, lit ? look.accentColor() : look.secondary());
    // At p = 0 there is no badge, and the scale below would collapse to nothing.
    if (p > 0) {
        // The badge hangs off the icon's bottom-right corner, grown by p about its centre.
        const QPointF centre = iconRect.bottomRight() - QPointF(6, 6) + QPointF(7, 4);
        painter.save();
        painter.translate(centre);
        painter.scale(p, p);
        paintIcon(painter, TrovellaIcon::checkCircle, QRectF(-6, -6, 12, 12), look.resolve(SystemColor::green));
        painter.restore();
    }
    painter.setFont(font);
    painter.setPen(look.secondary());
    painter.drawText(QRectF(box.left(), top + 24, box.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     label);
}

// Carries a copy of the photo tile from its place on the screen to (286, toY) between 0.46 and
// 0.70, shrinking it to 0.3 of its size. At t = 0.58, c is 0.5: half the way at scale 0.65. It
// starts fading at 0.66, just before it arrives, and is gone at 0.72.
void paintFlyer(QPainter &painter, double t, const QRectF &photo, qreal toY, const Look &look)
{
    const double c = rise(t, 0.46, 0.24);
    if (c == 0)
        return;
    const QPointF from(photo.x(), photo.y() + screenTop);
    const QPointF to(286, toY);
    painter.save();
    painter.setOpacity(1 - rise(t, 0.66, 0.06));
    painter.translate(from + c * (to - from));
    // Scaling after the translate keeps the tile's top-left corner on the path.
    painter.scale(1 - 0.7 * c, 1 - 0.7 * c);
    paintPhotoTile(painter, QRectF(QPointF(0, 0), photo.size()), look);
    painter.restore();
}

void paintCursor(QPainter &painter, double t, const QRectF &photo, const Look &look)
{
    const double alpha = rise(t, 0, 0.05) * (1 - rise(t, 0.40, 0.06));
    if (alpha == 0)
        return;
    const QRectF sel = photo.adjusted(-7, -7, 7, 7);
    // Must stay the same window and the same selection rectangle as in paintSelection, or the
    // cursor drifts off the corner it is dragging.
    const double g = rise(t, 0.10, 0.28);
    // Subtracting 7 and 8 puts the middle of the 13-wide plus about on that corner.
    const QPointF at(sel.x() + sel.width() * g - 7, sel.y() + screenTop + sel.height() * g - 8);
    painter.save();
    painter.setOpacity(alpha);
    paintIcon(painter, TrovellaIcon::plus, QRectF(at, QSizeF(13, 13)), look.primary());
    painter.restore();
}

} // namespace

SnipDemo::SnipDemo(QRectF photo, QWidget *parent)
    : QWidget(parent), photo_(photo), loop_(new Loop(this, period, Loop::referenceDate, resting))
{
    // The helpers use absolute coordinates, which this size has to hold: the destination boxes end
    // at x = 352 and the mock screen at y = 159.
    setFixedSize(360, 168);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(
        QStringLiteral("Animation: dragging over part of the screen copies the snip and saves it to the library"));
}

void SnipDemo::paintFrame(QPainter &painter, double t, const QRectF &photo, const Look &look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintScreen(painter, photo, look);
    paintSelection(painter, t, photo, look);
    // One value drives both boxes. The badges grow from 0.68, as the copies fade, to 0.76 and
    // shrink away from 0.94 to 1, so the loop wraps to t = 0 without a jump.
    const double p = rise(t, 0.68, 0.08) * (1 - rise(t, 0.94, 0.06));
    paintDestination(painter, QPointF(268, 14), QStringLiteral("Clipboard"), TrovellaIcon::clipboard, p, look);
    paintDestination(painter, QPointF(268, 92), QStringLiteral("Library"), TrovellaIcon::tray, p, look);
    // Both copies aim 18 right of and 8 below their box's top-left corner: 14 + 8 = 22 and 92 + 8
    // = 100. They are drawn after the boxes so that they pass over them.
    paintFlyer(painter, t, photo, 22, look);
    paintFlyer(painter, t, photo, 100, look);
    paintCursor(painter, t, photo, look);
    painter.restore();
}

void SnipDemo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The progress is read when painting, so the frame shows the time of the repaint, not that of
    // the tick that asked for it.
    paintFrame(painter, loop_->progress(), photo_, Look::of(this));
}
