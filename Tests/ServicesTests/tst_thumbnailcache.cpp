/*
 * Checks where the cache gets an item's image and what it keeps in memory. Images are ingested
 * through a store fixture, then their files are removed or damaged before the cache is asked, so
 * the result shows which source was used. Requests return futures, and the tests wait on them
 * before looking at what is held.
 */
#include "StoreFixture.h"
#include "ThumbnailCache.h"

class ThumbnailCacheTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useTemporaryHome(); }
    void thumbnailFirstThenCached();
    void assetWhenThumbnailIsGone();
    void nothingForTextOrMissingFiles();
    void evictsBeyondItsLimit();
};

void ThumbnailCacheTest::thumbnailFirstThenCached()
{
    StoreFixture f;
    f.ingest(ClipContent::image(encodedImage(Qt::red, "PNG", {3000, 1000})));
    const Item item = f.store->items().first();
    ThumbnailCache cache;
    const QImage first = cache.image(item).result();
    QCOMPARE(first.size(), QSize(720, 240)); // the JPEG thumbnail
    // The second answer comes from memory: the files are gone by now.
    QFile::remove(*item.thumbPath());
    QFile::remove(*item.assetPath());
    // The future must be finished on return, so this check comes before any call that would wait.
    auto second = cache.image(item);
    QVERIFY(second.isFinished());
    QCOMPARE(second.result(), first);
    // With the memory copy dropped and both files gone, nothing is left to load, which also proves
    // the earlier answer came from memory.
    cache.remove(item.id);
    QVERIFY(cache.image(item).result().isNull());
}

void ThumbnailCacheTest::assetWhenThumbnailIsGone()
{
    StoreFixture f;
    f.ingest(ClipContent::image(encodedImage(Qt::blue, "PNG", {4000, 3000})));
    const Item item = f.store->items().first();
    // A corrupt thumbnail falls back to the asset, decoded small.
    QFile thumb(*item.thumbPath());
    QVERIFY(thumb.open(QIODevice::WriteOnly | QIODevice::Truncate));
    thumb.write("broken");
    thumb.close();
    ThumbnailCache cache;
    const QImage image = cache.image(item).result();
    // The longer side is brought to 720: 4000 x 3000 scaled by 0.18 gives 720 x 540.
    QCOMPARE(image.size(), QSize(720, 540));
    QCOMPARE(image.pixelColor(10, 10), QColor(Qt::blue));
    QVERIFY(cache.cached(item.id));
}

void ThumbnailCacheTest::nothingForTextOrMissingFiles()
{
    StoreFixture f;
    f.ingest(ClipContent::text("words"));
    f.ingest(ClipContent::image(encodedImage(Qt::red, "PNG")));
    ThumbnailCache cache;
    for (const Item &item : f.store->items()) {
        if (item.kind == ItemKind::image) {
            QFile::remove(*item.thumbPath());
            QFile::remove(*item.assetPath());
        }
        QVERIFY(cache.image(item).result().isNull());
        // A null result is not stored, so a failed load leaves no entry behind.
        QVERIFY(!cache.cached(item.id));
    }
}

void ThumbnailCacheTest::evictsBeyondItsLimit()
{
    StoreFixture f;
    f.ingest(ClipContent::image(encodedImage(Qt::red, "PNG")));
    const Item item = f.store->items().first();
    ThumbnailCache cache(3);
    for (int i = 0; i < 5; ++i) {
        Item copy = item;
        // Entries are keyed by id, so a new id makes each copy a separate entry.
        copy.id = QStringLiteral("k%1").arg(i);
        cache.image(copy).waitForFinished();
    }
    int held = 0;
    for (int i = 0; i < 5; ++i)
        held += cache.cached(QStringLiteral("k%1").arg(i)).has_value();
    // Five loads against a limit of 3 leave three entries; which ones stay is not checked.
    QCOMPARE(held, 3);
}

QTEST_MAIN(ThumbnailCacheTest)
#include "tst_thumbnailcache.moc"
