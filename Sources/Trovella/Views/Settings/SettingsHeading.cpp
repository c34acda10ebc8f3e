#include "SettingsHeading.h"

#include "AccessibleMarks.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"

#include <QVBoxLayout>

SettingsHeading::SettingsHeading(const QString &title, const QString &detail, QWidget *parent) : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);

    QFont titleFont = TrovellaFont::system(24, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.65);
    title_ = new ToneLabel(title, Tone::primary, titleFont, this);
    title_->setTextFormat(Qt::PlainText);
    title_->setAccessibleName(title);
    AccessibleMarks::heading(title_);
    stack->addWidget(title_);

    detail_ = new ToneLabel(detail, Tone::muted, TrovellaFont::system(13), this);
    detail_->setTextFormat(Qt::PlainText);
    detail_->setWordWrap(true);
    stack->addWidget(detail_);
}

ToneLabel *SettingsHeading::headline(const QString &text, QWidget *parent)
{
    auto *label = new ToneLabel(text, Tone::primary, TrovellaFont::system(13, QFont::DemiBold), parent);
    label->setTextFormat(Qt::PlainText);
    AccessibleMarks::heading(label);
    return label;
}
