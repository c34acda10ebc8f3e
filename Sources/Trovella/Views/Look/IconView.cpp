/*
 * Paints one icon over its whole fixed square, resolving the tint on each paint, so the setters
 * only store a value and request an update.
 */
#include "IconView.h"

#include <QPainter>

IconView::IconView(TrovellaIcon icon, int size, std::optional<Tone> tone, QWidget *parent)
    : QWidget(parent), icon_(icon), size_(size), tone_(tone)
{
    setFixedSize(size, size);
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setIcon(TrovellaIcon icon)
{
    icon_ = icon;
    update();
}

void IconView::setTone(std::optional<Tone> tone)
{
    tone_ = tone;
    update();
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Look look = Look::of(this);
    paintIcon(painter, icon_, QRectF(rect()), tone_ ? toneColor(*tone_, look) : look.accentColor());
}
