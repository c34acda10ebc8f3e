/*
 * Paints a toggle in two layers, the button style first and the star on top. The star's shape and
 * colour follow favorite_, which changes only through setFavorite.
 */
#include "FavoriteButton.h"

#include "TrovellaTheme.h"

#include <QPainter>

FavoriteButton::FavoriteButton(QWidget *parent)
    : LibraryButton(QString(), TrovellaIcon::star, 16, LibraryButtonStyle(false, true), parent)
{
}

void FavoriteButton::setFavorite(bool favorite)
{
    favorite_ = favorite;
    // The text names what a click would do, so it is the opposite of the current state.
    const QString text = favorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites");
    setToolTip(text);
    setAccessibleName(text);
    update();
}

void FavoriteButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Look look = Look::of(this);
    // Content stays empty because the star is drawn separately below.
    buttonStyle().paint(painter, QRectF(rect()), LibraryButtonStyle::Content{}, look, isDown(), isEnabled());
    const QRectF icon(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16);
    paintIcon(painter, favorite_ ? TrovellaIcon::starFill : TrovellaIcon::star, icon,
              favorite_ ? look.accentColor() : look.secondary());
}
