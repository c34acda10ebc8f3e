#include "FooterButton.h"

#include "KeyHint.h"
#include "LibraryPalette.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QHBoxLayout>
#include <QPainter>

FooterButton::FooterButton(IconPainter icon, const QString &title, KeyHint *hint, QWidget *parent)
    : QAbstractButton(parent), icon_(std::move(icon)), hint_(hint)
{
    setText(title);
    setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(26, 0, 0, 0);
    row->addStretch(1);
    hint->setParent(this);
    row->addWidget(hint);
    setFixedHeight(22);
    setFont(TrovellaFont::system(13));
}

void FooterButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = Look::of(this).resolve(LibraryPalette::muted);
    if (isDown())
        tint = tint.darker(120);
    icon_(painter, QRectF(0, (height() - 17) / 2.0, 17, 17), tint);
    painter.setPen(tint);
    // The title gives way to the key hint, 9 pixels before it.
    const int room = qMax(0, hint_->x() - 9 - 26);
    painter.drawText(QRectF(26, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, room));
}
