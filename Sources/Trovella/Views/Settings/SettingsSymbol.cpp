#include "SettingsSymbol.h"

#include "AccessibleMarks.h"
#include "IconSet.h"
#include "LibraryPalette.h"
#include "TrovellaTheme.h"

#include <QPainter>
#include <QPainterPath>

SettingsSymbol::SettingsSymbol(TrovellaIcon icon, QWidget *parent) : QWidget(parent), icon_(icon)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Decoration only: the row's title says what it is.
    AccessibleMarks::decoration(this);
    setFocusPolicy(Qt::NoFocus);
}

void SettingsSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = TrovellaAccent::color(this);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(tile, LibraryPalette::opacity(accent, 0.09));
    // Centres the icon: (30 - 17) / 2 leaves 6.5 on each side. Dividing by 2.0 keeps the half.
    const qreal inset = (side - 17) / 2.0;
    paintIcon(painter, icon_, QRectF(inset, inset, 17, 17), accent);
}
