#pragma once

#include "Connector.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>

// The connectors' HTTP client: one blocking GET per call, made on the calling
// (worker) thread. User-Agent "Trovella", http and https only, no retries, no
// cookies or cache kept between calls. Redirects are followed by hand: a call
// that carries an Authorization header fails on a redirect to another origin.
class ConnectorHTTP {
public:
    using Headers = QMap<QString, QString>;

    struct Options {
        std::chrono::milliseconds stallTimeout{60000}; // without any progress
        std::chrono::milliseconds totalTimeout{90000}; // for the whole call, redirects included
        int maxRedirects = 10;
    };

    struct Reply {
        QByteArray body;
        QUrl url; // the address the body finally came from
    };

    // Largest JSON reply one call accepts.
    static constexpr qint64 jsonLimit = 8 * 1024 * 1024;

    ConnectorHTTP();
    explicit ConnectorHTTP(Options options);

    // The client the built-in connectors use unless they are given another.
    static std::shared_ptr<const ConnectorHTTP> shared();

    // The reply body of a 2xx answer. Failures are ConnectorError texts
    // (ConnectorCancelled once `cancel` is set); a body over `maxBytes` fails.
    Reply get(const QUrl &url, const Headers &headers, qint64 maxBytes, const CancelFlag &cancel = {}) const;
    // get, then the body parsed as a JSON object or array.
    nlohmann::json json(const QUrl &url, const Headers &headers, const CancelFlag &cancel = {}) const;

    // `base` followed directly by `path`. The base must be https, or plain http
    // on a loopback host, since sign-ins travel with every request.
    static QUrl apiURL(const QString &base, const QString &path);

    // The host of `url`, or `fallback` when it has none.
    static QString hostOr(const QUrl &url, const QString &fallback);


private:
    Options options_;
};
