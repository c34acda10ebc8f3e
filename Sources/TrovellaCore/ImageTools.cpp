#include "ImageTools.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Room for an 8000 x 5000 screenshot and large photos, still a bound on hostile input.
constexpr int allocationLimitMB = 1024;

// A reader over whole image data; not valid when the data is no raster image.
struct Source {
    QBuffer buffer;
    QImageReader reader;
    bool valid = false;

    explicit Source(const QByteArray &data)
    {
        ImageTools::raiseAllocationLimit();
        buffer.setData(data);
        if (data.isEmpty() || !buffer.open(QIODevice::ReadOnly))
            return;
        reader.setDevice(&buffer);
        reader.setDecideFormatFromContent(true);
        const QByteArray format = reader.format().toLower();
        valid = !format.isEmpty() && format != "svg" && format != "svgz";
    }
};

// PNG is written here rather than by QImageWriter so that the image data can
// be compressed on several cores: the rows are cut into bands, each band is
// filtered and deflated on its own and ends on a full flush, and the bands
// joined make the one zlib stream of the IDAT chunks.

// Raw bytes a band holds at most (at least one row); each band starts its
// compression afresh.
constexpr qsizetype bandBytes = 1 << 20;

// The pixels in the sample layout PNG stores, and that layout.
struct PNGPixels {
    QImage image;
    int colorType = 0; // 0 gray, 2 RGB, 6 RGB with alpha
    int depth = 8;     // bits a sample
    int samples = 1;   // samples a pixel in the file
    int stride = 1;    // samples a pixel in the image (RGBX64 has one more)

    qsizetype rowBytes() const { return qsizetype(image.width()) * samples * depth / 8; }
    int pixelBytes() const { return samples * depth / 8; }

    // Row y as PNG samples: 16-bit ones big-endian.
    void pack(int y, uchar *out) const
    {
        const uchar *line = image.constScanLine(y);
        if (depth == 8) {
            std::memcpy(out, line, size_t(rowBytes()));
            return;
        }
        const auto *in = reinterpret_cast<const quint16 *>(line);
        for (int x = 0; x < image.width(); ++x)
            for (int c = 0; c < samples; ++c)
                qToBigEndian(in[x * stride + c], out + 2 * (x * samples + c));
    }
};

// Same pixels, same depth; palettes become RGB, premultiplied alpha straight.
PNGPixels pngPixels(const QImage &image)
{
    const bool alpha = image.hasAlphaChannel();
    if (image.format() == QImage::Format_Grayscale8)
        return {image, 0, 8, 1, 1};
    if (image.format() == QImage::Format_Grayscale16)
        return {image, 0, 16, 1, 1};
    if (image.depth() > 32 || image.pixelFormat().redSize() > 8)
        return alpha ? PNGPixels{image.convertToFormat(QImage::Format_RGBA64), 6, 16, 4, 4}
                     : PNGPixels{image.convertToFormat(QImage::Format_RGBX64), 2, 16, 3, 4};
    return alpha ? PNGPixels{image.convertToFormat(QImage::Format_RGBA8888), 6, 8, 4, 4}
                 : PNGPixels{image.convertToFormat(QImage::Format_RGB888), 2, 8, 3, 3};
}

// A PNG row filter's prediction of a byte from the ones to its left (a),
// above (b) and above left (c).
template <int Type>
int predicted(int a, int b, int c)
{
    if constexpr (Type == 1)
        return a;
    else if constexpr (Type == 2)
        return b;
    else if constexpr (Type == 3)
        return (a + b) / 2;
    else if constexpr (Type == 4) {
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        // a when pa is least, else b when pb is, else c; without branches.
        const int nearer = pb < pa ? b : a;
        return pc < std::min(pa, pb) ? c : nearer;
    }
    return 0;
}

// Filters a row into out; returns the sum of magnitudes of the filtered bytes
// read as signed.
template <int Type>
quint64 filterRow(const uchar *row, const uchar *above, qsizetype n, int bpp, uchar *out)
{
    quint64 cost = 0;
    const auto put = [&](qsizetype i, int a, int c) {
        const uchar v = uchar(row[i] - predicted<Type>(a, above[i], c));
        out[i] = v;
        cost += v < 128 ? v : 256 - v;
    };
    // The first pixel has nothing to its left.
    for (qsizetype i = 0; i < std::min<qsizetype>(bpp, n); ++i)
        put(i, 0, 0);
    for (qsizetype i = bpp; i < n; ++i)
        put(i, row[i - bpp], above[i - bpp]);
    return cost;
}

