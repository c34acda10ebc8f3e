/*
 * Centres an icon, a title and a description between two equal stretches. The icon is not a child
 * that draws itself: an empty widget reserves its place in the layout, and paintEvent draws there.
 */
#include "UnavailableView.h"

#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

UnavailableView::UnavailableView(std::variant<TrovellaIcon, QString> icon, const QString &title,
                                 const QString &description, QWidget *parent)
    : PaletteBackground(LibraryPalette::canvas, parent), icon_(std::move(icon))
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(8);
    column->addStretch(1);
    auto *mark = new QWidget(this);
    mark->setFixedSize(32, 32);
    mark_ = mark;
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto *heading = new QLabel(this);
    // Set before the text, so a title containing markup is shown literally.
    heading->setTextFormat(Qt::PlainText);
    heading->setText(title);
    heading->setFont(TrovellaFont::system(17, QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto *detail = new ToneLabel(description, Tone::secondary, TrovellaFont::system(13), this);
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    column->addWidget(detail);
    column->addStretch(1);
    setAccessibleName(title);
}

void UnavailableView::paintEvent(QPaintEvent *event)
{
    // The background goes first, or it would cover the icon.
    PaletteBackground::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The placeholder is a direct child, so its geometry is already in this widget's coordinates.
    const QRectF box(mark_->geometry());
    const QColor tint = Look::of(this).secondary();
    // An app icon and a symbol given by name have separate painters; the variant holds exactly one
    // of them.
    if (const auto *icon = std::get_if<TrovellaIcon>(&icon_))
        paintIcon(painter, *icon, box, tint);
    else
        SystemSymbol::paint(std::get<QString>(icon_), painter, box, tint);
}
