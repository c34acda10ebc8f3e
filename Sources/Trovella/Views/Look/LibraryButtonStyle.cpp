/*
 * Measures and paints buttons from a small style value, and wraps that in a QPushButton.
 * LibraryButton gathers its text and icon into a Content, which the style uses both for the size
 * hint and for painting, so the two agree. The style holds no widget state: pressed, enabled and
 * the look are passed in for each paint. The same rounded shape serves the fill and the hit test.
 */
#include "LibraryButtonStyle.h"

#include "LibraryPalette.h"
#include "TrovellaFont.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal labelSpacing = 6;
constexpr qreal pressedBrightness = -0.08;
constexpr qreal disabledOpacity = 0.45;

// Adds `amount` to each colour channel, as a brightness adjustment does.
QColor brightened(QColor color, qreal amount)
{
    if (amount == 0)
        return color;
    // Clamped to the valid range: with -0.08, 0.5 becomes 0.42 and 0.05 becomes 0. Alpha is left
    // alone.
    const auto shift = [amount](float c) { return float(qBound(0.0, c + amount, 1.0)); };
    return QColor::fromRgbF(shift(color.redF()), shift(color.greenF()), shift(color.blueF()), color.alphaF());
}

qreal contentWidth(const LibraryButtonStyle::Content &content, const QFont &font)
{
    qreal width = QFontMetricsF(font).horizontalAdvance(content.title);
    // The gap counts only when there is a title: an icon of 14 with a title of 40 gives 60, the
    // icon alone 14.
    if (content.icon)
        width += content.iconSize + (content.title.isEmpty() ? 0 : labelSpacing);
    return width;
}

} // namespace

QFont LibraryButtonStyle::font() const
{
    return TrovellaFont::system(compact_ ? 12 : 13, QFont::DemiBold);
}

QSize LibraryButtonStyle::sizeFor(const Content &content) const
{
    // In the compact style a content width of 60.2 becomes 61 + 14 = 75.
    return QSize(qCeil(contentWidth(content, font())) + 2 * horizontalPadding(), height());
}

QPainterPath LibraryButtonStyle::shape(const QRectF &rect) const
{
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius(), cornerRadius());
    return path;
}

void LibraryButtonStyle::paint(QPainter &painter, const QRectF &rect, const Content &content,
                               const Look &look, bool pressed, bool enabled) const
{
    // The shift applies to fill, border and label alike, so a white label on a pressed button
    // drops to 0.92 per channel.
    const qreal brightness = pressed ? pressedBrightness : 0;
    const QColor fill = brightened(prominent_ ? look.controlColor() : look.resolve(LibraryPalette::surface), brightness);
    const QColor border = brightened(prominent_ ? QColor::fromRgbF(0, 0, 0, 0.08f) : look.resolve(LibraryPalette::line), brightness);
    const QColor label = brightened(prominent_ ? QColor(Qt::white) : look.primary(), brightness);

    // Drawn as one layer so a disabled button fades as a whole.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Allocated in device pixels: 80 by 30 at a ratio of 2 gives 160 by 60. Setting the ratio
    // afterwards lets the painting below use logical coordinates starting at 0, 0.
    QImage layer((rect.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF local(QPointF(0, 0), rect.size());
        p.fillPath(shape(local), fill);
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        // The outline runs half a pixel inside the edge, so its radius is half a pixel smaller
        // than the fill's.
        const qreal r = cornerRadius() - 0.5;
        p.drawRoundedRect(local.adjusted(0.5, 0.5, -0.5, -0.5), r, r);

        const QFont f = font();
        const qreal width = contentWidth(content, f);
        // Icon and title are centred as one group, using the same width as sizeFor().
        qreal x = local.center().x() - width / 2;
        if (content.icon) {
            const QRectF iconRect(x, local.center().y() - content.iconSize / 2.0, content.iconSize, content.iconSize);
            paintIcon(p, *content.icon, iconRect, label);
            x += content.iconSize + labelSpacing;
        }
        if (!content.title.isEmpty()) {
            p.setFont(f);
            p.setPen(label);
            p.drawText(QRectF(x, local.top(), local.right() - x, local.height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, content.title);
        }
    }
    // The inner painter has ended by now, so the layer is complete. Opacity multiplies what the
    // caller had set, and fading the finished layer keeps the fill from showing through the label.
    painter.save();
    painter.setOpacity(painter.opacity() * (enabled ? 1.0 : disabledOpacity));
    painter.drawImage(rect.topLeft(), layer);
    painter.restore();
}

LibraryButton::LibraryButton(const QString &title, LibraryButtonStyle style, QWidget *parent)
    : QPushButton(title, parent), style_(style)
{
    // The effect works from the painted pixels, so the shadow follows the rounded corners. The
    // button owns the effect.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(LibraryPalette::shadow());
    shadow->setBlurRadius(3); // a 1.5-point shadow radius
    shadow->setOffset(0, 1);
    setGraphicsEffect(shadow);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(style_.height());
}

LibraryButton::LibraryButton(const QString &title, TrovellaIcon icon, int iconSize,
                             LibraryButtonStyle style, QWidget *parent)
    : LibraryButton(title, style, parent)
{
    setTrovellaIcon(icon, iconSize);
}

void LibraryButton::setButtonStyle(LibraryButtonStyle style)
{
    style_ = style;
    // The height is fixed on the widget, so a switch between compact and regular has to set it
    // again: 30 or 35.
    setFixedHeight(style_.height());
    updateGeometry();
    update();
}

void LibraryButton::setTrovellaIcon(std::optional<TrovellaIcon> icon, int size)
{
    icon_ = icon;
    iconSize_ = size;
    updateGeometry();
    update();
}

LibraryButtonStyle::Content LibraryButton::content() const
{
    // Reads the button's text at each call, so a later setText() shows without a copy to keep in
    // step.
    return {text(), icon_, iconSize_};
}

QSize LibraryButton::sizeHint() const
{
    return style_.sizeFor(content());
}

void LibraryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style_.paint(painter, rect(), content(), Look::of(this), isDown(), isEnabled());
}

bool LibraryButton::hitButton(const QPoint &pos) const
{
    // Clicks in the corners outside the curve miss the button.
    return style_.shape(rect()).contains(pos);
}
