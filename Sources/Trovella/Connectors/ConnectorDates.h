#pragma once

#include <QString>

#include <optional>

// The dates of feeds and of the two REST services: ISO 8601 internet date-times
// (with or without fractional seconds) and the RFC 822 forms
//   "Wed, 01 May 2024 10:20:30 +0000", "01 May 2024 10:20:30 +0000",
//   "Wed, 01 May 2024 10:20:30 GMT",   "Wed, 01 May 2024 10:20 +0000".
// Anything else, including a bare date, gives nothing.
namespace ConnectorDates {

// Seconds since 1970; the text is trimmed first.
std::optional<double> parse(const std::optional<QString> &text);

} // namespace ConnectorDates
