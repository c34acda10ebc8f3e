#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace AgentServer {

using json = nlohmann::json;

// One protocol line: no white space, "/" plain, non-ASCII as UTF-8.
// Nothing when the value holds text that is not valid UTF-8.
std::optional<std::string> compactJson(const json &value);

// The text of a tool result: keys sorted by code point, two-space indent,
// `"key" : value`, no trailing line feed. Empty when it cannot be written.
std::string jsonText(const json &value);

} // namespace AgentServer
