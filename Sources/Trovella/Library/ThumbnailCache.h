#pragma once

#include "Item.h"

#include <QCache>
#include <QFuture>
#include <QImage>
#include <QMutex>
#include <QSizeF>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

// Decoded item pictures for display, keyed by item id and size. Safe to use
// from any thread; loading happens on a pool of its own: painting spreads
// large fills over the global pool and waits for them, so it must never
// queue behind a decode there.
class ThumbnailCache {
public:
    static ThumbnailCache &shared();

    // Holds at most maxEntries pictures and about maxBytes of pixels,
    // dropping the least recently used first.
    explicit ThumbnailCache(int maxEntries = 600, qint64 maxBytes = qint64(64) << 20);

    // The item's picture, decoded at least `pixels` on its long side (where
    // the file is that large) and rarely much more: its thumbnail file, else
    // its asset, never beyond thumbnailPixels. Ready at once when cached; a
    // null image when neither file decodes (nothing is cached then). A load
    // whose cancelled flag is set before it starts decoding gives a null image.
    QFuture<QImage> image(const Item &item, int pixels = thumbnailPixels,
                          std::shared_ptr<const std::atomic_bool> cancelled = {});
    // A held picture of the item good for `pixels`; with 0, any the cache
    // holds (the largest), which shows while a sharper one loads.
    std::optional<QImage> cached(const QString &id, int pixels = 0) const;
    // Every size of the item.
    void remove(const QString &id);

    // The decoding step of image(), on the calling thread, without the cache.
    static QImage load(const Item &item, int pixels = thumbnailPixels);

    // The long side, in pixels, of the item's picture scaled to cover (or,
    // with cover false, to fit) a box of `box` device pixels; 0 when the
    // item does not know its size and must cover.
    static int pixelsFor(const Item &item, const QSizeF &box, bool cover);

    // The threads pictures load on.
    QThreadPool &pool() { return pool_; }

    static constexpr int thumbnailPixels = 720;

private:
    // Sizes are held in steps, so a window resized by a pixel finds the
    // pictures it has; the largest step is the thumbnail file itself.
    static constexpr int sizeStep = 64;
    static int sizeClass(int pixels);
    struct Key {
        QString id;
        int size;
        bool operator==(const Key &other) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0) noexcept { return qHashMulti(seed, key.id, key.size); }
    };
    static const QList<int> &sizeClasses();
    void store(const Key &key, const QImage &image);

    mutable QMutex mutex_;
    QCache<Key, QImage> cache_;
    // The least an entry counts for, so the byte limit also caps the count.
    qint64 entryFloor_;
    // Last, so loads under way finish before the cache goes.
    QThreadPool pool_;
};
