/*
 * Answers picture requests from a cache under mutex_, and on a miss decodes on pool_, where the
 * worker stores the result before its future finishes. The lock covers lookups and changes but not
 * decoding, so a slow file doesn't hold up cached(). Two requests for the same uncached id can
 * therefore both decode, and the later store() replaces the earlier entry.
 */
#include "ThumbnailCache.h"

#include "ImageTools.h"

#include <QImageReader>
#include <QMutexLocker>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>

ThumbnailCache &ThumbnailCache::shared()
{
    static ThumbnailCache cache;
    return cache;
}

ThumbnailCache::ThumbnailCache(int maxEntries)
{
    cache_.setMaxCost(maxEntries);
    // Between one and four threads: 16 cores give 4, a single core gives 1.
    pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
}

std::optional<QImage> ThumbnailCache::cached(const QString &id) const
{
    QMutexLocker locker(&mutex_);
    // Copied under the lock, because the cache owns the object and an insertion on another thread
    // may delete it. The copy shares its pixels.
    if (const QImage *image = cache_.object(id))
        return *image;
    return std::nullopt;
}

void ThumbnailCache::store(const QString &id, const QImage &image)
{
    QMutexLocker locker(&mutex_);
    // A cost of 1 each makes the maximum cost a number of entries. The cache takes ownership of
    // the new image.
    cache_.insert(id, new QImage(image), 1);
}

void ThumbnailCache::remove(const QString &id)
{
    QMutexLocker locker(&mutex_);
    cache_.remove(id);
}

namespace {

QImage decode(const QString &path, int maxPixel)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // The scaled size applies before the orientation, so it is worked out
    // from the stored size.
    if (maxPixel > 0 && stored.isValid() && qMax(stored.width(), stored.height()) > maxPixel)
        reader.setScaledSize(stored.scaled(maxPixel, maxPixel, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

QImage ThumbnailCache::load(const Item &item)
{
    ImageTools::raiseAllocationLimit();
    if (const auto thumb = item.thumbPath()) {
        // A limit of 0 turns scaling off, so the thumbnail keeps its stored size.
        const QImage image = decode(*thumb, 0);
        if (!image.isNull())
            return image;
    }
    if (const auto asset = item.assetPath())
        return decode(*asset, thumbnailPixels);
    return {};
}

QFuture<QImage> ThumbnailCache::image(const Item &item, std::shared_ptr<const std::atomic_bool> cancelled)
{
    if (auto image = cached(item.id))
        return QtFuture::makeReadyFuture(*image);
    return QtConcurrent::run(&pool_, [this, item, cancelled] {
        // Looked at once, as the worker starts; a load already decoding runs to its end. Without a
        // flag the load can't be cancelled.
        if (cancelled && *cancelled)
            return QImage();
        QImage image = load(item);
        if (!image.isNull())
            store(item.id, image);
        return image;
    });
}
