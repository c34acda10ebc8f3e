#include "GitHubStarsConnector.h"

#include "ConnectorDates.h"
#include "ConnectorPaging.h"

#include <QtGlobal>

namespace {

ConnectorInfo info()
{
    return {
        QStringLiteral("github-stars"),
        QStringLiteral("GitHub Stars"),
        TrovellaIcon::githubLogo,
        QStringLiteral("Repositories you star on GitHub, saved as links."),
        {{QStringLiteral("token"), QStringLiteral("Access token"), QStringLiteral("github_pat_…"), true}},
        ConnectorHelp{QStringLiteral("Create a token on GitHub"),
                      QUrl(QStringLiteral("https://github.com/settings/personal-access-tokens/new")),
                      QStringLiteral("A fine-grained token with read-only access to Starring is enough.")},
    };
}

ConnectorError unreadable()
{
    return ConnectorError::withMessage(QStringLiteral("GitHub sent a reply Trovella could not read."));
}

} // namespace

GitHubStarsConnector::GitHubStarsConnector(QString api, std::shared_ptr<const ConnectorHTTP> http)
    : BuiltInConnector(info()), api_(std::move(api)), http_(std::move(http))
{
}

QString GitHubStarsConnector::defaultAPI()
{
    static const QString api = qEnvironmentVariableIsSet("TROVELLA_GITHUB_API")
                                   ? qEnvironmentVariable("TROVELLA_GITHUB_API")
                                   : QStringLiteral("https://api.github.com");
    return api;
}

ConnectorHTTP::Headers GitHubStarsConnector::headers(const ConnectorContext &context, const QString &accept) const
{
    return {
        {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + context.value(QStringLiteral("token"))},
        {QStringLiteral("Accept"), accept},
        {QStringLiteral("X-GitHub-Api-Version"), QStringLiteral("2022-11-28")},
    };
}

std::optional<QString> GitHubStarsConnector::verify(const ConnectorContext &context) const
{
    if (context.value(QStringLiteral("token")).isEmpty())
        throw ConnectorError::withMessage(QStringLiteral("Paste an access token."));
    const auto reply = http_->json(ConnectorHTTP::apiURL(api_, QStringLiteral("/user")),
                                   headers(context, QStringLiteral("application/vnd.github+json")), context.cancel);
    if (const auto login = ConnectorPaging::text(reply, "login"))
        return QStringLiteral("@") + *login;
    return std::nullopt;
}

QList<RemoteItem> GitHubStarsConnector::fetch(const ConnectorContext &context) const
{
    const auto starHeaders = headers(context, QStringLiteral("application/vnd.github.star+json"));
    const auto page = [&](int index) {
        const QString path = QStringLiteral("/user/starred?per_page=%1&page=%2").arg(pageSize).arg(index + 1);
        auto reply = http_->json(ConnectorHTTP::apiURL(api_, path), starHeaders, context.cancel);
        if (!reply.is_array() || !std::all_of(reply.begin(), reply.end(), [](const auto &v) { return v.is_object(); }))
            throw unreadable();
        return reply;
    };
    return ConnectorPaging::read(pageSize, pageLimit, context.seen, page, &GitHubStarsConnector::item);
}

std::optional<RemoteItem> GitHubStarsConnector::item(const nlohmann::json &json)
{
    const auto repoIt = json.find("repo");
    const nlohmann::json &repo = (repoIt != json.end() && repoIt->is_object()) ? *repoIt : json;
    const auto address = ConnectorPaging::webAddress(ConnectorPaging::text(repo, "html_url"));
    const auto fullName = ConnectorPaging::text(repo, "full_name");
    if (!address || !fullName)
        return std::nullopt;
    const QString description = ConnectorPaging::text(repo, "description").value_or(QString()).trimmed();

    RemoteItem entry;
    const auto id = repo.find("id");
    entry.key = (id != repo.end() && id->is_number()) ? QString::fromStdString(id->dump()) : *address;
    entry.title = description.isEmpty() ? *fullName : *fullName + QStringLiteral(": ") + description;
    entry.date = ConnectorDates::parse(ConnectorPaging::text(json, "starred_at"));
    entry.content = {RemoteItem::Content::link, *address};
    return entry;
}
