#include "ThumbnailCache.h"

#include "ImageTools.h"

#include <QImageReader>
#include <QMutexLocker>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

ThumbnailCache &ThumbnailCache::shared()
{
    static ThumbnailCache cache;
    return cache;
}

ThumbnailCache::ThumbnailCache(int maxEntries, qint64 maxBytes)
    : entryFloor_(std::max<qint64>(1, maxBytes / std::max(1, maxEntries)))
{
    cache_.setMaxCost(maxBytes);
    pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
}

int ThumbnailCache::sizeClass(int pixels)
{
    if (pixels <= 0)
        return thumbnailPixels;
    const int rounded = (pixels + sizeStep - 1) / sizeStep * sizeStep;
    return std::min(rounded, thumbnailPixels);
}

const QList<int> &ThumbnailCache::sizeClasses()
{
    static const QList<int> sizes = [] {
        QList<int> all;
        for (int size = sizeStep; size < thumbnailPixels; size += sizeStep)
            all << size;
        all << thumbnailPixels;
        return all;
    }();
    return sizes;
}

int ThumbnailCache::pixelsFor(const Item &item, const QSizeF &box, bool cover)
{
    if (box.isEmpty())
        return 0;
    if (item.width <= 0 || item.height <= 0)
        return cover ? 0 : int(std::ceil(std::max(box.width(), box.height())));
    const double w = double(item.width), h = double(item.height);
    const double scale = cover ? std::max(box.width() / w, box.height() / h) : std::min(box.width() / w, box.height() / h);
    return int(std::ceil(scale * std::max(w, h)));
}

std::optional<QImage> ThumbnailCache::cached(const QString &id, int pixels) const
{
    const QList<int> &sizes = sizeClasses();
    QMutexLocker locker(&mutex_);
    if (pixels <= 0) {
        for (auto size = sizes.crbegin(); size != sizes.crend(); ++size)
            if (const QImage *image = cache_.object(Key{id, *size}))
                return *image;
        return std::nullopt;
    }
    // A larger picture than asked for draws just as well.
    for (auto size = std::lower_bound(sizes.cbegin(), sizes.cend(), sizeClass(pixels)); size != sizes.cend(); ++size)
        if (const QImage *image = cache_.object(Key{id, *size}))
            return *image;
    return std::nullopt;
}

void ThumbnailCache::store(const Key &key, const QImage &image)
{
    QMutexLocker locker(&mutex_);
    cache_.insert(key, new QImage(image), std::max<qint64>(image.sizeInBytes(), entryFloor_));
}

void ThumbnailCache::remove(const QString &id)
{
    QMutexLocker locker(&mutex_);
    for (int size : sizeClasses())
        cache_.remove(Key{id, size});
}

namespace {

QImage decode(const QString &path, int maxPixel)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // The scaled size applies before the orientation, so it is worked out
    // from the stored size. JPEG decodes straight at a fraction of its size.
    if (maxPixel > 0 && stored.isValid() && qMax(stored.width(), stored.height()) > maxPixel)
        reader.setScaledSize(stored.scaled(maxPixel, maxPixel, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

QImage ThumbnailCache::load(const Item &item, int pixels)
{
    const int size = sizeClass(pixels);
    ImageTools::raiseAllocationLimit();
    if (const auto thumb = item.thumbPath()) {
        const QImage image = decode(*thumb, size < thumbnailPixels ? size : 0);
        if (!image.isNull())
            return image;
    }
    if (const auto asset = item.assetPath())
        return decode(*asset, size);
    return {};
}

QFuture<QImage> ThumbnailCache::image(const Item &item, int pixels,
                                      std::shared_ptr<const std::atomic_bool> cancelled)
{
    const Key key{item.id, sizeClass(pixels)};
    if (auto image = cached(item.id, key.size))
        return QtFuture::makeReadyFuture(*image);
    return QtConcurrent::run(&pool_, [this, item, key, cancelled] {
        if (cancelled && *cancelled)
            return QImage();
        QImage image = load(item, key.size);
        if (!image.isNull())
            store(key, image);
        return image;
    });
}
