#pragma once

#include "Item.h"

#include <QString>
#include <QStringList>

#include <optional>

// One result of a search or listing. The excerpt marks matches with "[" and
// "]" and cuts with "…"; it is empty for a blank search.
struct SearchHit {
    Item item;
    QString excerpt;

    bool operator==(const SearchHit &other) const = default;
};

namespace FTSQuery {

// The most distinct words one search uses; later ones are ignored.
constexpr int maxTerms = 64;

// Turns typed text into an FTS5 match expression: every word that holds a
// letter or number becomes a quoted prefix phrase, "word"*, joined by spaces
// in the order typed. A word typed again is used once, and at most maxTerms
// words are used. Nothing when no such word is left.
std::optional<QString> make(const QString &text);

// The phrases make() joins, in the same order; empty when it gives nothing.
QStringList phrases(const QString &text);

} // namespace FTSQuery
