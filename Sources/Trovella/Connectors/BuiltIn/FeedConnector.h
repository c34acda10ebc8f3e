#pragma once

#include "Connector.h"
#include "ConnectorHTTP.h"
#include "FeedParser.h"

#include <memory>

// The entries of one RSS or Atom feed. No sign-in.
class FeedConnector : public BuiltInConnector {
public:
    // Largest feed document one sync downloads.
    static constexpr qint64 sizeLimit = 16 * 1024 * 1024;

    explicit FeedConnector(std::shared_ptr<const ConnectorHTTP> http = ConnectorHTTP::shared());

    // The feed's title, or the host of its address when the title is empty.
    std::optional<QString> verify(const ConnectorContext &context) const override;
    // The account when there is one, else the connector's name.
    QString defaultName(const std::optional<QString> &account) const override;
    QList<RemoteItem> fetch(const ConnectorContext &context) const override;
    // One download gives the title and the entries.
    Verified verifyAndRead(const ConnectorContext &context) const override;

private:
    static std::optional<QString> account(const FeedParser &parser, const ConnectorContext &context);
    FeedParser load(const ConnectorContext &context) const;

    std::shared_ptr<const ConnectorHTTP> http_;
};
