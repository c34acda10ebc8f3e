/*
 * Turns one line of JSON-RPC text into at most one reply line. replyLine repairs and parses the
 * text, splits a batch into its elements and hands each message to handle, which checks the
 * envelope, drops what is due no answer and picks the method by name. Tool and prompt failures are
 * caught here and become replies, so a tool that throws a standard exception does not end the
 * server. No state is kept between calls: a client may call tools without having sent initialize
 * first.
 */
#include "Protocol.h"

#include "Arguments.h"
#include "JsonText.h"
#include "Prompts.h"
#include "Tools.h"

#include <QByteArray>
#include <QString>

namespace AgentServer {

namespace {

// Sent once, in the initialize reply. The tool names are plain words in this text, so renaming a
// tool in the tool table means changing them here as well.
const char *const instructions =
    "Trovella is the user's local library of things they saved on this computer: screenshots and snips, "
    "copied images, links and text. When the user points at their latest captures (\"Trovella fix last 4\", "
    "\"use my last two screenshots\", \"what did I just save\"), call get_latest with that count: it returns "
    "those items in full with the images attached. Then do what they asked with what the items show; a "
    "user_note on an item says what the user wants. Use search_library to find older items and get_item to "
    "read one in full. Always cite items with their open_in_trovella link. Access is read-only.";

// The member when it is an object, else an empty object.
json objectMember(const json &object, const char *key)
{
    // A missing member and one of the wrong type, such as an array, end up the same: callers can
    // look up names in the result without checking its type again.
    const json *value = member(object, key);
    return value && value->is_object() ? *value : json::object();
}

json success(const json &id, json result)
{
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

// Echoes the requested version when it is in supportedProtocols and otherwise answers with the
// first entry: "2024-11-05" comes back as it is, while "1999-01-01", a number or no version at all
// gives "2025-06-18". An unsupported version is therefore not an error.
json initializeResult(const json &params)
{
    const json *requested = member(params, "protocolVersion");
    std::string version = supportedProtocols[0];
    if (requested && requested->is_string()) {
        for (const char *supported : supportedProtocols) {
            if (requested->get_ref<const std::string &>() == supported)
                version = supported;
        }
    }
    return {
        {"protocolVersion", version},
        {"capabilities", {{"tools", json::object()}, {"prompts", json::object()}}},
        {"serverInfo", {{"name", "trovella"}, {"title", "Trovella"}, {"version", serverVersion}}},
        {"instructions", instructions},
    };
}

// Separates two kinds of failure. A missing or unknown tool name is a JSON-RPC error, while a tool
// that ran and failed gives a successful reply with isError true, whose text the agent can read.
json callToolReply(const json &id, const json &params)
{
    const json *name = member(params, "name");
    if (!name || !name->is_string())
        return failure(id, -32602, "Missing tool name.");
    const json args = objectMember(params, "arguments");

    const std::string &toolName = name->get_ref<const std::string &>();
    // UnknownTool and ToolError both derive from std::runtime_error, so their handlers must stay
    // ahead of the std::exception one, which would otherwise take them first and add its prefix to
    // the text.
    try {
        return success(id, {{"content", callTool(toolName, args)}, {"isError", false}});
    } catch (const UnknownTool &) {
        return failure(id, -32602, "Unknown tool: " + toolName);
    } catch (const ToolError &error) {
        return success(id, {{"content", json::array({textItem(error.what())})}, {"isError", true}});
    } catch (const std::exception &error) {
        const std::string text = std::string("Trovella error: ") + error.what();
        return success(id, {{"content", json::array({textItem(text)})}, {"isError", true}});
    }
}

json getPromptReply(const json &id, const json &params)
{
    const json *name = member(params, "name");
    if (!name || !name->is_string())
        return failure(id, -32602, "Missing prompt name.");
    const json args = objectMember(params, "arguments");

    const std::string &promptName = name->get_ref<const std::string &>();
    std::string text;
    try {
        text = promptText(promptName, args);
    } catch (const UnknownPrompt &) {
        return failure(id, -32602, "Unknown prompt: " + promptName);
    }

    // The description comes from the prompt table and the text from promptText; a name found only
    // by promptText would leave the description empty.
    std::string description;
    for (const json &prompt : prompts()) {
        if (prompt.at("name") == promptName)
            description = prompt.at("description").get<std::string>();
    }
    json message = {{"role", "user"}, {"content", textItem(text)}};
    return success(id, {{"description", description}, {"messages", json::array({message})}});
}

// Bracket depth outside strings; the parser itself would be asked to build
// (and later free) arbitrarily deep values.
bool nestsTooDeep(std::string_view text)
{
    // Tracks strings as well as brackets, because a bracket inside a string opens nothing: in
    // ["a\"["] the escaped quote does not end the string, so the second [ is skipped and the depth
    // stays at 1.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // 512 open brackets pass and the 513th is refused.
            if (++depth > maximumNesting)
                return true;
        } else if (c == ']' || c == '}') {
            // An unmatched closer can take the depth below zero. That does no harm, since the
            // parser rejects the text at that closer.
            --depth;
        }
    }
    return false;
}

// A bare number, string, true or null is valid JSON but no message, so it gives nothing, just as a
// syntax error does.
std::optional<json> parseMessage(std::string_view line)
{
    if (nestsTooDeep(line))
        return std::nullopt;
    try {
        json value = json::parse(line.begin(), line.end());
        if (value.is_object() || value.is_array())
            return value;
    } catch (const json::exception &) {
        // syntax errors and numbers beyond a double's range
    }
    return std::nullopt;
}

} // namespace

