/*
 * Recognises raster images by their leading bytes alone, without decoding anything.
 */
#include "ImageSignature.h"

#include <array>
#include <string_view>

namespace {

bool startsWith(const QByteArray &bytes, std::string_view prefix, qsizetype at = 0)
{
    // The size test comes first, so short or empty input gives false without being read past its
    // end.
    return bytes.size() >= at + qsizetype(prefix.size())
        && std::string_view(bytes.constData() + at, prefix.size()) == prefix;
}

quint32 littleEndian32(const QByteArray &bytes, qsizetype at)
{
    // Going through quint8 keeps bytes from 0x80 up from turning negative; 28 00 00 00 in hex
    // gives 40.
    const auto b = [&](qsizetype i) { return quint32(quint8(bytes.at(at + i))); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

// "BM" alone is too common in text, so the DIB header size must be one of
// the known ones as well.
bool isBmp(const QByteArray &bytes)
{
    // 26 is the 14-byte file header plus the smallest DIB header, 12, and covers the read of bytes
    // 14 to 17.
    if (!startsWith(bytes, "BM") || bytes.size() < 26)
        return false;
    constexpr std::array<quint32, 7> headerSizes{12, 40, 52, 56, 64, 108, 124};
    const quint32 size = littleEndian32(bytes, 14);
    for (quint32 known : headerSizes) {
        if (size == known)
            return true;
    }
    return false;
}

} // namespace

bool looksLikeImage(const QByteArray &bytes)
{
    using namespace std::string_view_literals;
    return startsWith(bytes, "\x89PNG\r\n\x1a\n"sv)
        || startsWith(bytes, "\xff\xd8\xff"sv)
        || startsWith(bytes, "GIF87a"sv) || startsWith(bytes, "GIF89a"sv)
        || (startsWith(bytes, "RIFF"sv) && startsWith(bytes, "WEBP"sv, 8))
        || startsWith(bytes, "II*\0"sv) || startsWith(bytes, "MM\0*"sv)
        || isBmp(bytes);
}
