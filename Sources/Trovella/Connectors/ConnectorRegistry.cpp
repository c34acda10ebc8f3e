/*
 * Builds the connector list on first use and finds a connector by scanning it in order, comparing
 * ids case-sensitively.
 */
#include "ConnectorRegistry.h"

#include "FeedConnector.h"
#include "GitHubStarsConnector.h"
#include "RaindropConnector.h"

namespace ConnectorRegistry {

const QList<std::shared_ptr<const Connector>> &all()
{
    // A local static is initialised once even if several threads arrive together, so readers need
    // no lock.
    static const QList<std::shared_ptr<const Connector>> connectors{
        std::make_shared<const GitHubStarsConnector>(),
        std::make_shared<const RaindropConnector>(),
        std::make_shared<const FeedConnector>(),
    };
    return connectors;
}

std::shared_ptr<const Connector> connector(const QString &id)
{
    for (const auto &candidate : all()) {
        if (candidate->id() == id)
            return candidate;
    }
    return nullptr;
}

} // namespace ConnectorRegistry
