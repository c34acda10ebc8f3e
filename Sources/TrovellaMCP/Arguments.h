#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace AgentServer {

using json = nlohmann::json;

// The member `key` of an object, or null when it is missing or `object` is no object.
const json *member(const json &object, const char *key);

// The integer part (toward zero) of a JSON number; true and false read as 1
// and 0. Values beyond 64 bits saturate. Nothing for any other JSON type.
std::optional<int64_t> integerPart(const json &value);

// Saturating truncation of a double toward zero (NaN gives 0).
int64_t saturatingInt64(double value);

// A count given as a number or as text holding an optionally signed whole number.
std::optional<int64_t> wholeNumber(const json *value);

// The "limit" argument: a JSON number's integer part, else the fallback; within 1 ... 50.
int64_t limit(const json &arguments, int64_t fallback);

// Whether a flag argument switches something off: JSON false or a number equal to 0.
bool isOff(const json *value);

} // namespace AgentServer
