#pragma once

#include "RESTConnector.h"

// Raindrop.io bookmarks of all collections, newest first, read page by page
// until a page holds nothing new.
class RaindropConnector : public RESTConnector {
public:
    static constexpr int pageSize = 50;
    static constexpr int pageLimit = 20;

    // `api`: the REST API base without trailing slash; by default
    // TROVELLA_RAINDROP_API when present, else the public API.
    explicit RaindropConnector(QString api = defaultAPI(),
                               std::shared_ptr<const ConnectorHTTP> http = ConnectorHTTP::shared());

    static QString defaultAPI();

    std::optional<QString> verify(const ConnectorContext &context) const override;
    QList<RemoteItem> fetch(const ConnectorContext &context) const override;

    // One bookmark object as an entry; nothing without an http(s) link.
    static std::optional<RemoteItem> item(const nlohmann::json &json);

private:
    static ConnectorHTTP::Headers headers(const ConnectorContext &context);
};
