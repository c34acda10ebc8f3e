/*
 * Answers format queries from the types of one selection, transferring bytes only when they are
 * asked for and remembering each outcome. The first failed transfer is final: types already
 * received are still answered, but the owner is not asked for others, so an unresponsive one costs
 * a single time-out.
 */
#include "DataControlPasteboard.h"

#include "OfferTypes.h"

#include <QMimeData>

DataControlPasteboard::DataControlPasteboard(QStringList offered, Receive receive, Current current,
                                             qint64 maxTextBytes, qint64 maxDataBytes)
    : offered_(std::move(offered)), receive_(std::move(receive)), current_(std::move(current)),
      maxTextBytes_(maxTextBytes), maxDataBytes_(maxDataBytes)
{
}

QStringList DataControlPasteboard::formats() const
{
    return OfferTypes::formats(offered_);
}

std::optional<QByteArray> DataControlPasteboard::fetch(const QString &mimeType, qint64 maxBytes) const
{
    if (const auto it = received_.constFind(mimeType); it != received_.constEnd())
        return *it;
    std::optional<QByteArray> bytes = failed_ ? std::nullopt : receive_(mimeType, maxBytes);
    if (!bytes)
        failed_ = true;
    // A failure is stored as well, so asking again for that type returns nothing at once.
    received_.insert(mimeType, bytes);
    return bytes;
}

std::optional<QByteArray> DataControlPasteboard::data(const QString &format) const
{
    const auto type = OfferTypes::sourceFor(format, offered_);
    // A format that is not offered leaves failed() unchanged, which keeps absence apart from a
    // broken transfer.
    if (!type)
        return std::nullopt;
    // The limit follows the requested format: text/html gets the text limit, image/png the data
    // limit.
    const bool isText = format.startsWith(QLatin1String("text/"));
    return fetch(*type, isText ? maxTextBytes_ : maxDataBytes_);
}

std::optional<QString> DataControlPasteboard::text() const
{
    const auto type = OfferTypes::textType(offered_);
    if (!type)
        return std::nullopt;
    const auto bytes = fetch(*type, maxTextBytes_);
    if (!bytes)
        return std::nullopt;
    return OfferTypes::decodeText(*bytes, *type);
}

void DataControlPasteboard::setMimeData(QMimeData *data)
{
    // Nothing is written to the clipboard, but the object passed in is owned here and has to be
    // freed.
    delete data;
}