// One band of rows, filtered and deflated; raw deflate data ending on a full
// flush, or finished when it is the last band.
struct Band {
    int first = 0;
    int end = 0;
    bool last = false;
    QByteArray deflated;
    uLong adler = 0;
    qsizetype rawLength = 0;
    bool ok = false;
};

// Each row takes the filter whose bytes, read as signed, are least in sum of
// magnitudes.
void compressBand(const PNGPixels &pixels, Band &band)
{
    const qsizetype n = pixels.rowBytes();
    const int bpp = pixels.pixelBytes();
    const auto bytes = size_t(n);
    std::vector<uchar> above(bytes, 0), row(bytes, 0), best(bytes + 1, 0), trial(bytes + 1, 0);
    if (band.first > 0)
        pixels.pack(band.first - 1, above.data());
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    band.deflated.resize(qsizetype(deflateBound(&z, uLong((n + 1) * (band.end - band.first)))) + 64);
    z.next_out = reinterpret_cast<Bytef *>(band.deflated.data());
    z.avail_out = uInt(band.deflated.size());
    band.adler = adler32(0, nullptr, 0);
    bool ok = true;
    for (int y = band.first; y < band.end && ok; ++y) {
        pixels.pack(y, row.data());
        quint64 least = ~quint64(0);
        const auto keepIfLess = [&](int type, quint64 cost) {
            trial[0] = uchar(type);
            if (cost < least) {
                least = cost;
                best.swap(trial);
            }
        };
        keepIfLess(0, filterRow<0>(row.data(), above.data(), n, bpp, trial.data() + 1));
        keepIfLess(1, filterRow<1>(row.data(), above.data(), n, bpp, trial.data() + 1));
        keepIfLess(2, filterRow<2>(row.data(), above.data(), n, bpp, trial.data() + 1));
        keepIfLess(3, filterRow<3>(row.data(), above.data(), n, bpp, trial.data() + 1));
        keepIfLess(4, filterRow<4>(row.data(), above.data(), n, bpp, trial.data() + 1));
        band.adler = adler32(band.adler, best.data(), uInt(best.size()));
        band.rawLength += qsizetype(best.size());
        z.next_in = best.data();
        z.avail_in = uInt(best.size());
        const int flush = y + 1 < band.end ? Z_NO_FLUSH : band.last ? Z_FINISH : Z_FULL_FLUSH;
        const int status = deflate(&z, flush);
        // The buffer has room for all of it: anything left over is a failure.
        ok = (flush == Z_FINISH ? status == Z_STREAM_END : status == Z_OK) && z.avail_in == 0
             && z.avail_out > 0;
        above.swap(row);
    }
    band.ok = ok;
    band.deflated.resize(band.deflated.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
}

// Bands are compressed on a pool of their own, so thumbnail and preview loads
// on the global pool never wait behind an import; the calling thread helps.
QThreadPool &bandPool()
{
    static QThreadPool pool;
    return pool;
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChunk(QByteArray &out, const char *type, std::initializer_list<QByteArrayView> parts)
{
    qsizetype length = 0;
    for (QByteArrayView part : parts)
        length += part.size();
    appendBigEndian(out, quint32(length));
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
    out.append(type, 4);
    for (QByteArrayView part : parts) {
        crc = crc32_z(crc, reinterpret_cast<const Bytef *>(part.data()), size_t(part.size()));
        out.append(part.data(), part.size());
    }
    appendBigEndian(out, quint32(crc));
}

std::optional<QByteArray> encodePNG(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const PNGPixels pixels = pngPixels(image);
    if (pixels.image.isNull())
        return std::nullopt;
    const int height = pixels.image.height();
    const qsizetype rowsPerBand = std::max<qsizetype>(1, bandBytes / (pixels.rowBytes() + 1));
    std::vector<Band> bands;
    for (int first = 0; first < height; first += int(std::min<qsizetype>(rowsPerBand, height - first))) {
        Band band;
        band.first = first;
        band.end = int(std::min<qsizetype>(first + rowsPerBand, height));
        bands.push_back(std::move(band));
    }
    bands.back().last = true;
    QtConcurrent::blockingMap(&bandPool(), bands, [&pixels](Band &band) { compressBand(pixels, band); });

    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    qsizetype deflated = 0;
    for (const Band &band : bands)
        deflated += band.deflated.size() + 12;
    out.reserve(deflated + 1024);
    QByteArray header;
    appendBigEndian(header, quint32(pixels.image.width()));
    appendBigEndian(header, quint32(height));
    header.append(char(pixels.depth)).append(char(pixels.colorType)).append(3, '\0');
    appendChunk(out, "IHDR", {header});
    // The profile goes in when it describes the colour model of the file
    // (its header names it at byte 16), as decoders drop it otherwise.
    const QByteArray icc = image.colorSpace().iccProfile();
    if (icc.mid(16, 4) == (pixels.colorType == 0 ? "GRAY" : "RGB ")) {
        QByteArray name = image.colorSpace().description().toLatin1().simplified().left(79);
        if (name.isEmpty())
            name = "ICC profile";
        // qCompress puts the length first; the chunk holds the zlib stream alone.
        const QByteArray profile = qCompress(icc);
        appendChunk(out, "iCCP", {name, QByteArrayView("\0\0", 2), QByteArrayView(profile).sliced(4)});
    }
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray density;
        appendBigEndian(density, quint32(image.dotsPerMeterX()));
        appendBigEndian(density, quint32(image.dotsPerMeterY()));
        density.append('\1');
        appendChunk(out, "pHYs", {density});
    }
    uLong adler = adler32(0, nullptr, 0);
    for (const Band &band : bands) {
        if (!band.ok)
            return std::nullopt;
        adler = adler32_combine(adler, band.adler, z_off_t(band.rawLength));
    }
    // Level 1 in the stream header, as deflate was run.
    appendChunk(out, "IDAT", {QByteArrayView("\x78\x01", 2), bands.front().deflated});
    for (size_t i = 1; i < bands.size(); ++i)
        appendChunk(out, "IDAT", {bands[i].deflated});
    QByteArray trailer;
    appendBigEndian(trailer, quint32(adler));
    appendChunk(out, "IDAT", {trailer});
    appendChunk(out, "IEND", {});
    return out;
}

std::optional<QByteArray> encodeJPEG(const QImage &image, double quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(int(std::lround(quality * 100.0)), 0, 100));
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

} // namespace

