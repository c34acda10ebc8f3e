/*
 * Holds the table of prompts offered to clients and writes the user message for each. promptText()
 * turns the requested count into wording and an instruction to call get_latest, then adds the
 * fixed text of the chosen prompt. The names appear both in the table and in promptText(), so a
 * new prompt needs an entry in each.
 */
#include "Prompts.h"

#include "Arguments.h"
#include "Tools.h"

#include <algorithm>

namespace AgentServer {

namespace {

// The inner braces form one object from three key-value pairs, and json::array makes it the single
// element of the argument list.
json promptDefinition(const char *name, const char *title, const char *description,
                      const char *countDescription)
{
    return {
        {"name", name},
        {"title", title},
        {"description", description},
        {"arguments", json::array({{{"name", "count"}, {"description", countDescription}, {"required", false}}})},
    };
}

// Starts at step 2, since promptText() writes step 1 with the count in it.
const char *const fixSteps =
    "\n2. Each item is something I captured to show you a problem: a screenshot or snip of a bug, an error "
    "message, a link, or copied text. My note on an item (user_note) says what I want done. Without a note, "
    "work the problem out from the picture and the text in it."
    "\n3. Find the code responsible in this project and fix each one. If an item is unclear, or has nothing "
    "to do with this project, say so rather than guessing."
    "\n4. Finish with one line per item: what it showed, what you changed, and its open_in_trovella link.";

// Ends in mid-sentence; promptText() completes it with "it" or "them" and " next."
const char *const lastMiddle =
    ", including my notes (user_note), then tell me in a line or two per item what you see, with its "
    "open_in_trovella link. I will say what to do with ";

} // namespace

const json &prompts()
{
    static const json table = json::array({
        promptDefinition("fix", "Fix what I just captured",
                         "Fix the problems shown in your latest Trovella captures. Give a number to use that "
                         "many; the default is the last one.",
                         "How many of your latest items to fix. Default 1."),
        promptDefinition("last", "Use my latest captures",
                         "Bring your latest Trovella captures into the conversation. Give a number to use that "
                         "many; the default is the last one.",
                         "How many of your latest items to bring in. Default 1."),
    });
    return table;
}

std::string promptText(const std::string &name, const json &arguments)
{
    // Checked before anything else, so the code below can treat every name other than "fix" as
    // "last".
    if (name != "fix" && name != "last")
        throw UnknownPrompt(name);

    // The count may be a number or text such as "3". A missing or unreadable one gives 1, as do
    // zero and negative values, and large ones are cut to latestLimit.
    int64_t n = wholeNumber(member(arguments, "count")).value_or(1);
    if (n < 2)
        n = 1;
    const int64_t count = std::min<int64_t>(n, latestLimit);
    const std::string countText = std::to_string(count);

    // Keeps the grammar right: a count of 1 gives "my latest Trovella item shows", 3 gives "my
    // last 3 Trovella items show".
    const bool one = count == 1;
    const std::string items = one ? "my latest Trovella item" : "my last " + countText + " Trovella items";
    const std::string verb = one ? "shows" : "show";
    const std::string pronoun = one ? "it" : "them";
    const std::string call = "Call Trovella's get_latest tool with count " + countText + ".";

    if (name == "fix")
        return "Fix what " + items + " " + verb + ".\n\n1. " + call + fixSteps;
    return call + " Look closely at what " + items + " " + verb + lastMiddle + pronoun + " next.";
}

} // namespace AgentServer
