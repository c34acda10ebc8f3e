/*
 * Shows an item's picture, read on a worker thread so that decoding does not block the interface.
 * load() starts a read and, when it finishes, stores the image, repaints and emits loaded(). A
 * generation counter ties each result to the request that started it. Painting uses whatever image
 * is held and draws nothing while there is none.
 */
#include "ThumbnailView.h"

#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent>

namespace {

QImage loadPicture(const Item &item)
{
    // Tries the thumbnail first and falls back to the asset when the path is absent or the file
    // cannot be decoded. If both fail the result is a null image.
    for (const auto &path : {item.thumbPath(), item.assetPath()}) {
        if (!path)
            continue;
        QImageReader reader(*path);
        // Applies the orientation stored in the file's metadata, which QImageReader ignores by
        // default.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return QImage();
}

} // namespace

ThumbnailView::ThumbnailView(const Item &item, ContentMode mode, QWidget *parent)
    : QWidget(parent), item_(item), mode_(mode)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    load();
}

void ThumbnailView::setItem(const Item &item)
{
    const bool newID = item.id != item_.id;
    item_ = item;
    // With the same id the new item is stored, but the picture is not read again.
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
    return image_;
}

void ThumbnailView::load()
{
    // Raised even for items that are not images, so a read still running for the previous item is
    // discarded when it ends.
    const quint64 generation = ++generation_;
    if (item_.kind != ItemKind::image)
        return;
    QPointer<ThumbnailView> self(this);
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [self, watcher, generation] {
        watcher->deleteLater();
        if (!self || generation != self->generation_)
            return;
        self->image_ = watcher->result();
        self->update();
        emit self->loaded();
    });
    // Set after connecting, so the finished signal cannot be missed.
    watcher->setFuture(QtConcurrent::run(loadPicture, item_));
}

void ThumbnailView::paint(QPainter &painter, const QRectF &rect, const QImage &image, ContentMode mode)
{
    if (image.isNull() || rect.isEmpty())
        return;
    // An image of 400 × 200 in a 100 × 100 rectangle becomes 100 × 50 when fitted. Otherwise it
    // becomes 200 × 100 and sticks out 50 on each side; no clip is set here, so limiting that is
    // up to the caller's painter.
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
