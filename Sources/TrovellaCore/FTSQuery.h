#pragma once

#include "Item.h"

#include <QString>

#include <optional>

// One result of a search or listing. The excerpt marks matches with "[" and
// "]" and cuts with "…"; it is empty for a blank search.
struct SearchHit {
    Item item;
    QString excerpt;

    bool operator==(const SearchHit &other) const = default;
};

namespace FTSQuery {

// Turns typed text into an FTS5 match expression: every word that holds a
// letter or number becomes a quoted prefix phrase, "word"*, joined by spaces.
// Nothing when no such word is left.
std::optional<QString> make(const QString &text);

} // namespace FTSQuery
