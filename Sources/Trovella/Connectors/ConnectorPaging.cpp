/*
 * Walks a paged listing and turns its JSON records into entries, with helpers that pick checked
 * fields out of a record. Fetching and mapping come from the caller's callbacks, so an exception
 * from either passes straight through the loop and the entries gathered so far are lost.
 */
#include "ConnectorPaging.h"

#include <QUrl>

#include <algorithm>

namespace ConnectorPaging {

QList<RemoteItem> read(int pageSize, int pageLimit, const QSet<QString> &seen,
                       const std::function<nlohmann::json(int index)> &page,
                       const std::function<std::optional<RemoteItem>(const nlohmann::json &record)> &item)
{
    QList<RemoteItem> result;
    for (int index = 0; index < pageLimit; ++index) {
        const nlohmann::json records = page(index);
        QList<RemoteItem> entries;
        for (const auto &record : records) {
            if (auto entry = item(record))
                entries.append(std::move(*entry));
        }
        result += entries;
        const bool allSeen = std::all_of(entries.begin(), entries.end(),
                                         [&](const RemoteItem &entry) { return seen.contains(entry.key); });
        // The raw record count is compared, so records that `item` turned down do not make a full
        // page look short: with a pageSize of 50, 50 records giving 48 entries read on.
        if (qsizetype(records.size()) < pageSize || entries.isEmpty() || allSeen)
            break;
    }
    return result;
}

std::optional<QString> text(const nlohmann::json &object, const char *member)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(member);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> webAddress(const std::optional<QString> &address)
{
    if (!address)
        return std::nullopt;
    const QUrl url(*address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return std::nullopt;
    // Handed back as it was given, not in QUrl's normalised form.
    return address;
}

} // namespace ConnectorPaging
