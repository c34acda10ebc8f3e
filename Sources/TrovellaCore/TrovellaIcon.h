#pragma once

#include "Item.h"

#include <QString>

#include <array>
#include <optional>

// The app's line icons. The raw value is the icon's file name without ".svg".
enum class TrovellaIcon : quint8 {
    archiveTray, arrowRight, arrowSquareOut, arrowUpRight, check, checkCircle, clipboard, copy,
    cornersOut, desktop, dotsThreeCircle, drop, githubLogo, image, images, inspector, keyboard,
    link, listBullets, magnifyingGlass, moon, mountains, note, pause, play, plugsConnected, plus,
    question, quotes, rss, shieldCheck, shieldWarning, sparkle, squaresFour, star, starFill, sun,
    textAlignLeft, trash, tray, warning, window,
};

// Every case, in declaration order.
const std::array<TrovellaIcon, 42> &allTrovellaIcons();
QString rawValue(TrovellaIcon icon);
// The case whose raw value is `raw` (exact); nothing otherwise.
template <> std::optional<TrovellaIcon> fromRawValue<TrovellaIcon>(const QString &raw);
