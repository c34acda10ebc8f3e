/*
 * Checks what ThumbnailCache returns for a stored image and what it keeps in memory afterwards.
 * Most tests ingest a generated PNG through a StoreFixture, which leaves a thumbnail file and an
 * asset file, then wait on the future from image() and look at cached(). Deleting or corrupting
 * those files between the calls shows which source an answer came from. The last test needs no
 * files: it checks the arithmetic that turns an item's size and a box into a pixel count.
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
    void decodesAtTheSizeAsked();
    void holdsAtMostItsBytes();
    void removeDropsEverySize();
    void pixelsForABox_data();
    void pixelsForABox();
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
    auto second = cache.image(item);
    // Checked without waiting: a future already finished on return means the call had no decoding
    // to wait for.
    QVERIFY(second.isFinished());
    QCOMPARE(second.result(), first);
    cache.remove(item.id);
    // With the entry dropped and both files deleted no source is left, and the answer is a null
    // image, not an error.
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
    // The longer side is held to 720, so 4000 x 3000 becomes 720 x 3000 * 720 / 4000 = 540, the
    // size a good thumbnail would have had.
    QCOMPARE(image.size(), QSize(720, 540));
    // The PNG asset is lossless, so the colour can be compared exactly; a picture read from the
    // JPEG thumbnail needs a tolerance.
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
        // A null result must not be kept as an entry, for the text item as for the image whose
        // files are gone.
        QVERIFY(!cache.cached(item.id));
    }
}

void ThumbnailCacheTest::evictsBeyondItsLimit()
{
    StoreFixture f;
    f.ingest(ClipContent::image(encodedImage(Qt::red, "PNG")));
    const Item item = f.store->items().first();
    ThumbnailCache cache(3);
    // The copies differ from the item only in their id, so five separate entries compete for three
    // places.
    for (int i = 0; i < 5; ++i) {
        Item copy = item;
        copy.id = QStringLiteral("k%1").arg(i);
        // Waiting for each picture in turn leaves no decoding under way when the entries are
        // counted.
        cache.image(copy).waitForFinished();
    }
    int held = 0;
    // has_value() adds 0 or 1. Only the number held is checked, not which ids were dropped.
    for (int i = 0; i < 5; ++i)
        held += cache.cached(QStringLiteral("k%1").arg(i)).has_value();
    QCOMPARE(held, 3);
}

void ThumbnailCacheTest::decodesAtTheSizeAsked()
{
    StoreFixture f;
    f.ingest(ClipContent::image(encodedImage(Qt::red, "PNG", {3000, 1000})));
    const Item item = f.store->items().first();
    ThumbnailCache cache;
    // Sizes go up in steps of 64 pixels: 200 is decoded at 256.
    const QImage small = cache.image(item, 200).result();
    // 200 rounds up to 4 * 64 = 256, and the height is 256 * 240 / 720 = 85.3, with the fraction
    // dropped.
    QCOMPARE(small.size(), QSize(256, 85));
    for (const QPoint at : {QPoint(0, 0), QPoint(101, 40), QPoint(255, 84)})
        QVERIFY2(qAbs(small.pixelColor(at).red() - 255) < 8 && small.pixelColor(at).green() < 8,
                 qPrintable(small.pixelColor(at).name()));
    QCOMPARE(cache.cached(item.id, 200), small);
    // 300 rounds up to 320, which is more than the 256 held, and a smaller picture is not offered
    // in its place.
    QVERIFY(!cache.cached(item.id, 300));
    QCOMPARE(cache.cached(item.id), small);
    // Asking for more than the thumbnail file holds gives the file as it is.
    const QImage full = cache.image(item, 5000).result();
    QCOMPARE(full.size(), QSize(720, 240));
    // The larger picture serves smaller requests; the largest stands in for any.
    QCOMPARE(cache.cached(item.id, 300), full);
    QCOMPARE(cache.cached(item.id), full);
    QCOMPARE(cache.cached(item.id, 200), small);

    // Without its thumbnail the asset is decoded at the size asked, too.
    QFile::remove(*item.thumbPath());
    cache.remove(item.id);
    // 100 rounds up to 128, and 128 * 1000 / 3000 = 42.7 gives 42.
    QCOMPARE(cache.image(item, 100).result().size(), QSize(128, 42));
}

void ThumbnailCacheTest::holdsAtMostItsBytes()
{
    StoreFixture f;
    f.ingest(ClipContent::image(encodedImage(Qt::red, "PNG", {720, 240})));
    const Item item = f.store->items().first();
    const qint64 bytes = ThumbnailCache::load(item).sizeInBytes();
    QCOMPARE(bytes, qint64(720 * 240 * 4));
    // Room for three full pictures, or many more small ones.
    ThumbnailCache cache(600, 3 * bytes);
    // Requests eight different ids at one size and returns how many of them the cache can still
    // answer at that size.
    auto fill = [&](int pixels) {
        for (int i = 0; i < 8; ++i) {
            Item copy = item;
            copy.id = QStringLiteral("k%1").arg(i);
            cache.image(copy, pixels).waitForFinished();
        }
        int held = 0;
        for (int i = 0; i < 8; ++i)
            held += cache.cached(QStringLiteral("k%1").arg(i), pixels).has_value();
        return held;
    };
    QCOMPARE(fill(ThumbnailCache::thumbnailPixels), 3);
    // A picture of 128 x 42 takes 21504 bytes, so all eight fit easily. An id still held at full
    // size counts too, since a larger picture serves a smaller request.
    QCOMPARE(fill(128), 8);
}

void ThumbnailCacheTest::removeDropsEverySize()
{
    StoreFixture f;
    f.ingest(ClipContent::image(encodedImage(Qt::red, "PNG", {800, 600})));
    const Item item = f.store->items().first();
    ThumbnailCache cache;
    for (int pixels : {64, 300, ThumbnailCache::thumbnailPixels})
        cache.image(item, pixels).waitForFinished();
    cache.remove(item.id);
    // Without a size cached() accepts any picture of the item, so an empty answer shows that none
    // of the three sizes is left.
    QVERIFY(!cache.cached(item.id));
}

void ThumbnailCacheTest::pixelsForABox_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<bool>("cover");
    QTest::addColumn<int>("pixels");
    // A card's 205 x 152 preview: a wide picture covers it by its height.
    QTest::newRow("wide covers") << QSize(1440, 900) << QSizeF(205, 152) << true << 244;
    QTest::newRow("wide fits") << QSize(1440, 900) << QSizeF(205, 152) << false << 205;
    // The width decides: 205 / 400 = 0.5125, and the longer side becomes 1600 * 0.5125 = 820.
    QTest::newRow("tall covers") << QSize(400, 1600) << QSizeF(205, 152) << true << 820;
    QTest::newRow("tall fits") << QSize(400, 1600) << QSizeF(205, 152) << false << 152;
    // 1440 * 304 / 900 = 486.4 is rounded up to 487, so the picture never falls short of the box.
    QTest::newRow("device pixels") << QSize(1440, 900) << QSizeF(410, 304) << true << 487;
    QTest::newRow("unknown size fits its box") << QSize() << QSizeF(205, 152) << false << 205;
    QTest::newRow("unknown size covers with the file") << QSize() << QSizeF(205, 152) << true << 0;
    QTest::newRow("no box") << QSize(1440, 900) << QSizeF() << true << 0;
}

void ThumbnailCacheTest::pixelsForABox()
{
    QFETCH(QSize, stored);
    QFETCH(QSizeF, box);
    QFETCH(bool, cover);
    QFETCH(int, pixels);
    Item item;
    item.kind = ItemKind::image;
    // A default QSize is invalid and reports -1, so an unknown size is passed on as 0.
    item.width = stored.isValid() ? stored.width() : 0;
    item.height = stored.isValid() ? stored.height() : 0;
    QCOMPARE(ThumbnailCache::pixelsFor(item, box, cover), pixels);
}

QTEST_MAIN(ThumbnailCacheTest)
#include "tst_thumbnailcache.moc"
