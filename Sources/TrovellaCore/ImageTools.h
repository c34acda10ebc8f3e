#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>

class QImage;

// Operations on whole encoded image files. Vector formats (SVG) are not
// images here. None of them throws: failure is a zero size or nothing.
// They form the TrovellaImageTools library (QtGui); the two signature checks
// are inline so the agent server needs no QtGui for them.
namespace ImageTools {

// Data starts with 89 50 4E 47. Needs no image library.
inline bool isPNG(const QByteArray &data)
{
    return data.startsWith(QByteArrayView("\x89PNG", 4));
}
// Data starts with "GIF8". Needs no image library.
inline bool isGIF(const QByteArray &data)
{
    return data.startsWith(QByteArrayView("GIF8", 4));
}
// Stored pixel size of the first image, before any orientation; (0, 0) when
// the data is no image.
QSize pixelSize(const QByteArray &data);
// True when an image of this many pixels decodes past the decoder's limit
// (1 GB at four bytes a pixel): such data is refused before it is stored.
bool exceedsDecodeLimit(QSize size);
// The first image decodes in full (a truncated or damaged file passes the
// signature tests but not this).
bool decodes(const QByteArray &data);
// PNG data unchanged; anything else decoded (first frame), turned upright by
// its orientation and encoded as PNG.
std::optional<QByteArray> png(const QByteArray &data);
// The image encoded as PNG; nothing for a null image.
std::optional<QByteArray> png(const QImage &image);
// The first image upright, its longer side at most maxPixel, as JPEG of the
// given quality (0 to 1). Transparent pixels are laid on white.
std::optional<QByteArray> jpegThumbnail(const QByteArray &data, int maxPixel, double quality);

// Lifts Qt's decoded-image size limit so large screenshots and photos load.
// Called by the operations above; call it before decoding library images
// elsewhere.
void raiseAllocationLimit();

} // namespace ImageTools
