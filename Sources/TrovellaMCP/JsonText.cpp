/*
 * Writes JSON in two forms: compactJson() gives a single line, jsonText() an indented text for
 * reading. Both write strings strictly, so invalid UTF-8 raises an exception inside, which the
 * public functions turn into nothing or an empty string. The indented form is assembled here by
 * recursion, with the library writing only keys and scalar values.
 */
#include "JsonText.h"

namespace AgentServer {

namespace {

std::string scalarText(const json &value)
{
    // No indent and no ASCII escaping; the strict handler throws on invalid UTF-8 instead of
    // replacing it.
    return value.dump(-1, ' ', false, json::error_handler_t::strict);
}

void appendIndent(std::string &out, int level)
{
    out.append(static_cast<size_t>(level) * 2, ' ');
}

// nlohmann's objects are std::maps keyed by UTF-8 strings, so iteration order
// is byte order, which for UTF-8 is code-point order.
void appendPretty(std::string &out, const json &value, int level)
{
    // The caller has already indented the current line, so the opening bracket goes out as it is,
    // members are indented one level deeper, and the closing bracket returns to `level`.
    if (value.is_object()) {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ",\n";
            first = false;
            appendIndent(out, level + 1);
            // Passing the key through the serializer adds its quotes and escapes.
            out += scalarText(json(it.key()));
            out += " : ";
            appendPretty(out, it.value(), level + 1);
        }
        out += '\n';
        appendIndent(out, level);
        out += '}';
    } else if (value.is_array()) {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        bool first = true;
        for (const json &element : value) {
            if (!first)
                out += ",\n";
            first = false;
            appendIndent(out, level + 1);
            appendPretty(out, element, level + 1);
        }
        out += '\n';
        appendIndent(out, level);
        out += ']';
    } else {
        out += scalarText(value);
    }
}

} // namespace

std::optional<std::string> compactJson(const json &value)
{
    try {
        return value.dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception &) {
        return std::nullopt;
    }
}

std::string jsonText(const json &value)
{
    try {
        std::string out;
        appendPretty(out, value, 0);
        return out;
    } catch (const json::exception &) {
        // The partly built text is dropped, so a caller never gets half a document.
        return {};
    }
}

} // namespace AgentServer
