/*
 * Answers the tools/list and tools/call side of the server: it publishes a fixed table of four
 * tools and runs them against the library database. A call enters through callTool, which picks
 * the handler by name; the handler checks its required arguments, opens its own database, queries
 * it and returns a JSON array of content items. The first item is a text holding JSON, and
 * pictures follow it. No database is kept between calls, so the tool table is the one thing that
 * outlives a call. Mistakes the agent can correct leave as ToolError, other failures under their
 * own types.
 */
#include "Tools.h"

#include "Arguments.h"
#include "Database.h"
#include "ItemDescription.h"
#include "JsonText.h"
#include "TrovellaPaths.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <memory>

namespace AgentServer {

namespace {

// Budgets for one picture, in bytes, before it is reduced to a JPEG.
constexpr int64_t latestPictureBudget = 300000;
// One picture may be larger here because get_item attaches at most one. get_latest can attach
// latestLimit (10) of them, and 10 times 300000 already makes a budget of 3000000 bytes for one
// reply.
constexpr int64_t itemPictureBudget = 1200000;

json kindSchema()
{
    return {
        {"type", "string"},
        {"enum", {"any", "image", "link", "text", "snip", "favorite"}},
        {"description", "Restrict results to one kind of item. Defaults to any."},
    };
}

// The bounds only tell the client what to send; nothing here enforces them. getLatest, for one,
// accepts a count above its advertised maximum and cuts it down itself.
json limitSchema(int64_t maximum, const char *description)
{
    return {{"type", "integer"}, {"minimum", 1}, {"maximum", maximum}, {"description", description}};
}

json toolDefinition(const char *name, const char *title, const char *description, json properties,
                    std::optional<json> required)
{
    // nlohmann::json turns a braced list into an object only if each element is a two-element list
    // that starts with a string; otherwise it becomes an array. The pairs must keep that shape,
    // here and in the other schemas.
    json schema = {{"type", "object"}, {"properties", std::move(properties)}};
    // Without required arguments the key is left out altogether, as for list_recent, which passes
    // std::nullopt.
    if (required)
        schema["required"] = std::move(*required);
    return {
        {"name", name},
        {"description", description},
        {"inputSchema", std::move(schema)},
        {"annotations", {{"readOnlyHint", true}, {"title", title}}},
    };
}

// Callers must have checked is_string() first, since get_ref throws a JSON type error on any other
// type, and the agent would not get the handler's own message.
QString stringArgument(const json &value)
{
    return QString::fromStdString(value.get_ref<const std::string &>());
}

using Limit = std::chrono::milliseconds;

// Gives each call a database of its own, closed when the handler returns. The file is looked for
// first, so that a missing library reaches the agent as an instruction and not as a database
// error.
std::unique_ptr<Database> openLibrary(Limit timeLimit)
{
    const QString path = TrovellaPaths::database();
    if (!QFileInfo::exists(path))
        throw ToolError("The Trovella library does not exist yet. Open the Trovella app once to create it.");
    auto database = std::make_unique<Database>(path, true);
    database->limitTime(timeLimit);
    return database;
}

// A missing, non-string or empty kind means no restriction, while an unknown word is an error the
// agent can read. The comparison is exact: "image" gives images, "Image" throws.
ItemFilter filter(const json &arguments)
{
    const json *kind = member(arguments, "kind");
    if (!kind || !kind->is_string())
        return ItemFilter::all;
    const std::string &text = kind->get_ref<const std::string &>();
    if (text.empty() || text == "any")
        return ItemFilter::all;
    if (text == "image")
        return ItemFilter::images;
    if (text == "link")
        return ItemFilter::links;
    if (text == "text")
        return ItemFilter::text;
    if (text == "snip")
        return ItemFilter::snips;
    if (text == "favorite")
        return ItemFilter::favorites;
    throw ToolError("Unknown kind '" + text + "'. Use image, link, text, snip, favorite or any.");
}

json searchLibrary(const json &arguments, Limit timeLimit)
{
    const json *query = member(arguments, "query");
    // FTSQuery::make serves only as a test here, refusing a string it can make no query from; the
    // search below gets the original string. This runs before the library is opened, so a bad
    // query is reported even when there is no library.
    if (!query || !query->is_string() || !FTSQuery::make(stringArgument(*query)))
        throw ToolError("Provide a non-empty 'query'.");

    const auto database = openLibrary(timeLimit);
    const ItemFilter itemFilter = filter(arguments);
    // The default must agree with the "Default 10." that tools() advertises; listRecent pairs its
    // 20 in the same way.
    const int rows = int(limit(arguments, 10));
    const QList<SearchHit> hits = database->hits(itemFilter, stringArgument(*query), rows);

    json items = json::array();
    for (const SearchHit &hit : hits)
        items.push_back(describe(hit.item, hit.excerpt, false));
    const json result = {
        {"query", *query},
        {"count", hits.size()},
        {"items", std::move(items)},
        {"hint", hits.isEmpty() ? "No matches. All words must match; try fewer or different keywords."
                                : "Call get_item with an id for full content and the image itself."},
    };
    return json::array({textItem(jsonText(result))});
}

json listRecent(const json &arguments, Limit timeLimit)
{
    const auto database = openLibrary(timeLimit);
    // An empty query string is how this handler and getLatest ask for items without searching.
    const ItemFilter itemFilter = filter(arguments);
    const int rows = int(limit(arguments, 20));
    const QList<SearchHit> hits = database->hits(itemFilter, QString(), rows);

    json items = json::array();
    for (const SearchHit &hit : hits)
        items.push_back(describe(hit.item, QString(), false));
    const json result = {
        {"count", hits.size()},
        {"items", std::move(items)},
        {"hint", "This is a summary. To act on the newest items, call get_latest with a count: it returns "
                 "them in full with the images attached."},
    };
    return json::array({textItem(jsonText(result))});
}

json getLatest(const json &arguments, Limit timeLimit)
{
    const std::optional<int64_t> count = wholeNumber(member(arguments, "count"));
    // Unlike the limits of the other tools, count has no default: a missing or unusable value is
    // refused, as are 0 and negative numbers.
    if (!count || *count < 1)
        throw ToolError("Provide 'count': how many of the latest items to return, from 1 to " +
                        std::to_string(latestLimit) + ".");

    const auto database = openLibrary(timeLimit);
    const ItemFilter itemFilter = filter(arguments);
    // The minimum is taken in 64 bits before the cast, so a huge count cannot overflow int:
    // 5000000000 becomes 10.
    const QList<SearchHit> hits =
        database->hits(itemFilter, QString(), int(std::min<int64_t>(latestLimit, *count)));
    const auto n = hits.size();

    // Pictures wait in their own array because the JSON text comes first in the reply and states
    // how many are attached. With three items of which only the second has a picture, the content
    // is the text, the label "2 of 3" and that picture.
    json pictures = json::array();
    int attached = 0;
    json items = json::array();
    for (qsizetype i = 0; i < n; ++i) {
        const Item &item = hits.at(i).item;
        items.push_back(describe(item, QString(), true));
        if (std::optional<json> image = picture(item, latestPictureBudget)) {
            pictures.push_back(textItem("Image for item " + item.id.toStdString() + " (" + std::to_string(i + 1) +
                                        " of " + std::to_string(n) + ", newest first):"));
            pictures.push_back(std::move(*image));
            ++attached;
        }
    }

    std::string hint = "Items are newest first. A user_note says why the user saved an item or what they want "
                       "done with it.";
    // Tells the agent why it got fewer than it asked for. A count of 25 that yields 10 items hit
    // the cap; a count of 4 that yields 2 ran out of matching items.
    if (n < *count) {
        if (n == latestLimit)
            hint += " Only the " + std::to_string(latestLimit) +
                    " newest come back at once; use list_recent and get_item for older ones.";
        else
            hint += " The library holds only " + std::to_string(n) + (n == 1 ? " matching item." : " matching items.");
    }

    const json result = {
        {"count", n},
        {"attached_images", attached},
        {"items", std::move(items)},
        {"hint", hint},
    };
    json content = json::array({textItem(jsonText(result))});
    for (json &part : pictures)
        content.push_back(std::move(part));
    return content;
}

json getItem(const json &arguments, Limit timeLimit)
{
    const json *id = member(arguments, "id");
    if (!id || !id->is_string())
        throw ToolError("Provide the item 'id'.");

    const auto database = openLibrary(timeLimit);
    const std::optional<Item> item = database->item(stringArgument(*id));
    if (!item)
        throw ToolError("No item with id '" + id->get<std::string>() + "'.");

    json content = json::array({textItem(jsonText(describe(*item, QString(), true)))});
    // The check comes before picture(), so no image is prepared when the caller declined it. An
    // item without a picture also returns just its text.
    if (isOff(member(arguments, "include_image")))
        return content;
    if (std::optional<json> image = picture(*item, itemPictureBudget))
        content.push_back(std::move(*image));
    return content;
}

} // namespace

json textItem(const std::string &text)
{
    return {{"type", "text"}, {"text", text}};
}

// Built once, on the first call, and shared by reference afterwards. The names must match the
// strings compared in callTool, or a listed tool would end in UnknownTool.
const json &tools()
{
    static const json table = json::array({
        toolDefinition(
            "search_library", "Search Trovella library",
            "Full-text search over the user's Trovella library on this computer: screenshots and region snips, "
            "copied images, links and text. Matches titles, URLs, copied text, text recognised inside images, and "
            "the user's own notes about why they saved each item. Every word must match (prefix matching), so "
            "prefer 1-3 distinctive keywords and retry with different words if nothing comes back. Results "
            "include a stable id and a trovella:// link that opens the exact item.",
            {
                {"query", {{"type", "string"}, {"description", "Keywords to look for."}}},
                {"kind", kindSchema()},
                {"limit", limitSchema(50, "Default 10.")},
            },
            json::array({"query"})),
        toolDefinition(
            "get_item", "Get Trovella item",
            "Fetch one Trovella item by id: full text, the user's note, source app, capture time, and for images "
            "the picture itself plus its file path on disk. Cite the item to the user with its open_in_trovella "
            "link.",
            {
                {"id", {{"type", "string"}, {"description", "Item id from search_library or list_recent."}}},
                {"include_image",
                 {{"type", "boolean"}, {"description", "Attach the image for image items. Default true."}}},
            },
            json::array({"id"})),
        toolDefinition(
            "get_latest", "Get latest Trovella items",
            "Get the user's latest Trovella items in full, newest first: complete text, their notes, and for "
            "screenshots and other images the pictures themselves, all in one call. Use this whenever the user "
            "points at what they just captured: \"Trovella fix last 4\" means count 4, and so do requests like "
            "\"use my last two screenshots\", \"look at what I just saved\" or \"fix the bug I just snipped\" "
            "(count 1).",
            {
                {"count", limitSchema(latestLimit, "How many of the latest items to return, for example 4 for "
                                                   "\"last 4\".")},
                {"kind", kindSchema()},
            },
            json::array({"count"})),
        toolDefinition(
            "list_recent", "List recent Trovella items",
            "Browse recently saved Trovella items as a summary, newest first, without their images. For acting "
            "on the newest few, use get_latest instead.",
            {
                {"kind", kindSchema()},
                {"limit", limitSchema(50, "Default 20.")},
            },
            std::nullopt),
    });
    return table;
}

// The clock starts before the library is opened, so opening counts towards the elapsed time. A
// DBError after 3 seconds of a 10-second limit is passed on unchanged; one after 10 seconds
// becomes a ToolError that names the limit. ToolError from a handler is not a DBError and goes
// straight through.
json callTool(const std::string &name, const json &arguments, Limit timeLimit)
{
    const auto started = std::chrono::steady_clock::now();
    try {
        if (name == "search_library")
            return searchLibrary(arguments, timeLimit);
        if (name == "get_item")
            return getItem(arguments, timeLimit);
        if (name == "get_latest")
            return getLatest(arguments, timeLimit);
        if (name == "list_recent")
            return listRecent(arguments, timeLimit);
    } catch (const DBError &) {
        // Past the limit, the library's error is the interruption.
        if (std::chrono::steady_clock::now() - started >= timeLimit)
            throw ToolError("Trovella stopped this call after " +
                            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count()) +
                            " seconds without an answer. Try fewer or more distinctive keywords.");
        throw;
    }
    // Reached only when no name matched, since each branch above returns or throws.
    throw UnknownTool(name);
}

} // namespace AgentServer
