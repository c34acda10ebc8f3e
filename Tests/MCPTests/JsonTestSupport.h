/*
 * Lets Qt Test print JSON values and parses byte arrays into them.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QtTest>

namespace nlohmann {
// Readable values in failed comparisons.
inline char *toString(const json &value)
{
    // Qt Test frees this string with delete[], hence qstrdup.
    return qstrdup(value.dump().c_str());
}
} // namespace nlohmann

inline nlohmann::json parsed(const QByteArray &text)
{
    return nlohmann::json::parse(text.constData(), text.constData() + text.size());
}
