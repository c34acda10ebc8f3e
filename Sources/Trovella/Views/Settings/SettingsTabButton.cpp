#include "SettingsTabButton.h"

#include "IconSet.h"
#include "LibraryPalette.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int leadingInset = 10;
constexpr int tabIconSize = 18;
constexpr int spacing = 9;
constexpr int rowMinimumHeight = 36;
} // namespace

SettingsTabButton::SettingsTabButton(const QString &title, TrovellaIcon icon, bool selected, QWidget *parent)
    : QAbstractButton(parent), icon_(icon), selected_(selected)
{
    setText(title);
    setAccessibleName(title);
    // Asks Qt for the hover events that event() listens to.
    setAttribute(Qt::WA_Hover);
    // The sidebar makes the selected tab's button its one Tab stop.
    setFocusPolicy(Qt::NoFocus);
    // Checked is how the selected trait reaches screen readers.
    setCheckable(true);
    setChecked(selected);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(rowMinimumHeight);
    setFont(TrovellaFont::system(13, selected ? QFont::DemiBold : QFont::Normal));
}

void SettingsTabButton::setSelected(bool selected)
{
    // Callers may pass the state to every button on each change; those that stay as they are skip
    // the font change and the repaint.
    if (selected == selected_)
        return;
    selected_ = selected;
    setChecked(selected);
    setFont(TrovellaFont::system(13, selected ? QFont::DemiBold : QFont::Normal));
    update();
}

QColor SettingsTabButton::background() const
{
    const Look look = Look::of(this);
    // Tested before hovering, so a selected row looks the same under the pointer.
    if (selected_)
        return LibraryPalette::opacity(look.accentColor(), 0.14);
    if (hovering_)
        return LibraryPalette::opacity(look.primary(), 0.06);
    return Qt::transparent;
}

QSize SettingsTabButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A title 60 wide gives 10 + 18 + 9 + 60 = 97. The font is semibold when selected, so the
    // width can change with the selection.
    return QSize(leadingInset + tabIconSize + spacing + metrics.horizontalAdvance(text()),
                 qMax(rowMinimumHeight, metrics.height()));
}

QSize SettingsTabButton::minimumSizeHint() const
{
    // Leaves the title out, so a long one cannot force the sidebar wider.
    return QSize(leadingInset + tabIconSize, rowMinimumHeight);
}

void SettingsTabButton::keyPressEvent(QKeyEvent *event)
{
    // The arrows step through the tabs in the sidebar, not along the Tab chain.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right: event->ignore(); return;
    default: QAbstractButton::keyPressEvent(event);
    }
}

bool SettingsTabButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    // One crossing can bring both kinds of event; the flag lets only the first cause a repaint.
    case QEvent::Enter:
        if (!hovering_) {
            hovering_ = true;
            update();
        }
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        if (hovering_) {
            hovering_ = false;
            update();
        }
        break;
    default: break;
    }
    // Hover is only observed here. The base class still has to see every event, or presses, clicks
    // and painting would stop working.
    return QAbstractButton::event(event);
}

void SettingsTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look look = Look::of(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, background());

    const QColor iconColor = selected_ ? look.accentColor() : look.resolve(LibraryPalette::muted);
    paintIcon(painter, icon_, QRectF(leadingInset, (height() - tabIconSize) / 2.0, tabIconSize, tabIconSize), iconColor);
    // The title starts at 10 + 18 + 9 = 37 and gets the rest of the width.
    const int x = leadingInset + tabIconSize + spacing;
    painter.setPen(look.primary());
    painter.setFont(font());
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text());
}
