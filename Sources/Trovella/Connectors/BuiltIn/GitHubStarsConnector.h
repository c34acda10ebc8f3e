#pragma once

#include "RESTConnector.h"

// Repositories the signed-in GitHub user has starred, newest star first, read
// page by page until a page holds nothing new.
class GitHubStarsConnector : public RESTConnector {
public:
    static constexpr int pageSize = 100;
    static constexpr int pageLimit = 10;

    // `api`: the REST API base without trailing slash; by default
    // TROVELLA_GITHUB_API when present, else the public API.
    explicit GitHubStarsConnector(QString api = defaultAPI(),
                                  std::shared_ptr<const ConnectorHTTP> http = ConnectorHTTP::shared());

    static QString defaultAPI();

    std::optional<QString> verify(const ConnectorContext &context) const override;
    QList<RemoteItem> fetch(const ConnectorContext &context) const override;

    // One star record (or bare repository record) as an entry; nothing without
    // an http(s) address and a full name.
    static std::optional<RemoteItem> item(const nlohmann::json &json);

private:
    static ConnectorHTTP::Headers headers(const ConnectorContext &context, const QString &accept);
};
