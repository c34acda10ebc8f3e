#pragma once

#include <QByteArray>

#include <optional>

// Shrinks a picture to a JPEG through the image tools module, loaded on the
// first call only, so a server that never shrinks a picture loads no QtGui.
namespace PictureShrinker {

// As ImageTools::jpegThumbnail; nothing when the module cannot be loaded.
std::optional<QByteArray> jpegThumbnail(const QByteArray &data, int maxPixel, double quality);

} // namespace PictureShrinker
