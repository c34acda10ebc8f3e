#pragma once

#include <QString>

#include <optional>

// The named character references of HTML 4 (nbsp, eacute, mdash, …), which
// feeds use without declaring them. The five XML entities are not listed:
// the XML reader knows those itself.
namespace HTMLEntities {

// The character a name stands for (case-sensitive), or nothing.
std::optional<QString> character(QStringView name);

} // namespace HTMLEntities
