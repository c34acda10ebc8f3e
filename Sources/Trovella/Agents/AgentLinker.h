#pragma once

#include "AgentClient.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>

// Knows where the agent clients live and how each records a registration of
// the agent server, and adds or removes that registration. A linker is a
// value: it never changes once built and copies are independent. Every call
// looks at the file system afresh and may block (on files, or for up to the
// tool time limit on a client's command-line tool), so call it off the UI
// thread.
class AgentLinker {
public:
    using Environment = QMap<QString, QString>;

    static constexpr std::chrono::milliseconds shellTimeLimit{5000};
    static constexpr std::chrono::milliseconds defaultToolTimeLimit{30000};

    AgentLinker(QString home, Environment environment, QStringList searchPath, QString launcher,
                std::chrono::milliseconds toolTimeLimit = defaultToolTimeLimit);

    // The linker of this process. Runs the login shell, which can take up to
    // the shell time limit.
    static AgentLinker live();

    // The folders searched for the clients' tools, in order, without repeats:
    // the login shell's PATH, the environment's PATH, then the usual install
    // folders. Only absolute folders count.
    static QStringList shellSearchPath(const QString &home, const Environment &environment,
                                       std::chrono::milliseconds shellLimit = shellTimeLimit);
    // The PATH entries the user's login shell reports; empty when the shell
    // cannot be started, prints no marker line or is ended by the time limit
    // before printing one.
    static QStringList shellPath(const Environment &environment,
                                 std::chrono::milliseconds limit = shellTimeLimit);

    QString home() const { return m_home; }
    Environment environment() const { return m_environment; }
    QStringList searchPath() const { return m_searchPath; }
    // The agent server link: the command every registration names.
    QString launcher() const { return m_launcher; }

    // The client's configuration file (which need not exist).
    QString settingsFile(AgentClient client) const;
    // The client's command-line tool on the search path, as found.
    std::optional<QString> toolURL(AgentClient client) const;
    bool isInstalled(AgentClient client) const;
    // The command registered under the server name "trovella", read back
    // from the client's configuration file.
    std::optional<QString> registeredCommand(AgentClient client) const;
    // The "command" of the [mcp_servers.trovella] table of a Codex file.
    static std::optional<QString> codexCommand(const QString &text);
    // A TOML basic or literal string value, decoded.
    static std::optional<QString> tomlString(const QString &value);
    // The terminal command that registers the server by hand, for the
    // clients that have a command-line tool.
    std::optional<QString> setupCommand(AgentClient client) const;

    // Both throw AgentError, or AgentFileError for a configuration file that
    // cannot be read or written.
    void connect(AgentClient client) const;
    void disconnect(AgentClient client) const;

    // Sorted keys, two-space indentation on top of `indent`, no trailing
    // newline; the format of the configuration files we write.
    static QString json(const nlohmann::json &value, const QString &indent = QString());

private:
    QString variable(const QString &name) const;
    QString requireTool(AgentClient client) const;
    QString run(const QString &tool, const QStringList &arguments) const;
    void editServers(const QString &file, const std::function<void(nlohmann::json &)> &edit) const;

    QString m_home;
    Environment m_environment;
    QStringList m_searchPath;
    QString m_launcher;
    std::chrono::milliseconds m_toolTimeLimit;
};
