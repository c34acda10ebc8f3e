/*
 * Draws a rounded cap with a faint fill, a faint outline and centred text, all derived from one
 * colour. The drawing is a static function, so other painting code can place the same cap without
 * creating a widget; the widget only adds its size and colour choice.
 */
#include "KeyHint.h"

#include "LibraryPalette.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int keyHeight = 19;
constexpr int keyPadding = 5;
constexpr qreal keyRadius = 5;
} // namespace

KeyHint::KeyHint(const QString &keys, QWidget *parent, bool muted) : QWidget(parent), keys_(keys), muted_(muted)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(keyHeight);
}

void KeyHint::setKeys(const QString &keys)
{
    keys_ = keys;
    updateGeometry();
    update();
}

QFont KeyHint::keyFont()
{
    return TrovellaFont::system(11, QFont::Medium, TrovellaFont::Design::rounded);
}

QSize KeyHint::sizeHint() const
{
    // A text 23.4 wide is rounded up to 24 and gets 5 on each side, giving 34. Rounding down could
    // cut the last glyph.
    return QSize(qCeil(QFontMetricsF(keyFont()).horizontalAdvance(keys_)) + 2 * keyPadding, keyHeight);
}

void KeyHint::paint(QPainter &painter, const QRectF &rect, const QString &keys, const QColor &primary)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, keyRadius, keyRadius);
    painter.fillPath(shape, LibraryPalette::opacity(primary, 0.05));
    painter.setPen(QPen(LibraryPalette::opacity(primary, 0.07), 1));
    // The half-pixel inset keeps the one-pixel outline inside the rectangle, and the radius
    // shrinks by the same amount to stay parallel to the fill.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), keyRadius - 0.5, keyRadius - 0.5);
    painter.setPen(primary);
    painter.setFont(keyFont());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, keys);
    painter.restore();
}

void KeyHint::setMuted(bool muted)
{
    muted_ = muted;
    update();
}

QColor KeyHint::keyColor() const
{
    const Look look = Look::of(this);
    // Resolved on each call, so the cap follows the current look without storing a colour.
    return muted_ ? look.resolve(LibraryPalette::muted) : look.primary();
}

void KeyHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), keys_, keyColor());
}
