/*
 * Measures and paints one row of key caps, an arrow and a caption. The owner feeds in a progress
 * value; pressed turns it into a depth from 0 to 1, which moves the caps, shrinks their shadow and
 * switches the highlight. sizeHint and paintEvent both rely on keys, capWidth and the same
 * spacings, so a layout change has to be made in both.
 */
#include "ShortcutDemo.h"

#include "Easing.h"
#include "SystemColor.h"
#include "TrovellaFont.h"
#include "IconSet.h"
#include "TrovellaIcon.h"
#include "TrovellaTheme.h"

#include <QPainter>

namespace {

constexpr qreal capSize = 30;
constexpr qreal capSpacing = 5;
constexpr qreal spacing = 10;
constexpr qreal arrowSize = 13;
// A pressed cap moves down by 2; the row keeps room for its shadow below.
constexpr int rowHeight = 32;

QFont capFont()
{
    return TrovellaFont::system(15, QFont::Medium, TrovellaFont::Design::rounded);
}

QFont captionFont()
{
    return TrovellaFont::system(TrovellaFont::callout);
}

// A one-character label gets no margin and usually the minimum width of 30; longer labels get 8 on
// each side, so a text 40 wide gives a cap of 56.
qreal capWidth(const QString &key, const QFontMetricsF &metrics)
{
    const qreal margin = key.size() > 1 ? 8 : 0;
    return std::max(capSize, metrics.horizontalAdvance(key) + 2 * margin);
}

} // namespace

ShortcutDemo::ShortcutDemo(const Shortcut &shortcut, const QString &caption, QWidget *parent)
    : QWidget(parent), shortcut_(shortcut), caption_(caption)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateAccessibleName();
}

void ShortcutDemo::setShortcut(const Shortcut &shortcut)
{
    if (shortcut == shortcut_)
        return;
    shortcut_ = shortcut;
    updateAccessibleName();
    // Other keys can change the row's width, so the layout must ask for the size again.
    updateGeometry();
    update();
}

void ShortcutDemo::setProgress(double progress)
{
    if (progress == progress_)
        return;
    progress_ = progress;
    update();
}

void ShortcutDemo::updateAccessibleName()
{
    setAccessibleName(shortcut_.display() + QStringLiteral(": ") + caption_);
}

double ShortcutDemo::pressed(double progress)
{
    // Written as a negated range test so that NaN also gives 0.
    if (!(progress >= 0 && progress <= 1))
        return 0;
    // The first factor presses the cap between 0.18 and 0.26, the second releases it between 0.46
    // and 0.56. At 0.22 the press is halfway, so the result is 0.5; from 0.26 to 0.46 it stays at
    // 1.
    return Easing::rise(progress, 0.18, 0.08) * (1 - Easing::rise(progress, 0.46, 0.10));
}

QStringList ShortcutDemo::keys(const Shortcut &shortcut)
{
    QStringList caps = shortcut.modifierNames();
    if (!shortcut.keyLabel.isEmpty())
        caps << shortcut.keyLabel;
    return caps;
}

QSize ShortcutDemo::sizeHint() const
{
    const QFontMetricsF metrics(capFont());
    qreal width = 0;
    const QStringList caps = keys(shortcut_);
    for (const QString &key : caps)
        width += capWidth(key, metrics);
    // There is one gap fewer than caps; the lower bound of 0 avoids a negative width when there
    // are no caps.
    width += capSpacing * std::max<qsizetype>(0, caps.size() - 1);
    width += spacing + arrowSize + spacing + QFontMetricsF(captionFont()).horizontalAdvance(caption_);
    // Rounding up and adding 1 keeps the caption from being cut off by fractional text widths.
    return {int(std::ceil(width)) + 1, rowHeight};
}

void ShortcutDemo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look look = Look::of(this);
    const double p = pressed(progress_);
    // The outline and caption colours switch at half depth instead of blending.
    const bool down = p > 0.5;
    const QFont font = capFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);

    qreal x = 0;
    for (const QString &key : keys(shortcut_)) {
        const QRectF cap(x, 2 * p, capWidth(key, metrics), capSize);
        // A hard shadow that shrinks from 2 to 0 as the cap goes down.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 64));
        // The cap's offset 2 * p and the shadow's 2 - 2 * p add up to 2, so the shadow stands
        // still, ending at 32, the row height, while the cap sinks onto it.
        painter.drawRoundedRect(cap.translated(0, 2 - 2 * p), 7, 7);
        painter.setBrush(look.resolve(SystemColor::controlBackground));
        painter.drawRoundedRect(cap, 7, 7);
        painter.setPen(QPen(down ? look.accentColor() : look.resolve(SystemColor::separator), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);
        painter.setPen(look.primary());
        painter.drawText(cap, Qt::AlignCenter, key);
        x = cap.right() + capSpacing;
    }
    // After a cap, x already includes capSpacing, so this swaps it for the wider gap: with one cap
    // 30 wide, x goes from 35 to 40.
    x += spacing - capSpacing;
    const qreal middle = capSize / 2;
    paintIcon(painter, TrovellaIcon::arrowRight, QRectF(x, middle - arrowSize / 2, arrowSize, arrowSize),
              look.tertiary());
    x += arrowSize + spacing;
    painter.setFont(captionFont());
    painter.setPen(down ? look.primary() : look.secondary());
    painter.drawText(QRectF(x, 0, width() - x, capSize), Qt::AlignLeft | Qt::AlignVCenter, caption_);
}
