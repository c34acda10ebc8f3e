// The image tools as a module that a program without QtGui loads on first
// use (the agent server, to check and shrink pictures).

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

extern "C" __attribute__((visibility("default"))) bool trovellaImageDecodes(const QByteArray *data)
{
    return data && ImageTools::decodes(*data);
}
