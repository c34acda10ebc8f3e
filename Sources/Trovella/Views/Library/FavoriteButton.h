#pragma once

#include "LibraryButtonStyle.h"

// The inspector's favourite toggle: a plain compact button whose star is the accent when on.
class FavoriteButton : public LibraryButton {
public:
    explicit FavoriteButton(QWidget *parent = nullptr);
    void setFavorite(bool favorite);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool favorite_ = false;
};
