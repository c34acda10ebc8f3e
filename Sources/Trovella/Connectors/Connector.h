#pragma once

#include "TrovellaIcon.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>

// One input of a connector's connect form.
struct ConnectorField {
    QString key;
    QString label;
    QString placeholder;
    bool isSecret = false;

    bool operator==(const ConnectorField &) const = default;
};

// Where the user gets a sign-in for a connector.
struct ConnectorHelp {
    QString title;
    QUrl url;
    std::optional<QString> note;

    bool operator==(const ConnectorHelp &) const = default;
};

// One entry fetched from a source.
struct RemoteItem {
    struct Content {
        enum Kind { link, text };
        Kind kind = link;
        QString value; // the absolute address of a link, or the text

        bool operator==(const Content &) const = default;
    };

    QString key;
    Content content;
    std::optional<QString> title;
    std::optional<double> date; // seconds since 1970

    bool operator==(const RemoteItem &) const = default;
};

// The connectors' one error; what() and description() give the user-facing text.
class ConnectorError : public std::runtime_error {
public:
    enum Kind { message, signInRejected };

    static ConnectorError withMessage(const QString &text);
    static ConnectorError rejectedSignIn();

    Kind kind() const { return kind_; }
    QString description() const;

    static QString signInRejectedText();

private:
    ConnectorError(Kind kind, const QString &text);
    Kind kind_;
};

// Thrown instead of a result when the caller gave up on a request (the
// connection was removed or the app is quitting). Never shown to the user.
class ConnectorCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// Set to true by whoever wants running work to stop early.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// What a connector is given for one verify or fetch.
struct ConnectorContext {
    QMap<QString, QString> values;
    QSet<QString> seen;
    CancelFlag cancel; // may be null

    // `config` merged with `signIn`; a sign-in value wins over a config value.
    static ConnectorContext make(const QMap<QString, QString> &config, const QMap<QString, QString> &signIn,
                                 const QSet<QString> &seen = {});

    // values[key] without surrounding whitespace and line breaks; "" when absent.
    QString value(const QString &key) const;
    bool isCancelled() const { return cancel && cancel->load(); }
};

// One kind of outside source. verify and fetch block and run on worker threads;
// connectors keep no state between calls.
class Connector {
public:
    virtual ~Connector() = default;

    virtual QString id() const = 0;
    virtual QString name() const = 0;
    virtual TrovellaIcon icon() const = 0;
    virtual QString summary() const = 0;
    virtual QList<ConnectorField> fields() const = 0;
    virtual std::optional<ConnectorHelp> help() const = 0;

    // The account label of the sign-in, or nothing when the source names none.
    virtual std::optional<QString> verify(const ConnectorContext &context) const = 0;
    // The connection's name when the user leaves it blank.
    virtual QString defaultName(const std::optional<QString> &account) const;
    // Every entry the source offers now, in the source's order, seen ones included.
    virtual QList<RemoteItem> fetch(const ConnectorContext &context) const = 0;

    // verify, and the entries when checking the sign-in already read them
    // all, so the first sync after connecting need not read them again.
    struct Verified {
        std::optional<QString> account;
        std::optional<QList<RemoteItem>> entries;
    };
    virtual Verified verifyAndRead(const ConnectorContext &context) const;

    bool hasSecretFields() const;
};

// The display values a built-in connector holds unchanged.
struct ConnectorInfo {
    QString id;
    QString name;
    TrovellaIcon icon;
    QString summary;
    QList<ConnectorField> fields;
    std::optional<ConnectorHelp> help;
};

// Base of the built-in connectors: the six display members come from a ConnectorInfo.
class BuiltInConnector : public Connector {
public:
    explicit BuiltInConnector(ConnectorInfo info) : info_(std::move(info)) {}

    QString id() const override { return info_.id; }
    QString name() const override { return info_.name; }
    TrovellaIcon icon() const override { return info_.icon; }
    QString summary() const override { return info_.summary; }
    QList<ConnectorField> fields() const override { return info_.fields; }
    std::optional<ConnectorHelp> help() const override { return info_.help; }

private:
    ConnectorInfo info_;
};