void ImageTools::raiseAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (QImageReader::allocationLimit() < allocationLimitMB)
            QImageReader::setAllocationLimit(allocationLimitMB);
    });
}

QSize ImageTools::pixelSize(const QByteArray &data)
{
    Source source(data);
    if (!source.valid)
        return {0, 0};
    QImageReader &reader = source.reader;
    QSize size = reader.size();
    if (!size.isValid()) {
        // Some codecs only know the size after decoding.
        reader.setAutoTransform(false);
        size = reader.read().size();
    }
    return {std::max(size.width(), 0), std::max(size.height(), 0)};
}

bool ImageTools::exceedsDecodeLimit(QSize size)
{
    return qint64(std::max(size.width(), 0)) * qint64(std::max(size.height(), 0)) * 4
           > qint64(allocationLimitMB) * 1024 * 1024;
}

std::optional<QByteArray> ImageTools::png(const QByteArray &data)
{
    if (isPNG(data))
        return data;
    Source source(data);
    if (!source.valid)
        return std::nullopt;
    QImageReader &reader = source.reader;
    // Decodes the first frame at full size, upright by its orientation.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return encodePNG(image);
}

std::optional<QByteArray> ImageTools::png(const QImage &image)
{
    return encodePNG(image);
}

bool ImageTools::decodes(const QByteArray &data)
{
    Source source(data);
    return source.valid && !source.reader.read().isNull();
}

std::optional<QByteArray> ImageTools::jpegThumbnail(const QByteArray &data, int maxPixel, double quality)
{
    if (maxPixel < 1)
        return std::nullopt;
    Source source(data);
    if (!source.valid)
        return std::nullopt;
    QImageReader &reader = source.reader;
    reader.setAutoTransform(true);
    // The scaled size applies before the rotation, so it is worked out from
    // the stored size; the longer side is the same either way.
    const QSize stored = reader.size();
    if (stored.isValid() && std::max(stored.width(), stored.height()) > maxPixel) {
        const double scale = double(maxPixel) / double(std::max(stored.width(), stored.height()));
        reader.setScaledSize(QSize(std::max(1, int(std::lround(stored.width() * scale))),
                                   std::max(1, int(std::lround(stored.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (std::max(image.width(), image.height()) > maxPixel)
        image = image.scaled(maxPixel, maxPixel, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    // JPEG has no alpha: lay the image on white, or transparent pixels turn black.
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    opaque.setColorSpace(image.colorSpace());
    return encodeJPEG(opaque, quality);
}
