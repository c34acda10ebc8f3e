#pragma once

#include <QByteArray>

#include <optional>

// Checks and shrinks pictures through the image tools module, loaded on the
// first call only, so a server that sends no picture loads no QtGui.
namespace PictureShrinker {

// As ImageTools::jpegThumbnail; nothing when the module cannot be loaded.
std::optional<QByteArray> jpegThumbnail(const QByteArray &data, int maxPixel, double quality);
// As ImageTools::decodes; false when the module cannot be loaded.
bool decodes(const QByteArray &data);

} // namespace PictureShrinker
