#pragma once

#include <QByteArray>

// Whether the bytes start like a raster image file the app decodes: PNG,
// JPEG, GIF, WebP, BMP or TIFF. Vector formats do not count, and neither do
// HEIF and AVIF, which no installed image plugin reads.
bool looksLikeImage(const QByteArray &bytes);
