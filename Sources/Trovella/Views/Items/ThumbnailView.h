#pragma once

#include "Item.h"

#include <QImage>
#include <QWidget>

// How an image is scaled into the space it is given.
enum class ContentMode { fit, fill };

// An item's thumbnail. Shows the picture the thumbnail cache already holds at
// once, else loads it in the background; while there is none it draws
// nothing, so the container's backdrop shows. Callers set the frame, backdrop
// and clipping.
class ThumbnailView : public QWidget {
    Q_OBJECT
public:
    ThumbnailView(const Item &item, ContentMode mode, QWidget *parent = nullptr);

    const Item &item() const { return item_; }
    // A new item id starts a new load; the previous picture stays until it ends.
    void setItem(const Item &item);
    ContentMode contentMode() const { return mode_; }
    void setContentMode(ContentMode mode);

    // The picture drawn now: the loaded one, else the cache's, else null.
    QImage image() const;

    // Draws `image` into `rect` by `mode` (fill may overflow `rect`: clip it).
    static void paint(QPainter &painter, const QRectF &rect, const QImage &image, ContentMode mode);

signals:
    // A load finished (with a picture or without).
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load();

    Item item_;
    ContentMode mode_;
    QImage image_;
    quint64 generation_ = 0;
};
