#pragma once

#include <QByteArray>

// Whether the bytes start like a raster image file: PNG, JPEG, GIF, WebP,
// BMP, TIFF or HEIF/AVIF. Vector formats do not count.
bool looksLikeImage(const QByteArray &bytes);
