#pragma once

#include "Item.h"
#include "TrovellaTheme.h"

#include <QImage>
#include <QWidget>

class ThumbnailView;

// The picture of an item by kind: the image on an inset backdrop, a text set
// like a quotation on paper, or a generated link card. `compact` draws icons
// instead of content (small thumbnails in rows); `crop` fills and crops an
// image instead of fitting it with a margin.
//
// The static paint functions are shared by every view that lists items; the
// widget is for views that show one item.
class ItemPreview : public QWidget {
    Q_OBJECT
public:
    ItemPreview(const Item &item, bool compact, bool crop, QWidget *parent = nullptr);

    void setItem(const Item &item);
    const Item &item() const { return item_; }

    // Paints the preview of `item` filling `rect` (clipped to it). `thumbnail`
    // is the image item's picture, null while there is none.
    static void paint(QPainter &painter, const QRectF &rect, const Item &item, bool compact, bool crop,
                      const Look &look, const QImage &thumbnail);

    // The link card's tint: a hue picked by the host's bytes, saturation 0.48, brightness 0.46.
    static QColor linkTint(const Item &item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeThumbnail();

    Item item_;
    bool compact_;
    bool crop_;
    ThumbnailView *thumbnail_ = nullptr;
};
