#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace AgentServer {

using json = nlohmann::json;

struct UnknownPrompt : std::runtime_error {
    explicit UnknownPrompt(const std::string &promptName)
        : std::runtime_error("Unknown prompt: " + promptName), name(promptName) {}
    std::string name;
};

// The prompt table of prompts/list, in its order.
const json &prompts();

// The user message of prompt `name` for a request's arguments object.
std::string promptText(const std::string &name, const json &arguments);

} // namespace AgentServer
