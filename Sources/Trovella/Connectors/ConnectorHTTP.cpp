/*
 * Each GET blocks its caller on a local event loop, once per redirect hop, and ends as a reply or
 * a thrown error. get checks the address and headers, then passes one hop at a time to sendOne,
 * which only records what happened; get alone decides whether that means success, failure or
 * another hop. Messages name the address first asked for, not the hop that failed. The JSON call
 * is a layer over get, and calls share no changing state, since each builds its own network
 * manager.
 */
#include "ConnectorHTTP.h"

#include "WebAddress.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace {

QString reachFailure(const QUrl &url, const QString &reason)
{
    return QStringLiteral("Could not reach %1: %2").arg(ConnectorHTTP::hostOr(url, QStringLiteral("the service")), reason);
}

QString serviceHost(const QUrl &url)
{
    return ConnectorHTTP::hostOr(url, QStringLiteral("The service"));
}

// Two addresses compare equal when scheme, host and port match. The port is filled in when absent,
// so an https address with no port equals the same one with 443 written out.
QString origin(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return QStringLiteral("%1://%2:%3").arg(scheme, url.host().toLower()).arg(url.port(scheme == u"https" ? 443 : 80));
}

// A carriage return or line feed inside a header would end it and begin another; both fall below
// 0x20.
bool hasControlCharacter(const QString &value)
{
    return std::any_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Some of Qt's texts end in a reason that can be empty ("Decompression
// failed: "): without one, the colon goes too.
QString withoutEmptyReason(const QString &text)
{
    QString cut = text.trimmed();
    // Trimming inside the loop also removes a run such as "failed: :", which becomes "failed:" and
    // then "failed".
    while (cut.endsWith(u':'))
        cut = cut.chopped(1).trimmed();
    return cut;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

ConnectorError statusFailure(int status, const QUrl &url, const QByteArray &rateLimitRemaining)
{
    const QString host = serviceHost(url);
    const QString rateLimited = host + QStringLiteral(" is rate limiting Trovella. It will try again later.");
    switch (status) {
    case 401:
        return ConnectorError::rejectedSignIn();
    case 403:
        // A 403 has two readings: with a remaining quota of exactly "0" it is a rate limit,
        // otherwise, header absent included, a rejected sign-in.
        if (rateLimitRemaining == "0")
            return ConnectorError::withMessage(rateLimited);
        return ConnectorError::rejectedSignIn();
    case 404:
        return ConnectorError::withMessage(QStringLiteral("Nothing was found at %1.").arg(url.toDisplayString()));
    case 429:
        return ConnectorError::withMessage(rateLimited);
    // Redirect statuses that came without a Location also land here, so a bare 302 reads as an
    // error (302).
    default:
        return ConnectorError::withMessage(QStringLiteral("%1 answered with an error (%2).").arg(host).arg(status));
    }
}

// What one request (one hop of a redirect chain) came back with.
struct Hop {
    int status = 0; // 0: no HTTP reply
    QByteArray location;
    QByteArray rateLimitRemaining;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    bool tooLarge = false;
    bool timedOut = false;
    bool cancelled = false;
};

// Sends one request and waits for its end without throwing. When a stop flag is set, the other
// fields hold no usable result, so the caller must look at the flags before the status.
Hop sendOne(QNetworkAccessManager &manager, const QNetworkRequest &request, qint64 maxBytes,
            std::chrono::milliseconds remaining, const CancelFlag &cancel)
{
    Hop hop;
    bool stopped = false;
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    const auto stop = [&](bool &reason) {
        reason = true;
        // Set before abort, which emits finished and can re-enter the handlers below; they test
        // it, so only the first reason is recorded.
        stopped = true;
        reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Refuses a body by its announced length before reading it. The length can be absent or
        // wrong, so the bytes received are counted as well.
        if (!stopped && length.isValid() && length.toLongLong() > maxBytes)
            stop(hop.tooLarge);
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (stopped)
            return;
        hop.body += reply->readAll();
        if (hop.body.size() > maxBytes)
            stop(hop.tooLarge);
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        if (!stopped)
            stop(hop.timedOut);
    });
    // Earlier hops may have used up the time: 90000 ms allowed and 90010 elapsed leaves -10, which
    // is raised to 1 so that the timer still fires.
    deadline.start(std::max(remaining, std::chrono::milliseconds(1)));
    // Polled, since the flag is set from another thread.
    QTimer cancelPoll;
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (!stopped && cancel && cancel->load())
            stop(hop.cancelled);
    });
    if (cancel)
        cancelPoll.start(50);
    // A reply that finished before the handlers were connected will not emit finished again, and
    // the loop would wait for the deadline.
    if (!reply->isFinished())
        loop.exec();
    if (stopped)
        return hop;

    // Picks up bytes that no readyRead delivered, hence the second size check. A failed reply may
    // already be closed and can't be read.
    if (reply->isOpen())
        hop.body += reply->readAll();
    if (hop.body.size() > maxBytes) {
        hop.tooLarge = true;
        return hop;
    }
    hop.error = reply->error();
    hop.errorString = withoutEmptyReason(reply->errorString());
    // The transfer time-out set on the request ends it as "cancelled".
    if (hop.error == QNetworkReply::OperationCanceledError)
        hop.timedOut = true;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP answer, as when the connection is refused, the attribute is invalid and the
    // status stays 0.
    if (status.isValid())
        hop.status = status.toInt();
    hop.location = reply->rawHeader("Location");
    hop.rateLimitRemaining = reply->rawHeader("x-ratelimit-remaining");
    return hop;
}

} // namespace

