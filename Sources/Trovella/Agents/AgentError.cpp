/*
 * Builds the exceptions that agent linking throws and the sentences a user reads for them. The
 * AgentError factories pass a kind and a payload to the private constructor, which sends both
 * through describe(), so what() and errorDescription() carry the same text.
 */
#include "AgentError.h"

// The base class is built before the members, so describe() is static and works from the
// parameters.
AgentError::AgentError(Kind kind, const QString &payload)
    : std::runtime_error(describe(kind, payload).toStdString()), m_kind(kind), m_payload(payload)
{
}

AgentError AgentError::toolNotFound(const QString &tool)
{
    return AgentError(Kind::toolNotFound, tool);
}

AgentError AgentError::toolFailed(const QString &text)
{
    return AgentError(Kind::toolFailed, text);
}

AgentError AgentError::unreadableSettings(const QString &path)
{
    return AgentError(Kind::unreadableSettings, path);
}

AgentError AgentError::noServer()
{
    return AgentError(Kind::noServer, QString());
}

QString AgentError::errorDescription() const
{
    return describe(m_kind, m_payload);
}

QString AgentError::describe(Kind kind, const QString &payload)
{
    switch (kind) {
    case Kind::toolNotFound:
        return QStringLiteral("Trovella could not find the ") + payload
            + QStringLiteral(" command. Copy the setup command and run it in your terminal.");
    case Kind::toolFailed:
        // A tool that failed without any output leaves an empty payload, so a general sentence
        // stands in.
        return payload.isEmpty() ? QStringLiteral("The agent did not accept the change.") : payload;
    case Kind::unreadableSettings:
        return QStringLiteral("Trovella left ") + payload
            + QStringLiteral(" alone because it could not read it as JSON.");
    case Kind::noServer:
        return QStringLiteral("This copy of Trovella has no server to connect. "
                              "Reinstall Trovella and reopen it.");
    }
    return {};
}

AgentFileError::AgentFileError(const QString &text) : std::runtime_error(text.toStdString()) {}

QString AgentFileError::text() const
{
    return QString::fromStdString(what());
}
