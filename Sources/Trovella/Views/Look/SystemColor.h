#pragma once

#include "LibraryPalette.h"

// The desktop's counterparts of the platform's named and standard colours
// that illustrations draw with. The named ones are the app's own palette
// tones (what its windows, fields and hairlines use); the standard ones have
// a lighter and a darker value like the platform's.
namespace SystemColor {

inline constexpr const AdaptiveColor &windowBackground = LibraryPalette::canvas;
inline constexpr const AdaptiveColor &controlBackground = LibraryPalette::surface;
inline constexpr const AdaptiveColor &textBackground = LibraryPalette::surface;
inline constexpr const AdaptiveColor &underPageBackground = LibraryPalette::inset;
inline constexpr const AdaptiveColor &separator = LibraryPalette::line;

inline constexpr AdaptiveColor red{0xFF3B30, 0xFF453A};
inline constexpr AdaptiveColor orange{0xFF9500, 0xFF9F0A};
inline constexpr AdaptiveColor yellow{0xFFCC00, 0xFFD60A};
inline constexpr AdaptiveColor green{0x28CD41, 0x32D74B};
inline constexpr AdaptiveColor teal{0x30B0C7, 0x40C8E0};
inline constexpr AdaptiveColor blue{0x007AFF, 0x0A84FF};
inline constexpr AdaptiveColor indigo{0x5856D6, 0x5E5CE6};
inline constexpr AdaptiveColor purple{0xAF52DE, 0xBF5AF2};
inline constexpr AdaptiveColor pink{0xFF2D55, 0xFF375F};

} // namespace SystemColor
