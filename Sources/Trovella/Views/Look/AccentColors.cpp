/*
 * Looks up an accent choice's two adaptive colours in a constant table. Both accessors go through
 * tonesOf and return references into that table, which stay valid for the whole run.
 */
#include "AccentColors.h"

namespace {

struct AccentTones {
    AdaptiveColor accent;
    AdaptiveColor control;
};

// In the order of AccentChoice.
constexpr std::array<AccentTones, 8> tones{{
    {{0xBC471B, 0xFF995C}, {0xBC471B, 0xBC471B}}, // terracotta
    {{0x8F5500, 0xFFC25C}, {0x764600, 0x6B3F00}}, // amber
    {{0x2A7541, 0x7FD99A}, {0x2A7541, 0x236337}}, // green
    {{0x0B7478, 0x5CD6D0}, {0x09666A, 0x095B5E}}, // teal
    {{0x2360D1, 0x82B1FF}, {0x2360D1, 0x2360D1}}, // blue
    {{0x6A43C6, 0xB9A1FF}, {0x6A43C6, 0x6A43C6}}, // violet
    {{0xB3306B, 0xFF93BD}, {0xB3306B, 0xB3306B}}, // pink
    {{0x55555C, 0xB4B4BD}, {0x55555C, 0x55555C}}, // graphite
}};

const AccentTones &tonesOf(AccentChoice choice)
{
    // The choice's numeric value is the table index. One past the end, such as 8, falls back to
    // entry 0, terracotta.
    const auto index = size_t(choice);
    return tones[index < tones.size() ? index : 0];
}

} // namespace

const AdaptiveColor &accentColors(AccentChoice choice)
{
    return tonesOf(choice).accent;
}

const AdaptiveColor &accentControlColors(AccentChoice choice)
{
    return tonesOf(choice).control;
}
