// The image tools as a module that a program without QtGui loads on first
// use (the agent server, to shrink an over-budget picture).

#include "ImageTools.h"

extern "C" __attribute__((visibility("default"))) bool
trovellaJpegThumbnail(const QByteArray *data, int maxPixel, double quality, QByteArray *out)
{
    if (!data || !out)
        return false;
    const std::optional<QByteArray> jpeg = ImageTools::jpegThumbnail(*data, maxPixel, quality);
    if (!jpeg)
        return false;
    *out = *jpeg;
    return true;
}
