#pragma once

#include "Item.h"
#include "TrovellaTheme.h"

#include <QImage>

// The card of the library grid, drawn by the grid itself: the preview on
// top, then the kind icon, title, favourite star and a one-line subtitle
// (origin and age, or the note), with hover and selection feedback. Its
// width comes from the grid; its height is the preview height plus
// infoHeight().
class ItemCard {
public:
    ItemCard() = delete;

    // How the card is drawn at one moment.
    struct State {
        bool selected = false;
        qreal hover = 0; // 0 resting, 1 hovered; in between while animating
        int previewHeight = 0;
        bool crop = true;
    };
    struct Subtitle {
        QString text;
        QString toolTip;
    };

    // Height of the section under the preview.
    static int infoHeight();
    // The subtitle at `date`: origin · age, or the note on one line.
    static Subtitle subtitle(const Item &item, double date);
    // Paints the card into `rect` (its shadow excluded, see paintShadow).
    // `thumbnail` is the image item's picture, null while there is none.
    static void paint(QPainter &painter, const QRectF &rect, const Item &item, const State &state,
                      const Look &look, const QImage &thumbnail, double date);
    // The card's shadow around `rect`, for views that leave room for it.
    static void paintShadow(QPainter &painter, const QRectF &rect, qreal hover);
    // The shadow at a hover amount: colour, blur radius and vertical offset.
    struct Shadow {
        QColor color;
        qreal radius;
        qreal offsetY;
    };
    static Shadow shadowAt(qreal hover);
};
