/*
 * Lays out an icon tile, a title over its detail, and an optional control from left to right.
 */
#include "SettingsRow.h"

#include "SettingsSymbol.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SettingsRow::SettingsRow(TrovellaIcon icon, const QString &title, const QString &detail, QWidget *control,
                         QWidget *parent)
    : QWidget(parent), control_(control)
{
    auto *row = new QHBoxLayout(this);
    // This margin, the tile's side and the spacing are summed again in textInset: 13 + 30 + 11 =
    // 54. Change them together, or inset dividers stop lining up with the titles.
    row->setContentsMargins(13, 9, 13, 9);
    row->setSpacing(11);

    symbol_ = new SettingsSymbol(icon, this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    title_ = new ToneLabel(title, Tone::primary, TrovellaFont::system(13, QFont::Medium), this);
    title_->setTextFormat(Qt::PlainText);
    texts->addWidget(title_);
    detail_ = new ToneLabel(detail, Tone::muted, TrovellaFont::system(TrovellaFont::callout), this);
    detail_->setTextFormat(Qt::PlainText);
    detail_->setWordWrap(true);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);

    row->addSpacing(4);
    if (control_) {
        // The row becomes the parent, so the control is destroyed with it.
        control_->setParent(this);
        row->addWidget(control_, 0, Qt::AlignVCenter);
    }
}
