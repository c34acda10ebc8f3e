/*
 * Draws one library card into a painter, with no widget behind it and no state kept between calls
 * except a cache of shadow images. paint() stacks the preview over the info section and finishes
 * with the border; paintShadow() is separate, because the shadow lies outside the card's rectangle
 * and its clip. infoHeight() and paint() share the same paddings and font metrics, so a change to
 * the text layout has to be made in both or the subtitle no longer fits the height reserved for
 * it.
 */
#include "ItemCard.h"

#include "ItemDisplay.h"
#include "ItemPreview.h"
#include "LibraryPalette.h"
#include "TrovellaFont.h"
#include "IconSet.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal cornerRadius = 14;
constexpr int infoPaddingH = 12;
constexpr int infoPaddingV = 11;
constexpr int infoSpacing = 5;
constexpr int titleIconSize = 15;
constexpr int titleSpacing = 6;
constexpr int starSize = 14;
// The title icon's 15 plus the gap of 6, which puts the subtitle's left edge under the title text.
constexpr int subtitleIndent = 21;

QFont titleFont()
{
    return TrovellaFont::system(13, QFont::DemiBold);
}

QFont subtitleFont()
{
    return TrovellaFont::system(11);
}

// The icon or the font, whichever is taller, so a large system font cannot push the title out of
// its row.
int titleRowHeight()
{
    return qMax(titleIconSize, qCeil(QFontMetricsF(titleFont()).height()));
}

qreal lerp(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

void paintGifBadge(QPainter &painter, const QRectF &preview, const Look &look)
{
    const QFont font = TrovellaFont::system(10, QFont::DemiBold, TrovellaFont::Design::monospaced);
    const QFontMetricsF metrics(font);
    const QString text = QStringLiteral("GIF");
    // Leaves 6 on the left and right of the text and 3 above and below; the badge then sits 8 in
    // from the preview's right and bottom edges.
    const QSizeF size(metrics.horizontalAdvance(text) + 12, metrics.height() + 6);
    const QRectF badge(preview.right() - 8 - size.width(), preview.bottom() - 8 - size.height(), size.width(),
                       size.height());
    QPainterPath shape;
    shape.addRoundedRect(badge, 4, 4);
    painter.fillPath(shape, look.resolve(LibraryPalette::surface));
    painter.setFont(font);
    painter.setPen(look.primary());
    painter.drawText(badge, Qt::AlignCenter, text);
}

} // namespace

int ItemCard::infoHeight()
{
    return infoPaddingV + titleRowHeight() + infoSpacing + qCeil(QFontMetricsF(subtitleFont()).height()) +
           infoPaddingV;
}

// Without a note, the text names the source app, or the capture method when no app is known, and
// the tool tip gives the exact time behind the rounded age. With a note, newlines become spaces
// for the single line, while the tool tip keeps the note as written.
ItemCard::Subtitle ItemCard::subtitle(const Item &item, double date)
{
    if (item.note.isEmpty()) {
        const QString origin = item.sourceApp ? *item.sourceApp : label(item.method);
        const QDateTime created = QDateTime::fromMSecsSinceEpoch(qint64(item.createdAt * 1000));
        return {origin + QStringLiteral(" \u00B7 ") + ItemDisplay::age(item, date),
                QLocale().toString(created, QLocale::ShortFormat)};
    }
    return {QString(item.note).replace(QLatin1Char('\n'), QLatin1Char(' ')), item.note};
}

// Blends each value separately between rest and hover: at 0.5 the radius is 5.25 and the offset
// 2.75. Only the alpha of the palette's shadow colour is used; the colour itself is black.
ItemCard::Shadow ItemCard::shadowAt(qreal hover)
{
    const QColor resting = LibraryPalette::shadow();
    const QColor hovered = QColor::fromRgbF(0, 0, 0, 0.13f);
    QColor color = QColor::fromRgbF(0, 0, 0, float(lerp(resting.alphaF(), hovered.alphaF(), hover)));
    return {color, lerp(2.5, 8, hover), lerp(1.5, 4, hover)};
}

namespace {

// A few widening translucent rings approximate the blur.
void paintRings(QPainter &painter, const QRectF &rect, const ItemCard::Shadow &shadow)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int steps = 6;
    // Goes from the widest ring to the tightest, so that the layers add up towards the card. With
    // 6 steps and a shadow alpha of a, the outermost ring gets a/18 and the innermost a/3.
    for (int i = steps; i >= 1; --i) {
        const qreal grow = shadow.radius * i / steps;
        QColor c = shadow.color;
        c.setAlphaF(float(shadow.color.alphaF() * 2.0 / steps * (1.0 - qreal(i - 1) / steps)));
        QPainterPath path;
        // The corner radius grows with the ring, which keeps its outline parallel to the card's
        // corners.
        path.addRoundedRect(rect.translated(0, shadow.offsetY).adjusted(-grow, -grow, grow, grow),
                            cornerRadius + grow, cornerRadius + grow);
        painter.fillPath(path, c);
    }
    painter.restore();
}

// The rings of one card size, colour and offset within a device pixel,
// drawn once: a grid of resting cards then copies them.
struct RestingShadow {
    QSizeF size;
    QPointF offset;
    qreal ratio;
    QRgb color;
    bool operator==(const RestingShadow &) const = default;
};

size_t qHash(const RestingShadow &key, size_t seed = 0)
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.offset.x(), key.offset.y(), key.ratio,
                      key.color);
}

} // namespace

