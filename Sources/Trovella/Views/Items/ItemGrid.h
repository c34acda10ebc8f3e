#pragma once

#include "CaptureSettings.h"
#include "ColorScheme.h"
#include "ItemCollectionView.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPointer>

class QTimer;

// The library's items as a grid of cards, as many columns as the width
// allows for the chosen card size. Arrow keys move the selection by one
// card left and right and by one row up and down.
class ItemGrid : public ItemCollectionView {
    Q_OBJECT
public:
    struct CardMetrics {
        int spacing;
        int nominalWidth;
        int previewHeight;
    };
    static CardMetrics cardMetrics(CardSize size);
    // Columns that fit `width`: (width − 2 × padding + spacing) / (spacing +
    // nominal width), at least one.
    static int columnCount(qreal width, CardSize size, qreal padding);

    ItemGrid(LibraryStore &library, CaptureSettings &settings, Action onPreview, Action onDelete,
             int padding = 22, QWidget *parent = nullptr);

    int columns() const;
    int padding() const { return padding_; }
    QString accessibleText(int row) const override;
    // How far the card of `row` shows hovered: 0 resting, 1 hovered, in between while it eases.
    qreal hoverAmount(int row) const;

protected:
    Metrics metrics() const override;
    int stepForKey(int key) const override;
    void paintCell(QPainter &painter, int row, const QRectF &rect, bool selected) override;
    QString toolTipAt(int row, const QPoint &inCell) const override;
    void hoverChanged(int previous, int current) override;

private:
    // A resting card as drawn, with what it was drawn from.
    struct DrawnCard {
        Item item;
        bool selected;
        int previewHeight;
        bool crop;
        ColorScheme scheme;
        AccentChoice accent;
        qint64 thumbnail;
        QSizeF size;
        QPointF offset;
        qreal ratio;
        QString subtitle;
        QImage image;
        bool sameAs(const DrawnCard &other) const;
    };

    void stepHover();

    QPointer<CaptureSettings> settings_;
    int padding_;
    // Hover amounts of the cards easing in or out, by item id.
    QHash<QString, qreal> hover_;
    QTimer *hoverTimer_;
    // Resting cards by item id: scrolling copies the cards still in view
    // and draws only those that come into it.
    QCache<QString, DrawnCard> drawn_;
};
