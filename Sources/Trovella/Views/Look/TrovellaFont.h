#pragma once

#include <QFont>

// The app's fonts, sized in pixels (points are pixels here): Inter for the
// system font, DejaVu Serif and DejaVu Sans Mono for the serif and
// monospaced designs. No rounded face is installed, so rounded uses Inter.
namespace TrovellaFont {

enum class Design { standard, serif, monospaced, rounded };

QFont system(int pixelSize, QFont::Weight weight = QFont::Normal, Design design = Design::standard);

// Text styles of the platform, in pixels (headline is the body size, semibold).
inline constexpr int title3 = 15;
inline constexpr int headline = 13;
inline constexpr int body = 13;
inline constexpr int callout = 12;
inline constexpr int caption = 10;
inline constexpr int caption2 = 10;

} // namespace TrovellaFont