// Draws the rings directly while the card is hovered or animating, and copies a cached image at
// rest. An animation passes through many hover values, each of which would otherwise need an image
// of its own.
void ItemCard::paintShadow(QPainter &painter, const QRectF &rect, qreal hover)
{
    const Shadow shadow = shadowAt(hover);
    const QTransform transform = painter.worldTransform();
    // A cached image fits only a painter that at most translates; scaled or rotated, it would be
    // resampled, so the rings are drawn afresh.
    if (hover != 0 || transform.type() > QTransform::TxTranslate) {
        paintRings(painter, rect, shadow);
        return;
    }
    const qreal ratio = painter.device()->devicePixelRatio();
    // Room around the card for blur and offset, plus one for antialiasing: a resting radius of 2.5
    // and offset of 1.5 give 5.
    const qreal reach = std::ceil(shadow.radius + std::abs(shadow.offsetY)) + 1;
    // Where the card's corner falls within a device pixel decides the
    // antialiased edges, so it is part of the key.
    const QPointF device = transform.map(rect.topLeft()) * ratio;
    // Splits the corner into a whole device pixel and the rest. At a ratio of 2, a corner at 10.3
    // is device position 20.6, so the pixel is 20 and the offset 0.3 in logical units.
    const QPointF pixel(std::floor(device.x()), std::floor(device.y()));
    const QPointF offset = (device - pixel) / ratio;
    const RestingShadow key{rect.size(), offset, ratio, shadow.color.rgba()};
    thread_local QHash<RestingShadow, QImage> drawn;
    auto found = drawn.constFind(key);
    if (found == drawn.constEnd()) {
        // Bounds the memory: resizing makes a new key for each card size, so at 32 images all are
        // dropped and the sizes still in use are drawn again on demand.
        if (drawn.size() >= 32)
            drawn.clear();
        const QSizeF logical = rect.size() + QSizeF(2 * reach, 2 * reach);
        // The extra pixel each way makes room for the offset, which moves the drawing right and
        // down by less than one device pixel.
        QImage image((logical * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter rings(&image);
        paintRings(rings, QRectF(QPointF(reach, reach) + offset, rect.size()), shadow);
        rings.end();
        found = drawn.insert(key, image);
    }
    // Undoes the shift made inside the image, where the card starts at reach plus offset. The
    // image's own corner therefore lands on a whole device pixel and is copied without smoothing.
    painter.drawImage(rect.topLeft() - offset - QPointF(reach, reach), *found);
}

// Works from top to bottom inside the rounded clip, then draws the border without it. Each save()
// is paired with a restore(), so the caller gets its painter back unchanged.
void ItemCard::paint(QPainter &painter, const QRectF &rect, const Item &item, const State &state,
                     const Look &look, const QImage &thumbnail, double date)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    // Intersecting keeps any clip the caller has set; replacing it would let a card paint outside
    // the area being updated.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillRect(rect, look.resolve(LibraryPalette::surface));

    // Preview section.
    const QRectF preview(rect.left(), rect.top(), rect.width(), state.previewHeight);
    ItemPreview::paint(painter, preview, item, false, state.crop, look, thumbnail);
    if (item.assetName && item.assetName->endsWith(QLatin1String(".gif")))
        paintGifBadge(painter, preview, look);

    // Info section.
    const QRectF info(rect.left(), preview.bottom(), rect.width(), rect.bottom() - preview.bottom());
    if (state.selected)
        painter.fillRect(info, LibraryPalette::opacity(look.accentColor(), 0.085));
    const QRectF content = info.adjusted(infoPaddingH, infoPaddingV, -infoPaddingH, -infoPaddingV);
    const qreal rowHeight = titleRowHeight();
    const qreal rowCenter = content.top() + rowHeight / 2;
    paintIcon(painter, ItemDisplay::icon(item),
              QRectF(content.left(), rowCenter - titleIconSize / 2.0, titleIconSize, titleIconSize), look.secondary());
    qreal titleRight = content.right();
    if (item.favorite) {
        paintIcon(painter, TrovellaIcon::starFill,
                  QRectF(content.right() - starSize, rowCenter - starSize / 2.0, starSize, starSize),
                  look.accentColor());
        // The title gives up room only for a star that is drawn, so other titles run to the full
        // width before they are elided.
        titleRight -= starSize + titleSpacing;
    }
    const qreal titleLeft = content.left() + titleIconSize + titleSpacing;
    const QFont title = titleFont();
    painter.setFont(title);
    painter.setPen(look.primary());
    // In a very narrow card the icon and star can take up all the width; the bound keeps the
    // title's width from going negative.
    const QRectF titleRect(titleLeft, content.top(), qMax<qreal>(0, titleRight - titleLeft), rowHeight);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(title).elidedText(ItemDisplay::displayTitle(item), Qt::ElideRight, titleRect.width()));

    const QFont sub = subtitleFont();
    painter.setFont(sub);
    painter.setPen(look.resolve(LibraryPalette::muted));
    const QRectF subRect(content.left() + subtitleIndent, content.top() + rowHeight + infoSpacing,
                         qMax<qreal>(0, content.right() - content.left() - subtitleIndent),
                         QFontMetricsF(sub).height());
    painter.drawText(subRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(sub).elidedText(subtitle(item, date).text, Qt::ElideRight, subRect.width()));

    // Border, drawn inside the card's edge.
    const qreal width = state.selected ? 2 : 1;
    const QColor border = state.selected ? look.accentColor()
                                         : LibraryPalette::opacity(look.primary(), lerp(0.09, 0.28, state.hover));
    // Outside the rounded clip, so the stroke's outer edge keeps its smoothing;
    // the caller's own clip still holds.
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, width));
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so half its width is taken off each side. A selected card's
    // border of 2 is inset by 1 with a corner radius of 13, and its outer edge meets the card's.
    const qreal inset = width / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);
    painter.restore();
}
