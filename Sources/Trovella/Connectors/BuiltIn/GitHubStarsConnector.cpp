/*
 * Lists a user's starred repositories through GitHub's REST API and turns them into link entries.
 * verify() asks for the user behind the token, while fetch() hands a page loader and the item()
 * mapper to the base class's paging loop. Both send the headers built from the context on each
 * call, so the token is not stored in the object.
 */
#include "GitHubStarsConnector.h"

#include "ConnectorDates.h"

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

} // namespace

GitHubStarsConnector::GitHubStarsConnector(QString api, std::shared_ptr<const ConnectorHTTP> http)
    : RESTConnector(info(), std::move(api), std::move(http))
{
}

QString GitHubStarsConnector::defaultAPI()
{
    // The static is filled on the first call, so a change to the environment variable after that
    // has no effect in the running process.
    static const QString api = apiBase("TROVELLA_GITHUB_API", "https://api.github.com");
    return api;
}

ConnectorHTTP::Headers GitHubStarsConnector::headers(const ConnectorContext &context, const QString &accept)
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
    const auto reply =
        request(QStringLiteral("/user"), headers(context, QStringLiteral("application/vnd.github+json")), context);
    // A reply without a login still counts as verified; the connection then simply has no account
    // label.
    if (const auto login = text(reply, "login"))
        return QStringLiteral("@") + *login;
    return std::nullopt;
}

QList<RemoteItem> GitHubStarsConnector::fetch(const ConnectorContext &context) const
{
    const auto starHeaders = headers(context, QStringLiteral("application/vnd.github.star+json"));
    // readPages() counts from 0 and GitHub from 1, so index 0 asks for page=1. With 100 records a
    // page and 10 pages, one fetch reads at most 1000 stars.
    const auto page = [&](int index) {
        auto reply = request(QStringLiteral("/user/starred?per_page=%1&page=%2").arg(pageSize).arg(index + 1),
                             starHeaders, context);
        // Without this check the paging loop would walk over the values of a JSON object as if
        // they were records, and report an empty list instead of an error.
        if (!isArrayOfObjects(reply))
            throw ConnectorError::withMessage(QStringLiteral("GitHub sent a reply Trovella could not read."));
        return reply;
    };
    return readPages(pageSize, pageLimit, context.seen, page, &GitHubStarsConnector::item);
}

std::optional<RemoteItem> GitHubStarsConnector::item(const nlohmann::json &json)
{
    const auto repoIt = json.find("repo");
    // The star media type wraps the repository in "repo" beside "starred_at". A record without
    // that object is taken as the repository itself.
    const nlohmann::json &repo = (repoIt != json.end() && repoIt->is_object()) ? *repoIt : json;
    const auto address = webAddress(repo, "html_url");
    const auto fullName = text(repo, "full_name");
    if (!address || !fullName)
        return std::nullopt;
    const QString description = text(repo, "description").value_or(QString()).trimmed();

    RemoteItem entry;
    // The numeric id is preferred because it survives a rename, which changes the address; id 42
    // gives the key "42".
    entry.key = number(repo, "id").value_or(*address);
    entry.title = description.isEmpty() ? *fullName : *fullName + QStringLiteral(": ") + description;
    // The star date is read from the outer record, not from the repository inside it.
    entry.date = ConnectorDates::parse(text(json, "starred_at"));
    entry.content = {RemoteItem::Content::link, *address};
    return entry;
}
