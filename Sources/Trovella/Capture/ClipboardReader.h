#pragma once

#include "ClipContent.h"

#include <QSet>
#include <QString>

#include <optional>

class Pasteboard;

// Decides what the clipboard holds in library terms: one image, one web
// address, one text, or nothing.
namespace ClipboardReader {

// Formats whose presence vetoes any reading: content marked concealed,
// transient or generated, and password managers' own markers.
const QSet<QString> &doNotKeep();

inline constexpr qint64 maxImageFileBytes = 39'999'999;
// Picture data offered on the clipboard itself.
inline constexpr qint64 maxPictureBytes = 39'999'999;
inline constexpr qint64 maxStringUTF8Bytes = 500'000;

// The current content by the kinds switched on, or nothing; also nothing
// when the clipboard changed while it was being read.
std::optional<ClipContent> read(const Pasteboard &pasteboard, bool images, bool links, bool text);

// s is exactly one http or https address with a host, without white space.
bool isSingleURL(const QString &s);

} // namespace ClipboardReader
