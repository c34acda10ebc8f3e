#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>
#include <string>

namespace AgentServer {

using json = nlohmann::json;

// The most items get_latest returns, and the most the prompts ask for.
constexpr int latestLimit = 10;

// How long one tool call may keep the library busy before it is stopped.
constexpr std::chrono::milliseconds callTimeLimit{10000};

// A failure meant for the agent to read; it becomes a result with "isError" true.
struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A tool name outside the table; it becomes a JSON-RPC error.
struct UnknownTool : std::runtime_error {
    explicit UnknownTool(const std::string &toolName)
        : std::runtime_error("Unknown tool: " + toolName), name(toolName) {}
    std::string name;
};

// A text content item.
json textItem(const std::string &text);

// The tool table of tools/list, in its order.
const json &tools();

// Runs one tool and gives its content items. Throws UnknownTool, ToolError
// (also for a call stopped after `timeLimit`), or the library's own errors.
json callTool(const std::string &name, const json &arguments,
              std::chrono::milliseconds timeLimit = callTimeLimit);

} // namespace AgentServer
