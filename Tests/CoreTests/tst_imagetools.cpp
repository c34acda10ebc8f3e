/*
 * Checks ImageTools on images made in memory: recognising PNG and GIF, reading sizes, converting
 * to PNG and making JPEG thumbnails. The helpers encode test images with Qt, or put the bytes
 * together by hand where a special case is needed, such as an Exif orientation or a GIF with two
 * frames. Results are decoded again with Qt and compared by size and pixels, loosely where JPEG is
 * lossy and exactly where PNG must keep them. inflatedImageData() goes below the decoder and
 * checks the compressed PNG stream itself.
 */
#include "ImageTools.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

namespace {

// The buffer writes straight into bytes. A quality of -1 leaves the choice to Qt's default for the
// format.
QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// Qt finds the format from the bytes; data it cannot read gives a null image.
QImage decoded(const QByteArray &bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}

// A 40 x 20 JPEG, top half red and bottom half blue, with an Exif APP1 segment
// giving the orientation.
QByteArray orientedJPEG(quint16 orientation)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    // High quality keeps the two colours close to pure, so that near() can tell them apart later.
    const QByteArray jpeg = encoded(image, "jpeg", 95);
    // Little-endian TIFF with one IFD entry: 0x0112 Orientation, SHORT, count 1.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);
    // The value is a SHORT, low byte first, padded to the four bytes of the entry's value field.
    // The four zeros after it say that no further directory follows.
    tiff += char(orientation & 0xff);
    tiff += char(orientation >> 8);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0');
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two bytes but not the marker, and is stored high byte
    // first: 26 bytes of TIFF plus 6 of Exif header make 32, so the length is 34.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += payload;
    // The segment goes directly behind the two-byte start marker, ahead of everything the writer
    // put there.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Two 1 x 1 frames: red, then green.
QByteArray twoFrameGIF()
{
    const char bytes[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00"
                         "\xff\x00\x00\x00\xff\x00"
                         "\x21\xf9\x04\x00\x0a\x00\x00\x00"
                         "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00"
                         "\x21\xf9\x04\x00\x0a\x00\x00\x00"
                         "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x4c\x01\x00"
                         "\x3b";
    // The bytes contain zeros, so the size comes from the array, less the terminator the compiler
    // adds.
    return QByteArray(bytes, sizeof(bytes) - 1);
}

// The image data of a PNG: its IDAT chunks joined and inflated by zlib, which
// checks the stream's checksum (libpng stops reading once it has every row).
QByteArray inflatedImageData(const QByteArray &png, qsizetype expected)
{
    // qUncompress() wants the expected size as four big-endian bytes in front of the zlib stream.
    QByteArray stream(4, '\0');
    qToBigEndian(quint32(expected), stream.data());
    // Skips the 8-byte signature, then walks the chunks. Each has 4 bytes of length, 4 of type,
    // its data and 4 of checksum, so the next one starts 12 + length further on.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto length = qsizetype(qFromBigEndian<quint32>(png.constData() + at));
        if (png.mid(at + 4, 4) == "IDAT")
            stream += png.mid(at + 8, length);
        at += 12 + length;
    }
    // A damaged stream gives an empty array, which then fails the caller's size check.
    return qUncompress(stream);
}

// A gradient with noise in every sample, alpha included, so that each row
// filter and every band boundary shows in the pixels.
QImage noisy(QSize size, QImage::Format format)
{
    QImage image(size, QImage::Format_RGBA64);
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator rng(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgba64 *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The mask makes the gradient wrap round at 16 bits: at x = 700 the red base is 67900,
            // which becomes 2364 before noise is added.
            const auto sample = [&](int base) { return quint16((base + int(rng.bounded(4096))) & 0xffff); };
            line[x] = QRgba64::fromRgba64(sample(x * 97), sample(y * 131), sample((x + y) * 53), sample(x * y));
        }
    }
    // Drawn at 16 bits per sample and then converted, so one recipe serves all the formats under
    // test.
    return image.convertToFormat(format);
}

// Allows each colour channel to be off by less than 40, for JPEG losses. Alpha is not compared.
bool near(QRgb pixel, QRgb expected)
{
    return qAbs(qRed(pixel) - qRed(expected)) < 40 && qAbs(qGreen(pixel) - qGreen(expected)) < 40
           && qAbs(qBlue(pixel) - qBlue(expected)) < 40;
}

} // namespace

