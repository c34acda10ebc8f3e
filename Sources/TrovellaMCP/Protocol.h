#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace AgentServer {

using json = nlohmann::json;

inline constexpr const char *serverVersion = "0.2.2";

// Accepted protocol versions; the first answers any other request.
inline constexpr const char *supportedProtocols[] = {"2025-06-18", "2025-03-26", "2024-11-05"};

// Messages nested deeper than this are refused as unreadable.
inline constexpr int maximumNesting = 512;

// The error reply for an id (null where the request had none).
json failure(const json &id, int code, const std::string &message);

// The reply to one decoded message, or nothing when none is due.
std::optional<json> handle(const json &message);

// The reply line (without its line feed) for one input line (without its
// line end), or nothing when nothing is to be written.
std::optional<std::string> replyLine(std::string_view line);

} // namespace AgentServer
