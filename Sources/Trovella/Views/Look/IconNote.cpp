/*
 * Lays out an IconView and a wrapping ToneLabel in one row, with the text also set as the
 * accessible name. The label takes all spare width.
 */
#include "IconNote.h"

#include "IconView.h"

#include <QFontMetrics>
#include <QHBoxLayout>

IconNote::IconNote(const QString &text, TrovellaIcon icon, int iconSize, Tone tone, const QFont &font,
                   QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    icon_ = new IconView(icon, iconSize, tone, this);
    label_ = new ToneLabel(text, tone, font, this);
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    // Centre the icon on the first line of text.
    const int lineHeight = QFontMetrics(font).height();
    auto *iconColumn = new QVBoxLayout;
    // With a line height of 20 and an icon of 14 the top margin is 3; an icon taller than the line
    // gets 0.
    iconColumn->setContentsMargins(0, qMax(0, (lineHeight - iconSize) / 2), 0, 0);
    iconColumn->addWidget(icon_);
    // Takes up the height of further lines, so the icon stays at the top.
    iconColumn->addStretch();
    row->addLayout(iconColumn);
    row->addWidget(label_, 1);
    setAccessibleName(text);
}

void IconNote::setText(const QString &text)
{
    label_->setText(text);
    setAccessibleName(text);
}
