/*
 * Lists Raindrop.io bookmarks and turns them into link entries. verify() reads the account behind
 * the token, and fetch() unwraps the record array from each reply before the base class's paging
 * loop maps it with item(). Both build the bearer header from the context they are given.
 */
#include "RaindropConnector.h"

#include "ConnectorDates.h"

namespace {

ConnectorInfo info()
{
    return {
        QStringLiteral("raindrop"),
        QStringLiteral("Raindrop.io"),
        TrovellaIcon::drop,
        QStringLiteral("Bookmarks from your Raindrop.io collections, saved as links."),
        {{QStringLiteral("token"), QStringLiteral("Test token"), QStringLiteral("Paste the token"), true}},
        ConnectorHelp{QStringLiteral("Open Raindrop.io integrations"),
                      QUrl(QStringLiteral("https://app.raindrop.io/settings/integrations")),
                      QStringLiteral("Create an app under \u201CFor Developers\u201D, open it, and choose "
                                     "\u201CCreate test token\u201D.")},
    };
}

} // namespace

RaindropConnector::RaindropConnector(QString api, std::shared_ptr<const ConnectorHTTP> http)
    : RESTConnector(info(), std::move(api), std::move(http))
{
}

QString RaindropConnector::defaultAPI()
{
    // The environment is read once, on the first call, and the result is kept for the life of the
    // process.
    static const QString api = apiBase("TROVELLA_RAINDROP_API", "https://api.raindrop.io");
    return api;
}

ConnectorHTTP::Headers RaindropConnector::headers(const ConnectorContext &context)
{
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + context.value(QStringLiteral("token"))}};
}

std::optional<QString> RaindropConnector::verify(const ConnectorContext &context) const
{
    if (context.value(QStringLiteral("token")).isEmpty())
        throw ConnectorError::withMessage(QStringLiteral("Paste a test token."));
    const auto reply = request(QStringLiteral("/rest/v1/user"), headers(context), context);
    // For a reply that is not an object the iterator is set to end(), so the next test covers both
    // a wrong reply and a missing member.
    const auto user = reply.is_object() ? reply.find("user") : reply.end();
    if (user == reply.end() || !user->is_object())
        return std::nullopt;
    if (const auto fullName = text(*user, "fullName"))
        return fullName;
    // The email is the label only when there is no full name; if both are missing the account
    // stays unnamed.
    return text(*user, "email");
}

QList<RemoteItem> RaindropConnector::fetch(const ConnectorContext &context) const
{
    const auto requestHeaders = headers(context);
    const auto page = [&](int index) {
        // Pages count from 0 here, so the index goes in unchanged. 50 records on each of 20 pages
        // make 1000 bookmarks at most. Newest first matters, because paging stops at the first
        // page whose entries are all seen.
        auto reply = request(QStringLiteral("/rest/v1/raindrops/0?perpage=%1&sort=-created&page=%2").arg(pageSize).arg(index),
                             requestHeaders, context);
        const auto items = reply.is_object() ? reply.find("items") : reply.end();
        if (items == reply.end() || !isArrayOfObjects(*items))
            throw ConnectorError::withMessage(QStringLiteral("Raindrop.io sent a reply Trovella could not read."));
        // The array is moved out of the local reply to avoid copying a page of records.
        // Parentheses are used because braces can make nlohmann::json wrap the value in another
        // array.
        return nlohmann::json(std::move(*items));
    };
    return readPages(pageSize, pageLimit, context.seen, page, &RaindropConnector::item);
}

std::optional<RemoteItem> RaindropConnector::item(const nlohmann::json &json)
{
    const auto link = webAddress(json, "link");
    if (!link)
        return std::nullopt;
    RemoteItem entry;
    const QString title = text(json, "title").value_or(QString()).trimmed();
    // A blank title stays unset, so the import derives one from the link.
    if (!title.isEmpty())
        entry.title = title;
    entry.key = number(json, "_id").value_or(*link);
    entry.date = ConnectorDates::parse(text(json, "created"));
    entry.content = {RemoteItem::Content::link, *link};
    return entry;
}
