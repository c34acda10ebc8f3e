/*
 * Draws an icon and a title and places a key hint at the right, or on a second line when the width
 * is too small. fitsOnOneLine decides the height, the hint's place and the title's room, so these
 * agree. resizeEvent must have placed the hint before titleRoom reads its position.
 */
#include "FooterButton.h"

#include "KeyHint.h"
#include "LibraryPalette.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QPainter>

namespace {
// The 17 pixel icon plus a gap of 9.
constexpr int titleX = 26;
constexpr int gap = 9;
constexpr int lineHeight = 22;
} // namespace

FooterButton::FooterButton(IconPainter icon, const QString &title, KeyHint *hint, QWidget *parent)
    : QAbstractButton(parent), icon_(std::move(icon)), hint_(hint)
{
    setText(title);
    setAccessibleName(title);
    hint->setParent(this);
    // setParent hides a widget, so the hint has to be shown again.
    hint->show();
    // Titles are measured with fontMetrics() and painted in the widget's font, so setting it here
    // serves both.
    setFont(TrovellaFont::system(13));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int FooterButton::titleWidth() const
{
    return fontMetrics().horizontalAdvance(text());
}

bool FooterButton::fitsOnOneLine(int width) const
{
    // A title of 100 and a hint of 40 need 26 + 100 + 9 + 40 = 175.
    return titleX + titleWidth() + gap + hint_->sizeHint().width() <= width;
}

QSize FooterButton::sizeHint() const
{
    return {titleX + titleWidth() + gap + hint_->sizeHint().width(), lineHeight};
}

QSize FooterButton::minimumSizeHint() const
{
    // Leaves the title out, since it can be elided.
    return {titleX + hint_->sizeHint().width(), lineHeight};
}

int FooterButton::heightForWidth(int width) const
{
    return fitsOnOneLine(width) ? lineHeight : 2 * lineHeight;
}

void FooterButton::resizeEvent(QResizeEvent *event)
{
    const QSize hint = hint_->sizeHint();
    // The hint is centred in its line: one 18 high sits at y 2, or at 24 on the second line.
    if (fitsOnOneLine(width()))
        hint_->setGeometry(width() - hint.width(), (lineHeight - hint.height()) / 2, hint.width(), hint.height());
    else
        hint_->setGeometry(titleX, lineHeight + (lineHeight - hint.height()) / 2, hint.width(), hint.height());
    QAbstractButton::resizeEvent(event);
}

int FooterButton::titleRoom() const
{
    // The title gives way to the key hint, 9 pixels before it.
    return qMax(0, fitsOnOneLine(width()) ? hint_->x() - gap - titleX : width() - titleX);
}

QString FooterButton::shownTitle() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, titleRoom());
}

void FooterButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = Look::of(this).resolve(LibraryPalette::muted);
    if (isDown())
        tint = tint.darker(120);
    // Centred in the first line, even when the button has two.
    icon_(painter, QRectF(0, (lineHeight - 17) / 2.0, 17, 17), tint);
    painter.setPen(tint);
    painter.drawText(QRectF(titleX, 0, titleRoom(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
}
