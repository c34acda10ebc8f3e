#pragma once

#include "Connector.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace ConnectorPaging {

// Reads pages 0 … pageLimit-1 (`page` gets that index and returns the page's
// records, throwing on failure) and maps each record with `item`. Stops after a
// page shorter than `pageSize`, a page that gave no entry, or a page whose
// entries are all in `seen`. Returns every entry read, seen ones included.
QList<RemoteItem> read(int pageSize, int pageLimit, const QSet<QString> &seen,
                       const std::function<nlohmann::json(int index)> &page,
                       const std::function<std::optional<RemoteItem>(const nlohmann::json &record)> &item);

// The text of a JSON string member, or nothing when it is missing or not a string.
std::optional<QString> text(const nlohmann::json &object, const char *member);

// The address when it is an http or https address, else nothing.
std::optional<QString> webAddress(const std::optional<QString> &address);

} // namespace ConnectorPaging
