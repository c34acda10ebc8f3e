/*
 * Downloads one RSS or Atom feed and reads its title and entries, keeping nothing between calls.
 * Verifying and fetching both go through load, which checks the typed address, downloads the
 * document and throws a user-facing ConnectorError unless the parser recognises a feed. The parser
 * it returns supplies both the account label and the entries, so verifyAndRead needs a single
 * download.
 */
#include "FeedConnector.h"

#include "WebAddress.h"
#include "WrittenHost.h"

namespace {

// The url field is not secret, so hasSecretFields() is false and ConnectorCenter leaves the
// keyring alone for a feed.
ConnectorInfo info()
{
    return {
        QStringLiteral("feed"),
        QStringLiteral("RSS or Atom Feed"),
        TrovellaIcon::rss,
        QStringLiteral("New entries from a feed, saved as links. No sign-in needed."),
        {{QStringLiteral("url"), QStringLiteral("Feed address"), QStringLiteral("https://example.com/feed.xml"), false}},
        std::nullopt,
    };
}

// The typed address when it is a full http or https address.
std::optional<QUrl> feedAddress(const ConnectorContext &context)
{
    const QUrl url(context.value(QStringLiteral("url")));
    if (!url.isValid() || !isWebAddress(url))
        return std::nullopt;
    return url;
}

} // namespace

FeedConnector::FeedConnector(std::shared_ptr<const ConnectorHTTP> http)
    : BuiltInConnector(info()), http_(std::move(http))
{
}

FeedParser FeedConnector::load(const ConnectorContext &context) const
{
    const auto address = feedAddress(context);
    if (!address)
        throw ConnectorError::withMessage(QStringLiteral("Enter the feed's full web address, starting with https://."));
    ConnectorHTTP::Reply reply;
    try {
        reply = http_->get(*address,
                           {{QStringLiteral("Accept"),
                             QStringLiteral("application/atom+xml, application/rss+xml, application/xml;q=0.9, */*;q=0.5")}},
                           sizeLimit, context.cancel);
    } catch (const ConnectorError &error) {
        // Only a rejected sign-in is reworded, since a feed has no token to check. Other
        // ConnectorErrors pass unchanged, and ConnectorCancelled is not a ConnectorError, so this
        // handler does not catch it.
        if (error.kind() != ConnectorError::signInRejected)
            throw;
        throw ConnectorError::withMessage(address->host()
                                          + QStringLiteral(" refused to share this feed. It may be private or block feed readers."));
    }
    FeedParser parser(reply.url);
    parser.parse(reply.body);
    if (!parser.isFeed())
        throw ConnectorError::withMessage(QStringLiteral("That address did not return an RSS or Atom feed."));
    return parser;
}

// Needs a parser that load returned for the same context: load throws when feedAddress is empty,
// so the dereference below has a value.
std::optional<QString> FeedConnector::account(const FeedParser &parser, const ConnectorContext &context)
{
    if (!parser.title().isEmpty())
        return parser.title();
    return writtenHost(context.value(QStringLiteral("url")), feedAddress(context)->host());
}

std::optional<QString> FeedConnector::verify(const ConnectorContext &context) const
{
    return account(load(context), context);
}

Connector::Verified FeedConnector::verifyAndRead(const ConnectorContext &context) const
{
    const FeedParser parser = load(context);
    return {account(parser, context), parser.entries()};
}

QString FeedConnector::defaultName(const std::optional<QString> &account) const
{
    return account && !account->isEmpty() ? *account : name();
}

QList<RemoteItem> FeedConnector::fetch(const ConnectorContext &context) const
{
    return load(context).entries();
}