json failure(const json &id, int code, const std::string &message)
{
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// The order of the checks decides the answer. A message without a method is dropped if it looks
// like a response and refused otherwise; an id of the wrong type is refused next; only then is a
// message without an id taken as a notification, which gets no reply and runs nothing, even if it
// names tools/call.
std::optional<json> handle(const json &message)
{
    if (!message.is_object())
        return failure(nullptr, -32600, "Invalid request");

    const json *idMember = member(message, "id");
    // A missing id and an explicit null are treated alike from here on.
    const json id = idMember ? *idMember : json(nullptr);
    const bool hasID = !id.is_null();
    // An id is a text or a number: an object or an array is no id to echo.
    const bool structuredID = id.is_object() || id.is_array();

    const json *method = member(message, "method");
    if (!method || !method->is_string()) {
        if (message.contains("result") || message.contains("error"))
            return std::nullopt;
        return failure(structuredID ? json(nullptr) : id, -32600, "Invalid request: missing method");
    }
    if (structuredID)
        return failure(nullptr, -32600, "Invalid request");
    if (!hasID)
        return std::nullopt;

    const json params = objectMember(message, "params");

    const std::string &name = method->get_ref<const std::string &>();
    if (name == "initialize")
        return success(id, initializeResult(params));
    if (name == "ping")
        return success(id, json::object());
    if (name == "tools/list")
        return success(id, {{"tools", tools()}});
    if (name == "prompts/list")
        return success(id, {{"prompts", prompts()}});
    if (name == "prompts/get")
        return getPromptReply(id, params);
    if (name == "tools/call")
        return callToolReply(id, params);
    return failure(id, -32601, "Method not found: " + name);
}

std::optional<std::string> replyLine(std::string_view line)
{
    if (line.empty())
        return std::nullopt;

    // Invalid UTF-8 becomes U+FFFD before parsing.
    const QByteArray text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).toUtf8();
    // The view points into `text`, which must outlive the parse; the parsed value owns its
    // strings. Had the bad bytes been left in, json::parse would have rejected the whole line and
    // the reply would have lost its id.
    const std::optional<json> message = parseMessage(std::string_view(text.constData(), size_t(text.size())));
    if (!message)
        return compactJson(failure(nullptr, -32700, "Parse error"));

    if (message->is_array()) {
        if (message->empty())
            return compactJson(failure(nullptr, -32600, "Invalid request: empty batch"));
        // Replies keep the order of the elements. An element that is itself an array is not
        // unpacked but answered as an invalid request.
        json replies = json::array();
        for (const json &element : *message) {
            if (std::optional<json> reply = handle(element))
                replies.push_back(std::move(*reply));
        }
        // A batch of notifications alone gets no line at all, not an empty array.
        if (replies.empty())
            return std::nullopt;
        return compactJson(replies);
    }

    if (std::optional<json> reply = handle(*message))
        return compactJson(*reply);
    return std::nullopt;
}

} // namespace AgentServer
