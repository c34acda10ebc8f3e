#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Small file fixtures shared by the agent tests.
namespace AgentFixtures {

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

// A /bin/sh script made executable.
inline bool writeScript(const QString &path, const QByteArray &body)
{
    if (!writeFile(path, "#!/bin/sh\n" + body))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                           | QFile::ExeOther);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Under a fresh `root`: an empty home folder, an empty tool folder and the
// agent server link library/trovella-mcp leading to an executable server.
struct AgentScene {
    QString home, tools, server, launcher;

    bool build(const QString &root)
    {
        QDir(root).removeRecursively();
        home = root + "/home";
        tools = root + "/bin";
        server = root + "/server/trovella-mcp";
        launcher = root + "/library/trovella-mcp";
        return QDir().mkpath(home) && QDir().mkpath(tools) && writeScript(server, "exit 0\n")
            && QDir().mkpath(root + "/library") && QFile::link(server, launcher);
    }
};

} // namespace AgentFixtures
