/*
 * Gives REST connectors their shared request, paging and JSON reading. A subclass supplies a
 * function that loads one page and one that maps a record, and readPages() drives both until a
 * stop rule applies. The member readers return nothing for a missing or wrongly typed value
 * instead of throwing, so a mapper can skip a bad record and keep the rest.
 */
#include "RESTConnector.h"

#include "WebAddress.h"

#include <QUrl>
#include <QtGlobal>

#include <algorithm>

RESTConnector::RESTConnector(ConnectorInfo info, QString api, std::shared_ptr<const ConnectorHTTP> http)
    : BuiltInConnector(std::move(info)), api_(std::move(api)), http_(std::move(http))
{
}

nlohmann::json RESTConnector::request(const QString &path, const ConnectorHTTP::Headers &headers,
                                      const ConnectorContext &context) const
{
    return http_->json(ConnectorHTTP::apiURL(api_, path), headers, context.cancel);
}

QList<RemoteItem> RESTConnector::readPages(int pageSize, int pageLimit, const QSet<QString> &seen,
                                           const std::function<nlohmann::json(int index)> &page,
                                           const std::function<std::optional<RemoteItem>(const nlohmann::json &)> &item)
{
    QList<RemoteItem> result;
    for (int index = 0; index < pageLimit; ++index) {
        const nlohmann::json records = page(index);
        QList<RemoteItem> entries;
        for (const auto &record : records) {
            // A record the mapper rejects is dropped here but still counts in records.size()
            // below.
            if (auto entry = item(record))
                entries.append(std::move(*entry));
        }
        result += entries;
        const bool allSeen = std::all_of(entries.begin(), entries.end(),
                                         [&](const RemoteItem &entry) { return seen.contains(entry.key); });
        // The length test uses raw records, not entries: with a page size of 100, 100 records of
        // which 3 were rejected give 97 entries, and reading goes on. One unseen entry is enough
        // to ask for the next page.
        if (qsizetype(records.size()) < pageSize || entries.isEmpty() || allSeen)
            break;
    }
    return result;
}

QString RESTConnector::apiBase(const char *variable, const char *fallback)
{
    return qEnvironmentVariableIsSet(variable) ? qEnvironmentVariable(variable) : QString::fromLatin1(fallback);
}

std::optional<QString> RESTConnector::text(const nlohmann::json &object, const char *member)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(member);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> RESTConnector::webAddress(const nlohmann::json &object, const char *member)
{
    const auto address = text(object, member);
    if (!address)
        return std::nullopt;
    const QUrl url(*address);
    if (!url.isValid() || !isWebAddress(url))
        return std::nullopt;
    // The text is returned as received, not as QUrl would write it, so keys and contents made from
    // it match the service's spelling.
    return address;
}

std::optional<QString> RESTConnector::number(const nlohmann::json &object, const char *member)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(member);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    // dump() writes an integer as plain digits without quotes, so 42 becomes "42".
    return QString::fromStdString(it->dump());
}

bool RESTConnector::isArrayOfObjects(const nlohmann::json &value)
{
    // An empty array passes, which lets an account without records end as an empty list and not as
    // an error.
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const auto &v) { return v.is_object(); });
}
