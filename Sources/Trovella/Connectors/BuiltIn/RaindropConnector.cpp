#include "RaindropConnector.h"

#include "ConnectorDates.h"
#include "ConnectorPaging.h"

#include <QtGlobal>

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
    : BuiltInConnector(info()), api_(std::move(api)), http_(std::move(http))
{
}

QString RaindropConnector::defaultAPI()
{
    static const QString api = qEnvironmentVariableIsSet("TROVELLA_RAINDROP_API")
                                   ? qEnvironmentVariable("TROVELLA_RAINDROP_API")
                                   : QStringLiteral("https://api.raindrop.io");
    return api;
}

ConnectorHTTP::Headers RaindropConnector::headers(const ConnectorContext &context) const
{
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + context.value(QStringLiteral("token"))}};
}

std::optional<QString> RaindropConnector::verify(const ConnectorContext &context) const
{
    if (context.value(QStringLiteral("token")).isEmpty())
        throw ConnectorError::withMessage(QStringLiteral("Paste a test token."));
    const auto reply = http_->json(ConnectorHTTP::apiURL(api_, QStringLiteral("/rest/v1/user")), headers(context),
                                   context.cancel);
    const auto user = reply.is_object() ? reply.find("user") : reply.end();
    if (user == reply.end() || !user->is_object())
        return std::nullopt;
    if (const auto fullName = ConnectorPaging::text(*user, "fullName"))
        return fullName;
    return ConnectorPaging::text(*user, "email");
}

QList<RemoteItem> RaindropConnector::fetch(const ConnectorContext &context) const
{
    const auto requestHeaders = headers(context);
    const auto page = [&](int index) {
        const QString path = QStringLiteral("/rest/v1/raindrops/0?perpage=%1&sort=-created&page=%2").arg(pageSize).arg(index);
        auto reply = http_->json(ConnectorHTTP::apiURL(api_, path), requestHeaders, context.cancel);
        const auto items = reply.is_object() ? reply.find("items") : reply.end();
        if (items == reply.end() || !items->is_array()
            || !std::all_of(items->begin(), items->end(), [](const auto &v) { return v.is_object(); }))
            throw ConnectorError::withMessage(QStringLiteral("Raindrop.io sent a reply Trovella could not read."));
        return nlohmann::json(std::move(*items));
    };
    return ConnectorPaging::read(pageSize, pageLimit, context.seen, page, &RaindropConnector::item);
}

std::optional<RemoteItem> RaindropConnector::item(const nlohmann::json &json)
{
    const auto link = ConnectorPaging::webAddress(ConnectorPaging::text(json, "link"));
    if (!link)
        return std::nullopt;
    RemoteItem entry;
    const QString title = ConnectorPaging::text(json, "title").value_or(QString()).trimmed();
    if (!title.isEmpty())
        entry.title = title;
    const auto id = json.find("_id");
    entry.key = (id != json.end() && id->is_number()) ? QString::fromStdString(id->dump()) : *link;
    entry.date = ConnectorDates::parse(ConnectorPaging::text(json, "created"));
    entry.content = {RemoteItem::Content::link, *link};
    return entry;
}
