#pragma once

#include "Item.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <optional>

namespace AgentServer {

using json = nlohmann::json;

// Texts are cut to this many user-perceived characters in listings and searches.
constexpr qsizetype shortCap = 400;
// ... and to this many in full descriptions.
constexpr qsizetype fullCap = 20000;

// Asset files larger than this are not read.
constexpr int64_t assetReadLimit = 256ll * 1024 * 1024;

// What an agent learns about one item. `excerpt` is the search excerpt
// (empty outside searches); `full` chooses the larger cap and adds the pixel size.
json describe(const Item &item, const QString &excerpt, bool full);

// "just now", "1 minute ago", "2 hours ago", "3 days ago".
QString age(double date, double now);

// A capture time as 2025-06-18T09:05:00Z.
QString isoTime(double date);

// The picture of an image item as image content: the stored bytes when they
// fit the budget and are GIF or PNG, else a JPEG reduction. Nothing for other
// kinds, unreadable files and images that cannot be encoded.
std::optional<json> picture(const Item &item, int64_t budget);

} // namespace AgentServer
