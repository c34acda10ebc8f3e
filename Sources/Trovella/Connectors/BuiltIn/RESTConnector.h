#pragma once

#include "Connector.h"
#include "ConnectorHTTP.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

// Base of the connectors of REST services that list records page by page
// behind a bearer token.
class RESTConnector : public BuiltInConnector {
public:
    // `api`: the service's API base without trailing slash.
    RESTConnector(ConnectorInfo info, QString api, std::shared_ptr<const ConnectorHTTP> http);

protected:
    // The JSON reply of the API base followed by `path`.
    nlohmann::json request(const QString &path, const ConnectorHTTP::Headers &headers,
                           const ConnectorContext &context) const;

    // Reads pages 0 … pageLimit-1 (`page` gets that index, returns the page's
    // records and throws on failure) and maps each record with `item`. Stops
    // after a page shorter than `pageSize`, a page that gave no entry, or a page
    // whose entries are all in `seen`. Returns every entry read, seen ones included.
    static QList<RemoteItem> readPages(int pageSize, int pageLimit, const QSet<QString> &seen,
                                       const std::function<nlohmann::json(int index)> &page,
                                       const std::function<std::optional<RemoteItem>(const nlohmann::json &)> &item);

    // The value of the environment variable when it is present (even empty), else `fallback`.
    static QString apiBase(const char *variable, const char *fallback);
    // The text of a string member; nothing when it is missing or not a string.
    static std::optional<QString> text(const nlohmann::json &object, const char *member);
    // The text of a string member when it is an http or https address.
    static std::optional<QString> webAddress(const nlohmann::json &object, const char *member);
    // A numeric member as decimal text; nothing when it is missing or not a number.
    static std::optional<QString> number(const nlohmann::json &object, const char *member);
    // True when `value` is an array whose elements are all objects.
    static bool isArrayOfObjects(const nlohmann::json &value);

private:
    QString api_;
    std::shared_ptr<const ConnectorHTTP> http_;
};
