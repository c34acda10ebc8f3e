#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <compare>
#include <optional>

// A supported agent client. Its identity is its raw value.
class AgentClient {
public:
    enum Value { claudeCode, codex, cursor, claudeDesktop };

    constexpr AgentClient() = default;
    constexpr AgentClient(Value value) : m_value(value) {}

    // Every client, in the order of every per-client loop and of the rows
    // that show them.
    static constexpr std::array<AgentClient, 4> allCases()
    {
        return {AgentClient(claudeCode), AgentClient(codex), AgentClient(cursor),
                AgentClient(claudeDesktop)};
    }

    // Exactly the four raw values, compared case-sensitively.
    static std::optional<AgentClient> fromRawValue(const QString &rawValue);

    constexpr Value value() const { return m_value; }
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString displayName() const;
    // "claude" or "codex"; empty for the clients without a command-line tool.
    QString toolName() const;

    friend constexpr bool operator==(AgentClient a, AgentClient b) { return a.m_value == b.m_value; }
    friend constexpr auto operator<=>(AgentClient a, AgentClient b) { return a.m_value <=> b.m_value; }

private:
    Value m_value = claudeCode;
};

inline size_t qHash(AgentClient client, size_t seed = 0) noexcept
{
    return qHash(client.rawValue(), seed);
}
