/*
 * Maps icons to file names and back through one table indexed by the enum's numeric value.
 */
#include "TrovellaIcon.h"

namespace {

// The order must match the enum: inspector is case 15, and entry 15 is "sidebar-simple-right". A
// case inserted without its string here would shift the names of those after it, and a missing
// last entry would be a null pointer.
constexpr std::array<const char *, 42> rawValues{
    "archive-tray", "arrow-right", "arrow-square-out", "arrow-up-right", "check", "check-circle",
    "clipboard", "copy", "corners-out", "desktop", "dots-three-circle", "drop", "github-logo",
    "image", "images", "sidebar-simple-right", "keyboard", "link", "list-bullets",
    "magnifying-glass", "moon", "mountains", "note", "pause-fill", "play-fill", "plugs-connected",
    "plus", "question", "quotes", "rss", "shield-check", "shield-warning", "sparkle",
    "squares-four", "star", "star-fill", "sun", "text-align-left", "trash", "tray", "warning",
    "app-window",
};

} // namespace

const std::array<TrovellaIcon, 42> &allTrovellaIcons()
{
    // Built once, on the first call; relies on the cases being numbered 0 to 41 without gaps.
    static const auto cases = [] {
        std::array<TrovellaIcon, 42> all{};
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = TrovellaIcon(i);
        return all;
    }();
    return cases;
}

QString rawValue(TrovellaIcon icon)
{
    return QString::fromLatin1(rawValues[size_t(icon)]);
}

template <> std::optional<TrovellaIcon> fromRawValue<TrovellaIcon>(const QString &raw)
{
    for (size_t i = 0; i < rawValues.size(); ++i)
        if (raw == QLatin1String(rawValues[i]))
            return TrovellaIcon(i);
    return std::nullopt;
}
