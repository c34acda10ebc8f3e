/*
 * Implements what connectors share: errors that carry user-facing text, the merged form values
 * handed to a call, and defaults a connector may override.
 */
#include "Connector.h"

#include <algorithm>

// The text is stored as UTF-8, which description() decodes again, so non-ASCII characters survive
// the trip through what().
ConnectorError::ConnectorError(Kind kind, const QString &text)
    : std::runtime_error(text.toStdString()), kind_(kind)
{
}

ConnectorError ConnectorError::withMessage(const QString &text)
{
    return ConnectorError(message, text);
}

ConnectorError ConnectorError::rejectedSignIn()
{
    return ConnectorError(signInRejected, signInRejectedText());
}

QString ConnectorError::description() const
{
    return QString::fromUtf8(what());
}

QString ConnectorError::signInRejectedText()
{
    return QStringLiteral("Sign-in was rejected. Check the token and connect again.");
}

ConnectorContext ConnectorContext::make(const QMap<QString, QString> &config, const QMap<QString, QString> &signIn,
                                        const QSet<QString> &seen)
{
    ConnectorContext context;
    context.values = config;
    context.values.insert(signIn);
    context.seen = seen;
    return context;
}

QString ConnectorContext::value(const QString &key) const
{
    return values.value(key).trimmed();
}

// Leaving entries unset makes the first sync call fetch; an empty list would count as already read
// and import nothing.
Connector::Verified Connector::verifyAndRead(const ConnectorContext &context) const
{
    return {verify(context), std::nullopt};
}

QString Connector::defaultName(const std::optional<QString> &) const
{
    return name();
}

bool Connector::hasSecretFields() const
{
    const auto list = fields();
    return std::any_of(list.begin(), list.end(), [](const ConnectorField &field) { return field.isSecret; });
}
