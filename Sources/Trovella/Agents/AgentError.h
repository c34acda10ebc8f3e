#pragma once

#include <QString>

#include <stdexcept>

// A failure of agent linking, carrying the text shown to the user.
class AgentError : public std::runtime_error {
public:
    enum class Kind { toolNotFound, toolFailed, unreadableSettings, noServer };

    // payload: the tool name
    static AgentError toolNotFound(const QString &tool);
    // payload: the tool's own text, possibly empty
    static AgentError toolFailed(const QString &text);
    // payload: the configuration file's path
    static AgentError unreadableSettings(const QString &path);
    static AgentError noServer();

    Kind kind() const { return m_kind; }
    QString payload() const { return m_payload; }
    QString errorDescription() const;

    friend bool operator==(const AgentError &a, const AgentError &b)
    {
        return a.m_kind == b.m_kind && a.m_payload == b.m_payload;
    }

private:
    AgentError(Kind kind, const QString &payload);
    static QString describe(Kind kind, const QString &payload);

    Kind m_kind;
    QString m_payload;
};

// A configuration file that could not be read or written; the text names the
// file and the system's reason.
class AgentFileError : public std::runtime_error {
public:
    explicit AgentFileError(const QString &text);
    QString text() const;
};
