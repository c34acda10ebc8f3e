/*
 * Maps each agent client to its raw value, display name and tool name, and a raw value back to its
 * client.
 */
#include "AgentClient.h"

std::optional<AgentClient> AgentClient::fromRawValue(const QString &rawValue)
{
    for (AgentClient client : allCases()) {
        if (client.rawValue() == rawValue)
            return client;
    }
    // Reached for an empty or unknown text and for one in another case, such as "Codex".
    return std::nullopt;
}

// fromRawValue() and qHash() both rest on this text, so no two clients may share one.
QString AgentClient::rawValue() const
{
    switch (m_value) {
    case claudeCode: return QStringLiteral("claude-code");
    case codex: return QStringLiteral("codex");
    case cursor: return QStringLiteral("cursor");
    case claudeDesktop: return QStringLiteral("claude-desktop");
    }
    return {};
}

QString AgentClient::displayName() const
{
    switch (m_value) {
    case claudeCode: return QStringLiteral("Claude Code");
    case codex: return QStringLiteral("Codex");
    case cursor: return QStringLiteral("Cursor");
    case claudeDesktop: return QStringLiteral("Claude Desktop");
    }
    return {};
}

QString AgentClient::toolName() const
{
    switch (m_value) {
    case claudeCode: return QStringLiteral("claude");
    case codex: return QStringLiteral("codex");
    case cursor:
    case claudeDesktop: return {};
    }
    return {};
}
