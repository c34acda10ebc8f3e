/*
 * Shows one item's picture, fetched through the shared ThumbnailCache and a QFutureWatcher. Each
 * load takes a new generation number, and only the newest may set image_. Painting draws whatever
 * image() returns at that moment.
 */
#include "ThumbnailView.h"

#include "ThumbnailCache.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPointer>

ThumbnailView::ThumbnailView(const Item &item, ContentMode mode, QWidget *parent)
    : QWidget(parent), item_(item), mode_(mode)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    load();
}

void ThumbnailView::setItem(const Item &item)
{
    // Compared before item_ is overwritten, or the ids would always match. The same id with other
    // content starts no load.
    const bool newID = item.id != item_.id;
    item_ = item;
    if (newID)
        load();
}

void ThumbnailView::setContentMode(ContentMode mode)
{
    mode_ = mode;
    update();
}

QImage ThumbnailView::image() const
{
    // A picture seen before shows at once, without a blank frame.
    if (image_.isNull())
        return ThumbnailCache::shared().cached(item_.id).value_or(QImage());
    return image_;
}

void ThumbnailView::load()
{
    // If a second item arrives during load 1, generation_ becomes 2; load 1 then ends with 1 != 2
    // and its picture is dropped.
    const quint64 generation = ++generation_;
    QPointer<ThumbnailView> self(this);
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [self, watcher, generation] {
        // Done before the check so that outdated loads free their watcher too. Deletion is
        // deferred, so result() below is still valid.
        watcher->deleteLater();
        if (!self || generation != self->generation_)
            return;
        self->image_ = watcher->result();
        self->update();
        emit self->loaded();
    });
    watcher->setFuture(ThumbnailCache::shared().image(item_));
}

void ThumbnailView::paint(QPainter &painter, const QRectF &rect, const QImage &image, ContentMode mode)
{
    if (image.isNull() || rect.isEmpty())
        return;
    // A 400x200 image in a 100x100 rect becomes 100x50 with fit and 200x100 with fill, 50 pixels
    // over on each side.
    const QSizeF scaled = QSizeF(image.size())
                              .scaled(rect.size(), mode == ContentMode::fit ? Qt::KeepAspectRatio
                                                                             : Qt::KeepAspectRatioByExpanding);
    const QRectF target(rect.center().x() - scaled.width() / 2, rect.center().y() - scaled.height() / 2,
                        scaled.width(), scaled.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

void ThumbnailView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), image(), mode_);
}
