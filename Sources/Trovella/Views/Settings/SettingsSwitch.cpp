/*
 * Paints a fixed 32 by 18 switch from the button's checked, pressed, enabled and focused state,
 * while QAbstractButton does the toggling and the signals. Track, knob and focus ring are drawn in
 * that order, each over the last.
 */
#include "SettingsSwitch.h"

#include "LibraryPalette.h"
#include "TrovellaTheme.h"

#include <QPainter>

SettingsSwitch::SettingsSwitch(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(trackWidth, trackHeight);
    setCursor(Qt::PointingHandCursor);
}

void SettingsSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look look = Look::of(this);
    const bool on = isChecked();
    if (!isEnabled())
        painter.setOpacity(0.45);

    // Half a pixel in on each side leaves 31 by 17 and keeps the outline sharp. The radius is then
    // 8.5, which makes both ends half circles.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = track.height() / 2;
    QColor fill = on ? look.controlColor()
                     : (look.scheme == ColorScheme::dark ? QColor::fromRgbF(1, 1, 1, 0.16f)
                                                         : QColor::fromRgbF(0, 0, 0, 0.09f));
    if (isDown())
        fill = fill.darker(110);
    painter.setPen(on ? Qt::NoPen : QPen(QColor::fromRgbF(0, 0, 0, 0.06f), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, r, r);

    // A gap of 2 all round gives a knob of 18 - 4 = 14. It starts at x = 2 when off and at 32 - 2
    // - 14 = 16 when on.
    const qreal knob = height() - 4;
    const qreal x = on ? width() - 2 - knob : 2;
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.12f), 0.5));
    painter.setBrush(QColor(0xFF, 0xFF, 0xFF));
    painter.drawEllipse(QRectF(x, 2, knob, knob));

    if (hasFocus()) {
        QPen ring(LibraryPalette::opacity(look.controlColor(), 0.5), 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r - 1, r - 1);
    }
}