class ImageToolsTest : public QObject {
    Q_OBJECT

private slots:
    void signatures_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("png");
        QTest::addColumn<bool>("gif");
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n", 8) << true << false;
        QTest::newRow("gif87a") << QByteArray("GIF87a") << false << true;
        QTest::newRow("gif89a") << twoFrameGIF() << false << true;
        // Shorter than a full signature, so the right beginning alone must not count.
        QTest::newRow("three bytes") << QByteArray("GIF") << false << false;
        QTest::newRow("empty") << QByteArray() << false << false;
        QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0", 4) << false << false;
    }
    void signatures()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, png);
        QFETCH(bool, gif);
        QCOMPARE(ImageTools::isPNG(data), png);
        QCOMPARE(ImageTools::isGIF(data), gif);
    }

    void orientationIsApplied_data()
    {
        // The points lie well inside each half of the upright picture, away from the edge where
        // JPEG mixes the colours. Turning a quarter clockwise moves stored row y to column 19 - y:
        // red at row 4 goes to column 15, blue at row 15 to column 4.
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("upright");
        QTest::addColumn<QPoint>("redAt");
        QTest::addColumn<QPoint>("blueAt");
        QTest::newRow("upright") << 1 << QSize(40, 20) << QPoint(20, 4) << QPoint(20, 15);
        // 6: turn a quarter clockwise; the top rows become the right columns.
        QTest::newRow("rotate 90 clockwise") << 6 << QSize(20, 40) << QPoint(15, 20) << QPoint(4, 20);
        QTest::newRow("rotate 180") << 3 << QSize(40, 20) << QPoint(20, 15) << QPoint(20, 4);
    }
    void orientationIsApplied()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, upright);
        QFETCH(QPoint, redAt);
        QFETCH(QPoint, blueAt);
        const QByteArray jpeg = orientedJPEG(quint16(orientation));
        QCOMPARE(ImageTools::pixelSize(jpeg), QSize(40, 20)); // stored size

        const std::optional<QByteArray> png = ImageTools::png(jpeg);
        QVERIFY(png);
        QVERIFY(ImageTools::isPNG(*png));
        // Unlike the size read from the JPEG, the PNG has the turn already worked into its pixels,
        // so width and height swap for orientation 6.
        QCOMPARE(ImageTools::pixelSize(*png), upright);
        const QImage image = decoded(*png);
        QVERIFY2(near(image.pixel(redAt), qRgb(255, 0, 0)), qPrintable(QString::number(image.pixel(redAt), 16)));
        QVERIFY(near(image.pixel(blueAt), qRgb(0, 0, 255)));

        // The longer side is 40, below the limit of 720, so the thumbnail is turned but not
        // scaled.
        const std::optional<QByteArray> thumb = ImageTools::jpegThumbnail(jpeg, 720, 0.82);
        QVERIFY(thumb);
        QCOMPARE(decoded(*thumb).size(), upright);
        QVERIFY(near(decoded(*thumb).pixel(redAt), qRgb(255, 0, 0)));
    }

    void pngAndGifInput()
    {
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(qRgba(10, 20, 30, 128));
        const QByteArray png = encoded(image, "png");
        const std::optional<QByteArray> same = ImageTools::png(png);
        QVERIFY(same);
        QCOMPARE(*same, png); // passed through, never re-encoded
        QCOMPARE(ImageTools::pixelSize(png), QSize(3, 2));

        const QByteArray gif = twoFrameGIF();
        QCOMPARE(ImageTools::pixelSize(gif), QSize(1, 1));
        const std::optional<QByteArray> fromGif = ImageTools::png(gif);
        QVERIFY(fromGif);
        QVERIFY(ImageTools::isPNG(*fromGif));
        QCOMPARE(decoded(*fromGif).pixel(0, 0), qRgb(255, 0, 0)); // first frame only
    }

    // Any image that is not PNG is stored as a PNG that decodes to the very
    // pixels the source decodes to, at their depth, with its colour space.
    void pngKeepsPixels_data()
    {
        // carrier is the format the image is handed over in; stored is the QImage format that Qt
        // must give when it reads the resulting PNG.
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QByteArray>("carrier");
        QTest::addColumn<QImage::Format>("stored");
        QTest::addColumn<int>("pixelBytes"); // in the file
        const auto rgb = [](QSize size) { return noisy(size, QImage::Format_RGB32); };
        // Large ones are compressed in bands of about a megabyte; their heights
        // are no multiple of a band's rows.
        QTest::newRow("rgb photo in bands") << rgb({1001, 769}) << QByteArray("jpeg") << QImage::Format_RGB32 << 3;
        QTest::newRow("one pixel") << rgb({1, 1}) << QByteArray("tiff") << QImage::Format_RGB32 << 3;
        QTest::newRow("one row") << rgb({3001, 1}) << QByteArray("tiff") << QImage::Format_RGB32 << 3;
        QTest::newRow("one column") << rgb({1, 3001}) << QByteArray("tiff") << QImage::Format_RGB32 << 3;
        QTest::newRow("alpha in bands")
            << noisy({517, 1203}, QImage::Format_ARGB32) << QByteArray("tiff") << QImage::Format_ARGB32 << 4;
        // PNG keeps alpha unmultiplied, so this one comes back as plain ARGB32.
        QTest::newRow("premultiplied alpha")
            << noisy({301, 203}, QImage::Format_ARGB32_Premultiplied) << QByteArray("tiff") << QImage::Format_ARGB32 << 4;
        QTest::newRow("gray in bands")
            << noisy({2049, 700}, QImage::Format_Grayscale8) << QByteArray("jpeg") << QImage::Format_Grayscale8 << 1;
        QTest::newRow("16-bit gray in bands")
            << noisy({1500, 801}, QImage::Format_Grayscale16) << QByteArray("tiff") << QImage::Format_Grayscale16 << 2;
        QTest::newRow("16-bit alpha in bands")
            << noisy({700, 501}, QImage::Format_RGBA64) << QByteArray("tiff") << QImage::Format_RGBA64 << 8;
        // In memory a pixel takes 8 bytes, one sample being unused; the file holds three samples
        // of 2 bytes.
        QTest::newRow("16-bit rgb")
            << noisy({333, 77}, QImage::Format_RGBX64) << QByteArray("tiff") << QImage::Format_RGBX64 << 6;
        // A palette image is expected to be stored as full RGB, at 3 bytes a pixel.
        QTest::newRow("palette")
            << noisy({64, 48}, QImage::Format_Indexed8) << QByteArray("bmp") << QImage::Format_RGB32 << 3;
        QImage wide = rgb({64, 32});
        wide.setColorSpace(QColorSpace::DisplayP3);
        // 5905 dots per metre times 0.0254 is about 150 per inch.
        wide.setDotsPerMeterX(5905);
        wide.setDotsPerMeterY(5905);
        QTest::newRow("display p3 at 150 dpi") << wide << QByteArray("tiff") << QImage::Format_RGB32 << 3;
    }
    void pngKeepsPixels()
    {
        QFETCH(QImage, image);
        QFETCH(QByteArray, carrier);
        QFETCH(QImage::Format, stored);
        QFETCH(int, pixelBytes);
        const QByteArray input = encoded(image, carrier.constData(), 90);
        // The reference is what the carrier decodes to, not the image drawn above, because a JPEG
        // carrier has already changed the pixels.
        const QImage source = decoded(input);
        QVERIFY(!source.isNull());

        const std::optional<QByteArray> png = ImageTools::png(input);
        QVERIFY(png);
        QVERIFY(ImageTools::isPNG(*png));
        QCOMPARE(ImageTools::pixelSize(*png), source.size());
        const QImage back = decoded(*png);
        QCOMPARE(back.format(), stored);
        QCOMPARE(back.colorSpace(), source.colorSpace());
        QCOMPARE(back.dotsPerMeterX(), source.dotsPerMeterX());
        QCOMPARE(back.dotsPerMeterY(), source.dotsPerMeterY());
        // Both sides are converted to one format that loses nothing. 16-bit gray is named
        // separately because its depth of 16 would otherwise select the 8-bit format and hide lost
        // low bits.
        const QImage::Format exact = back.depth() > 32 || stored == QImage::Format_Grayscale16
                                         ? QImage::Format_RGBA64
                                         : QImage::Format_ARGB32;
        QCOMPARE(back.convertToFormat(exact), source.convertToFormat(exact));
        // An image already decoded is encoded alike.
        const std::optional<QByteArray> direct = ImageTools::png(source);
        QVERIFY(direct);
        QCOMPARE(decoded(*direct).convertToFormat(exact), source.convertToFormat(exact));
        // A filter byte and the samples of each row.
        const qsizetype rowBytes = 1 + qsizetype(back.width()) * pixelBytes;
        // Checks that the stream is whole and holds exactly the rows: at 1001 pixels of 3 bytes a
        // row takes 3004 bytes, so 769 rows make 2310076.
        QCOMPARE(inflatedImageData(*png, rowBytes * back.height()).size(), rowBytes * back.height());
    }

    void notAnImage_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("three bytes") << QByteArray("\x89PN", 3);
        QTest::newRow("garbage") << QByteArray(4096, 'x');
        // Begins as a proper JPEG with its Exif segment, but ends long before the picture does.
        QTest::newRow("truncated jpeg") << orientedJPEG(1).left(200);
        // Qt can read SVG when the plugin for it is installed; ImageTools must refuse it either
        // way.
        QTest::newRow("svg") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"32\">"
                                           "<rect width=\"64\" height=\"32\" fill=\"red\"/></svg>");
    }
    void notAnImage()
    {
        QFETCH(QByteArray, data);
        QCOMPARE(ImageTools::pixelSize(data), QSize(0, 0));
        QCOMPARE(ImageTools::jpegThumbnail(data, 720, 0.82), std::nullopt);
        // png() hands back data with a PNG signature as it is, so a refusal can be expected only
        // of other input.
        if (!ImageTools::isPNG(data))
            QCOMPARE(ImageTools::png(data), std::nullopt);
        QCOMPARE(ImageTools::png(QImage()), std::nullopt);
    }

    void thumbnailFitsLongerSide()
    {
        QImage wide(3000, 1000, QImage::Format_RGB32);
        wide.fill(Qt::darkGreen);
        const std::optional<QByteArray> thumb = ImageTools::jpegThumbnail(encoded(wide, "png"), 720, 0.82);
        QVERIFY(thumb);
        QCOMPARE(QByteArray(thumb->left(2)), QByteArray("\xff\xd8", 2));
        // 3000 is scaled to 720, a factor of 0.24, which takes 1000 to 240.
        QCOMPARE(decoded(*thumb).size(), QSize(720, 240));

        QImage small(100, 50, QImage::Format_RGB32);
        small.fill(Qt::red);
        // An image that already fits keeps its size; it is never enlarged.
        QCOMPARE(decoded(*ImageTools::jpegThumbnail(encoded(small, "png"), 720, 0.82)).size(), QSize(100, 50));
    }

    void transparencyBecomesWhite()
    {
        QImage clear(16, 16, QImage::Format_ARGB32);
        // Transparent pixels are black underneath, so merely dropping the alpha for JPEG would
        // give black, not white.
        clear.fill(Qt::transparent);
        const std::optional<QByteArray> thumb = ImageTools::jpegThumbnail(encoded(clear, "png"), 720, 0.82);
        QVERIFY(thumb);
        QVERIFY(near(decoded(*thumb).pixel(8, 8), qRgb(255, 255, 255)));
    }

    void largeImage()
    {
        // 8000 x 5000 decodes to 160 MB, above Qt's default 128 MB limit.
        QImage big(8000, 5000, QImage::Format_RGB32);
        big.fill(qRgb(200, 100, 50));
        const QByteArray jpeg = encoded(big, "jpeg", 80);
        // Frees the pixels before ImageTools decodes its own copy, to keep peak memory down.
        big = QImage();
        QCOMPARE(ImageTools::pixelSize(jpeg), QSize(8000, 5000));
        const std::optional<QByteArray> png = ImageTools::png(jpeg);
        QVERIFY(png);
        QCOMPARE(ImageTools::pixelSize(*png), QSize(8000, 5000));
        // The thumbnail is made from the PNG, so decoding above the limit is tried for both
        // formats. 8000 to 720 is a factor of 0.09, which takes 5000 to 450.
        const std::optional<QByteArray> thumb = ImageTools::jpegThumbnail(*png, 720, 0.82);
        QVERIFY(thumb);
        QCOMPARE(decoded(*thumb).size(), QSize(720, 450));
    }
};

// QImage needs no window system, so the tests run without a GUI application. The moc file is
// included because the Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(ImageToolsTest)
#include "tst_imagetools.moc"
