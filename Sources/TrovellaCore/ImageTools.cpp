#include "ImageTools.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Qt maps PNG quality 80 to zlib level 1: a 12-megapixel photo encodes in
// about a fifth of the default level's time for a tenth more bytes.
constexpr double fastPNGQuality = 0.80;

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

// A copy of the pixels without the decoder's text metadata.
QImage withoutMetadata(const QImage &image)
{
    QImage clean(image.size(), image.format());
    if (clean.isNull())
        return {};
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB)
        clean.setColorTable(image.colorTable());
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(image.constScanLine(y), std::min(image.bytesPerLine(), clean.bytesPerLine()), clean.scanLine(y));
    clean.setColorSpace(image.colorSpace());
    clean.setDotsPerMeterX(image.dotsPerMeterX());
    clean.setDotsPerMeterY(image.dotsPerMeterY());
    return clean;
}

std::optional<QByteArray> encode(const QImage &image, const char *format, std::optional<double> quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, format);
    if (quality)
        writer.setQuality(std::clamp(int(std::lround(*quality * 100.0)), 0, 100));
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
    return encode(withoutMetadata(image), "png", fastPNGQuality);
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
    return encode(opaque, "jpeg", quality);
}