ConnectorHTTP::ConnectorHTTP() : ConnectorHTTP(Options()) {}

ConnectorHTTP::ConnectorHTTP(Options options) : options_(options) {}

std::shared_ptr<const ConnectorHTTP> ConnectorHTTP::shared()
{
    // A function-local static is built once even when several threads make the first call
    // together.
    static const auto client = std::make_shared<const ConnectorHTTP>();
    return client;
}

QString ConnectorHTTP::hostOr(const QUrl &url, const QString &fallback)
{
    const QString host = url.host();
    return host.isEmpty() ? fallback : host;
}

QUrl ConnectorHTTP::apiURL(const QString &base, const QString &path)
{
    // Joined as plain text with no slash added, so one of the two parts must bring it. The checks
    // below run on the joined address.
    const QUrl url(base + path);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    // A host name other than localhost doesn't parse as an IP address and so doesn't count as
    // loopback.
    const bool loopback = host == u"localhost" || QHostAddress(host).isLoopback();
    if (host.isEmpty() || !(scheme == u"https" || (scheme == u"http" && loopback)))
        throw ConnectorError::withMessage(
            QStringLiteral("Trovella sends sign-ins only over https; \"%1\" is not an https address.").arg(base));
    return url;
}

ConnectorHTTP::Reply ConnectorHTTP::get(const QUrl &url, const Headers &headers, qint64 maxBytes,
                                        const CancelFlag &cancel) const
{
    if (!isWebAddress(url))
        throw ConnectorError::withMessage(reachFailure(url, QStringLiteral("only http and https addresses can be fetched.")));
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (hasControlCharacter(it.key()) || hasControlCharacter(it.value()))
            throw ConnectorError::withMessage(
                QStringLiteral("Trovella did not send the request to %1: a header holds a line break or another control character.")
                    .arg(hostOr(url, QStringLiteral("the service"))));
    }

    QNetworkAccessManager manager;
    // If Qt followed redirects itself, they would bypass the address, count and origin checks at
    // the end of the loop.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QElapsedTimer clock;
    // Started once for the whole chain: after a first hop of 30 s, a 90 s total leaves 60 s for
    // the next.
    clock.start();
    QUrl current = url;
    const QString firstOrigin = origin(url);
    const bool signedIn = std::any_of(headers.keyBegin(), headers.keyEnd(), [](const QString &name) {
        return name.compare(u"Authorization", Qt::CaseInsensitive) == 0;
    });

    for (int redirects = 0;; ++redirects) {
        QNetworkRequest request(current);
        // Limits time without progress and restarts as data moves, unlike the deadline in sendOne.
        request.setTransferTimeout(int(options_.stallTimeout.count()));
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setRawHeader("User-Agent", "Trovella");
        // Set after the defaults, so a caller's own User-Agent replaces the one above.
        for (auto it = headers.begin(); it != headers.end(); ++it)
            request.setRawHeader(it.key().toLatin1(), it.value().toUtf8());

        const auto remaining = options_.totalTimeout - std::chrono::milliseconds(clock.elapsed());
        const Hop hop = sendOne(manager, request, maxBytes, remaining, cancel);
        // The stop flags come before the status, since a stopped hop also has status 0 and would
        // read as a failed connection.
        if (hop.cancelled)
            throw ConnectorCancelled();
        if (hop.tooLarge)
            throw ConnectorError::withMessage(serviceHost(url) + QStringLiteral(" sent a reply that is too large."));
        if (hop.timedOut)
            throw ConnectorError::withMessage(reachFailure(url, QStringLiteral("The request timed out.")));
        if (hop.status == 0)
            throw ConnectorError::withMessage(reachFailure(url, hop.errorString));
        if (hop.status >= 200 && hop.status <= 299) {
            // The status arrives before the body, so a transfer that breaks midway has a 2xx
            // status and a partial body.
            if (hop.error != QNetworkReply::NoError)
                throw ConnectorError::withMessage(reachFailure(url, hop.errorString));
            return {hop.body, current};
        }
        if (!isRedirect(hop.status) || hop.location.isEmpty())
            throw statusFailure(hop.status, url, hop.rateLimitRemaining);

        // A relative Location is resolved against the current hop, not the first address: "/new"
        // keeps the current scheme and host.
        const QUrl next = current.resolved(QUrl::fromEncoded(hop.location));
        if (!isWebAddress(next))
            throw ConnectorError::withMessage(reachFailure(url, QStringLiteral("it redirected to an address that is not http or https.")));
        // The counter holds the redirects already followed: with a limit of 10 the eleventh fails,
        // and 0 allows none.
        if (redirects >= options_.maxRedirects)
            throw ConnectorError::withMessage(reachFailure(url, QStringLiteral("too many redirects.")));
        // A sign-in is checked against the service it was made for: another
        // origin's answer proves nothing, and the token never goes there.
        if (signedIn && origin(next) != firstOrigin)
            throw ConnectorError::withMessage(reachFailure(url, QStringLiteral("it redirected to another address.")));
        current = next;
    }
}

nlohmann::json ConnectorHTTP::json(const QUrl &url, const Headers &headers, const CancelFlag &cancel) const
{
    const QByteArray body = get(url, headers, jsonLimit, cancel).body;
    // The last argument turns parse exceptions off; bad input gives a discarded value instead.
    // Valid JSON that is a bare number, string or null is refused too.
    auto value = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (value.is_discarded() || !(value.is_object() || value.is_array()))
        throw ConnectorError::withMessage(serviceHost(url) + QStringLiteral(" sent a reply Trovella could not read."));
    return value;
}
