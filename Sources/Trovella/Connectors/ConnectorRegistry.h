#pragma once

#include "Connector.h"

#include <QList>
#include <QString>

#include <memory>

// The built-in connectors in display order.
namespace ConnectorRegistry {

// GitHub Stars, Raindrop.io, RSS or Atom Feed; built once, never changed.
const QList<std::shared_ptr<const Connector>> &all();

// The connector whose id is exactly `id`, or null.
std::shared_ptr<const Connector> connector(const QString &id);

} // namespace ConnectorRegistry
