/*
 * Paints a small picture of the library window for one theme choice. paintEvent() sets a rounded
 * clip, then calls paintMiniature() once, or twice for the system theme, with the second pass
 * limited to the right half. paintMiniature() takes the scheme as an argument and resolves its
 * colours through it, so the same drawing serves light and dark. The outline comes last, over the
 * miniature.
 */
#include "ThemePreview.h"

#include "Appearance.h"
#include "IconSet.h"
#include "LibraryPalette.h"
#include "TrovellaIcon.h"
#include "TrovellaTheme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The radius is half the height, so a bar 3 high gets corners of 1.5 and fully round ends.
void capsule(QPainter &painter, const QRectF &rect, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(path, color);
}

void rounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// The platform's teal and indigo.
QColor teal(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor(64, 200, 224) : QColor(48, 176, 199);
}

QColor indigo(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor(94, 92, 230) : QColor(88, 86, 214);
}

} // namespace

ThemePreview::ThemePreview(AppTheme theme, QWidget *parent) : QWidget(parent), theme_(theme)
{
    setFixedHeight(previewHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Mouse events pass through to the widget beneath, so the preview can lie inside something
    // clickable without taking its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Fixes the scheme that Look::of() is to report for this widget. The system theme sets none;
    // its two halves name their schemes directly in paintEvent().
    if (theme == AppTheme::light)
        Appearance::setWidgetScheme(this, ColorScheme::light);
    else if (theme == AppTheme::dark)
        Appearance::setWidgetScheme(this, ColorScheme::dark);
}

void ThemePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath clip;
    clip.addRoundedRect(bounds, 7, 7);
    painter.setClipPath(clip);

    const ColorScheme first = theme_ == AppTheme::system ? ColorScheme::light : Look::of(this).scheme;
    paintMiniature(painter, first);
    if (theme_ == AppTheme::system) {
        painter.save();
        QPainterPath right;
        // In a preview 200 wide the centre is at 100, so this rectangle covers 100 to 200.
        right.addRect(QRectF(bounds.center().x(), 0, bounds.width() / 2, bounds.height()));
        // setClipPath() replaces the current clip by default, so the rounded shape is intersected
        // in by hand; with the half alone, the right-hand corners would come out square.
        painter.setClipPath(clip.intersected(right));
        // Drawn at full size again, not squeezed into the half, so sidebar, header and tiles line
        // up across the seam.
        paintMiniature(painter, ColorScheme::dark);
        painter.restore();
    }
    painter.setClipping(false);
    // The quaternary style: the primary colour, faint.
    painter.setPen(QPen(LibraryPalette::opacity(Appearance::primary(Look::of(this).scheme), 0.1), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide is centred on its path. Moving the path in by half a unit keeps the whole
    // stroke inside the widget, and the radius drops from 7 to 6.5 to match.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);
}

void ThemePreview::paintMiniature(QPainter &painter, ColorScheme scheme) const
{
    // Takes the accent from the widget but the scheme from the argument, since the system preview
    // needs both schemes in one paint.
    const Look look{scheme, TrovellaAccent::of(this)};
    const QColor secondary = look.secondary();
    const QColor faint = LibraryPalette::opacity(secondary, 0.4);
    const QColor tertiary = LibraryPalette::opacity(look.primary(), 0.26);
    const QColor accent = look.accentColor();
    const qreal h = height();
    const qreal w = width();

    // Sidebar column.
    const qreal sideWidth = 38;
    painter.fillRect(QRectF(0, 0, sideWidth, h), look.resolve(LibraryPalette::sidebar));
    // Three dots, 3 wide, at x 6, 11 and 16.
    for (int i = 0; i < 3; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tertiary);
        painter.drawEllipse(QRectF(6 + i * 5, 6, 3, 3));
    }
    capsule(painter, QRectF(6, 19, 18, 3), faint);
    rounded(painter, QRectF(6, 29, 26, 9), 3, LibraryPalette::opacity(accent, 0.18));
    capsule(painter, QRectF(9, 32, 16, 3), faint);
    capsule(painter, QRectF(6, 45, 20, 3), faint);
    capsule(painter, QRectF(6, 55, 14, 3), faint);

    painter.fillRect(QRectF(sideWidth, 0, 1, h), look.resolve(LibraryPalette::line));

    // Content column.
    const qreal x0 = sideWidth + 1;
    painter.fillRect(QRectF(x0, 0, w - x0, h), look.resolve(LibraryPalette::canvas));
    const qreal left = x0 + 7;
    const qreal right = w - 7;
    capsule(painter, QRectF(left, 8, 27, 4), secondary);
    rounded(painter, QRectF(right - 17, 7, 17, 6), 2, accent);

    const QRectF field(left, 19, 48, 11);
    rounded(painter, field, 3, look.resolve(LibraryPalette::surface));
    paintIcon(painter, TrovellaIcon::magnifyingGlass, QRectF(field.left() + 3, field.top() + 2, 7, 7), secondary);
    capsule(painter, QRectF(field.left() + 13, field.top() + 4, 22, 3), faint);

    const qreal tileTop = 36;
    // Two tiles share the content width with a gap of 5. For a widget 200 wide, left is 46 and
    // right is 193, so each tile is (147 - 5) / 2 = 71 wide and the second starts at 122.
    const qreal tileWidth = (right - left - 5) / 2;
    for (int i = 0; i < 2; ++i) {
        const QRectF tile(left + i * (tileWidth + 5), tileTop, tileWidth, 41);
        painter.save();
        QPainterPath shape;
        shape.addRoundedRect(tile, 4, 4);
        // Intersecting keeps the clip set in paintEvent(). Replacing it would let the dark pass
        // draw its tiles over the light half.
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.fillRect(tile, look.resolve(LibraryPalette::surface));
        const QRectF preview(tile.left(), tile.top(), tile.width(), 30);
        const bool picture = i == 0;
        if (picture) {
            QLinearGradient gradient(preview.topLeft(), preview.bottomRight());
            gradient.setColorAt(0, teal(scheme));
            gradient.setColorAt(1, indigo(scheme));
            painter.fillRect(preview, gradient);
        } else {
            painter.fillRect(preview, look.resolve(LibraryPalette::paper));
        }
        paintIcon(painter, picture ? TrovellaIcon::mountains : TrovellaIcon::quotes,
                  QRectF(preview.center().x() - 7.5, preview.center().y() - 7.5, 15, 15),
                  picture ? QColor(Qt::white) : accent);
        capsule(painter, QRectF(tile.left() + 4, preview.bottom() + 4, 15, 3), faint);
        // Drops the tile's own clip before its outline is drawn, so that the clip's edge cannot
        // cut into the stroke.
        painter.restore();
        painter.setPen(QPen(look.resolve(LibraryPalette::line), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
    }
}
