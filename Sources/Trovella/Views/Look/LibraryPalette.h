#pragma once

#include "ColorScheme.h"

#include <QColor>

// A colour with one opaque sRGB value for the light and one for the dark
// appearance. Resolved when drawn, so appearance changes need no rebuilding.
class AdaptiveColor {
public:
    constexpr AdaptiveColor(QRgb light, QRgb dark) : light_(light), dark_(dark) {}

    QColor resolve(ColorScheme scheme) const
    {
        return QColor::fromRgb((scheme == ColorScheme::dark ? dark_ : light_) | 0xFF000000u);
    }
    // The value for the app's current appearance.
    QColor current() const;

    constexpr QRgb light() const { return light_; }
    constexpr QRgb dark() const { return dark_; }

private:
    QRgb light_;
    QRgb dark_;
};

// The warm-neutral colours every window draws with.
namespace LibraryPalette {

// `color` with its opacity multiplied by `amount`.
inline QColor opacity(QColor color, qreal amount)
{
    color.setAlphaF(float(color.alphaF() * amount));
    return color;
}

inline constexpr AdaptiveColor canvas{0xFCFBF9, 0x191918};   // window and column backgrounds
inline constexpr AdaptiveColor sidebar{0xF3F1ED, 0x212120};  // sidebars and side panels
inline constexpr AdaptiveColor surface{0xFFFFFF, 0x282827};  // cards, fields, plain buttons, badges
inline constexpr AdaptiveColor inset{0xEEECE8, 0x323230};    // sunken areas, image backdrops
inline constexpr AdaptiveColor line{0xE3E0DA, 0x3D3D3A};     // hairlines and borders
inline constexpr AdaptiveColor paper{0xFBF0D9, 0x3C3328};    // text previews
inline constexpr AdaptiveColor paperInk{0x372C21, 0xF5E5C9}; // text and icons on paper
inline constexpr AdaptiveColor muted{0x6E6A64, 0xB4B2AB};    // secondary text

// Black at opacity 0.065, the same in both appearances.
QColor shadow();

} // namespace LibraryPalette
