#pragma once

#include "Item.h"
#include "Local.h"
#include "TrovellaTheme.h"

#include <QImage>
#include <QWidget>

class QGraphicsDropShadowEffect;
class QTimer;
class QVariantAnimation;
class ThumbnailView;

// The card of the library grid: the preview on top, then the kind icon,
// title, favourite star and a one-line subtitle (origin and age, or the
// note), with hover and selection feedback. Its width comes from the grid;
// its height is the preview height plus infoHeight().
class ItemCard : public QWidget {
    Q_OBJECT
public:
    ItemCard(const Item &item, bool selected, int previewHeight, bool crop, QWidget *parent = nullptr);

    const Item &item() const { return item_; }
    void setItem(const Item &item);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    void setPreviewHeight(int height);
    void setCrop(bool crop);
    bool hovering() const { return hovering_; }

    QSize sizeHint() const override;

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

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHoverAmount(qreal amount);
    void refreshAccessibility();

    Item item_;
    bool selected_;
    int previewHeight_;
    bool crop_;
    Local<bool> hovering_;
    qreal hoverAmount_ = 0;
    ThumbnailView *thumbnail_;
    QVariantAnimation *hoverAnimation_;
    QGraphicsDropShadowEffect *shadow_;
    QTimer *ticker_;
};
