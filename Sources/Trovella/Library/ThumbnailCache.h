#pragma once

#include "Item.h"

#include <QCache>
#include <QFuture>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

// Decoded item pictures for display, keyed by item id. Safe to use from any
// thread; loading happens on a pool of its own: painting spreads large fills
// over the global pool and waits for them, so it must never queue behind a
// decode there.
class ThumbnailCache {
public:
    static ThumbnailCache &shared();

    explicit ThumbnailCache(int maxEntries = 600);

    // The item's picture: its thumbnail file, else its asset decoded at most
    // thumbnailPixels on the long side. Ready at once when cached; a null
    // image when neither file decodes (nothing is cached then). A load whose
    // cancelled flag is set before it starts decoding gives a null image.
    QFuture<QImage> image(const Item &item, std::shared_ptr<const std::atomic_bool> cancelled = {});
    std::optional<QImage> cached(const QString &id) const;
    void remove(const QString &id);

    // The decoding step of image(), on the calling thread, without the cache.
    static QImage load(const Item &item);

    // The threads pictures load on.
    QThreadPool &pool() { return pool_; }

    static constexpr int thumbnailPixels = 720;

private:
    void store(const QString &id, const QImage &image);

    mutable QMutex mutex_;
    QCache<QString, QImage> cache_;
    // Last, so loads under way finish before the cache goes.
    QThreadPool pool_;
};
