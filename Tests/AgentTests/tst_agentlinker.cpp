/*
 * Exercises AgentLinker against fake shells and fake command-line tools written as small scripts.
 * It covers finding the search path, settings files and tools, reading registrations from JSON and
 * TOML, and connecting or disconnecting clients. Claude Code and Codex are changed by running
 * their tool, Cursor and Claude Desktop by rewriting a JSON file, so the tests check recorded tool
 * runs for the first pair and file contents for the second. The fakes write arguments, working
 * folders and process ids to files that the tests read back. Failures arrive as AgentError or
 * AgentFileError exceptions.
 */
#include "AgentError.h"
#include "AgentLinker.h"

#include "AgentFixtures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace AgentFixtures;
using namespace std::chrono_literals;

namespace {

// The command the probe must hand to the shell. The shell expands $PATH, and printf turns each \n
// into a line break. The leading one puts the marker at the start of a line even when start-up
// files printed unfinished text before it.
const QString printfArgument = QStringLiteral("printf '\\n__TROVELLA_PATH__%s\\n' \"$PATH\"");

// A process that has exited, even if nobody has reaped it yet.
bool processGone(qint64 pid)
{
    // Signal 0 delivers nothing and just tests whether the process can be signalled.
    if (::kill(pid_t(pid), 0) != 0)
        return true;
    // The state letter follows the program name, which is in brackets and may itself contain
    // brackets or spaces, so the search is for the last one. In "12 (a) b) Z 1" that is index 8,
    // and index 10 holds "Z", an exited process nobody has reaped. An empty read means the process
    // vanished in the meantime.
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) == "Z";
}

// The name must be a valid raw value: the optional is dereferenced without a check.
AgentClient clientNamed(const QString &raw)
{
    return *AgentClient::fromRawValue(raw);
}

// One recorded run of a fake tool: its arguments, then cwd=, path= and
// marker= lines.
using Runs = QList<QStringList>;

// A line reading "run" opens a new record and later lines go into it; blank lines, and lines
// before the first "run", are dropped. An argument that is itself "run" is logged as "arg=run" and
// cannot be mistaken for a new record. A missing log gives no runs.
Runs readRuns(const QString &log)
{
    Runs runs;
    for (const QByteArray &line : readFile(log).split('\n')) {
        if (line == "run")
            runs.append(QStringList());
        else if (!line.isEmpty() && !runs.isEmpty())
            runs.last().append(QString::fromUtf8(line));
    }
    return runs;
}

// Keeps the order of the arguments and drops the four characters of "arg=", so "arg=mcp" becomes
// "mcp" and an empty argument stays in the list as an empty string.
QStringList argumentsOf(const QStringList &run)
{
    QStringList arguments;
    for (const QString &line : run) {
        if (line.startsWith("arg="))
            arguments.append(line.mid(4));
    }
    return arguments;
}

// Returns the first match. An argument such as "path=x" is logged as "arg=path=x", so it cannot
// pass for the path field.
QString fieldOf(const QStringList &run, const QString &name)
{
    for (const QString &line : run) {
        if (line.startsWith(name + "="))
            return line.mid(name.size() + 1);
    }
    return {};
}

// Records every run in `log`, then behaves as `behaviour` says.
QByteArray recordingTool(const QString &log, const QByteArray &behaviour)
{
    // The braces send the whole record through one appending redirection, so successive runs add
    // up in the same log. Quoting "$@" keeps an argument with spaces in one piece. The record
    // comes before the behaviour, so a run that fails or hangs is logged too.
    return "{ echo run; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done;\n"
           "  printf 'cwd=%s\\npath=%s\\nmarker=%s\\n' \"$(pwd)\" \"$PATH\" \"$AGENT_TEST_MARKER\"; } >> '"
        + QFile::encodeName(log) + "'\n" + behaviour;
}

// The exact text expected after a connect to an empty configuration: two-space indents, members in
// sorted order and a final line break. "@L@" is replaced with the launcher path when used, because
// that path is known only at run time.
const QByteArray connectedFile = "{\n"
                                 "  \"mcpServers\": {\n"
                                 "    \"trovella\": {\n"
                                 "      \"args\": [],\n"
                                 "      \"command\": \"@L@\"\n"
                                 "    }\n"
                                 "  }\n"
                                 "}\n";

} // namespace

class TestAgentLinker : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_home;
    QString m_launcher;

    // The defaults are an empty environment and search path, so variables and tools of the machine
    // do not affect a result. The tests of time-outs pass a limit far shorter than 10 seconds.
    AgentLinker linker(AgentLinker::Environment environment = {}, QStringList searchPath = {},
                       std::chrono::milliseconds toolLimit = 10s) const
    {
        return AgentLinker(m_home, environment, searchPath, m_launcher, toolLimit);
    }

    QString toolFolder() const { return m_dir.path() + "/bin"; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The linker is given its home folder explicitly; this keeps any use of the process's own
        // HOME inside the temporary folder.
        qputenv("HOME", QFile::encodeName(m_dir.path() + "/realhome"));
    }

    // Runs before each row as well, so m_home and m_launcher belong to the scene just built.
    void init()
    {
        AgentScene scene;
        QVERIFY(scene.build(m_dir.path()));
        m_home = scene.home;
        m_launcher = scene.launcher;
    }

    void shellProbe_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("limitMs");
        // What "/p1::/p2:/p1" must become: the empty entry is dropped but the duplicate stays,
        // since shellPath() keeps repeats and shellSearchPath() removes them.
        const QStringList fromPath = {"/p1", "/p2", "/p1"};
        // The script prints a marker line of its own before running the real command, so the last
        // marker has to win; taking the first would give /early and /marker.
        QTest::newRow("noise before the marker")
            << QByteArray("echo 'Last login: Mon 10:00:00 on pts/1'\n"
                          "echo '__TROVELLA_PATH__/early:/marker'\nexec /bin/sh -c \"$2\"\n")
            << fromPath << 5000;
        QTest::newRow("noise after the marker")
            << QByteArray("/bin/sh -c \"$2\"\necho 'bye: see you'\n") << fromPath << 5000;
        // A line that merely looks like a PATH is not accepted without the marker.
        QTest::newRow("no marker") << QByteArray("echo 'PATH=/a:/b'\n") << QStringList() << 5000;
        // The carriage return must not stick to the last folder, which would turn "/d" into a name
        // that does not exist.
        QTest::newRow("carriage returns")
            << QByteArray("printf '__TROVELLA_PATH__/c:/d\\r\\n'\n") << QStringList({"/c", "/d"}) << 5000;
        // The answer is complete before the shell hangs, so it must be used although the limit
        // passes. SIGTERM is ignored here, so a polite request alone cannot end the shell.
        QTest::newRow("marker, then hangs ignoring SIGTERM")
            << QByteArray("/bin/sh -c \"$2\"\ntrap '' TERM\nwhile :; do /bin/sleep 1; done\n") << fromPath << 300;
        QTest::newRow("hangs before any marker") << QByteArray("/bin/sleep 30\n") << QStringList() << 300;
        QTest::newRow("cannot be started") << QByteArray() << QStringList() << 5000;
    }

    void shellProbe()
    {
        QFETCH(QByteArray, script);
        QFETCH(QStringList, expected);
        QFETCH(int, limitMs);
        const QString shell = m_dir.path() + "/fake-shell";
        // An empty script writes no file, for the row whose shell cannot be started.
        if (!script.isEmpty())
            QVERIFY(writeScript(shell, script));
        // The fake shell must run with this environment and not the test's own, because the PATH
        // it prints is compared with these entries.
        const AgentLinker::Environment environment = {{"SHELL", shell}, {"PATH", "/p1::/p2:/p1"}};
        QCOMPARE(AgentLinker::shellPath(environment, std::chrono::milliseconds(limitMs)), expected);
    }

    void shellProbeArguments()
    {
        const QString shell = m_dir.path() + "/fake-shell";
        const QString record = m_dir.path() + "/arguments";
        // Records the argument count and the first two arguments. The expected options make the
        // shell interactive and a login shell, so that both kinds of start-up files can add to
        // PATH before the command runs.
        QVERIFY(writeScript(shell, "printf '%s|%s|%s' \"$#\" \"$1\" \"$2\" > '" + QFile::encodeName(record) + "'\n"));
        AgentLinker::shellPath({{"SHELL", shell}});
        QCOMPARE(QString::fromUtf8(readFile(record)), "2|-ilc|" + printfArgument);
        // Guards the escaping in the constant above: each \n must reach the shell as two
        // characters. With real line breaks the length would be 38 and not 40.
        QCOMPARE(printfArgument.size(), 40);
    }

    // A background job of the user's start-up files keeps the pipe open;
    // the probe must end with the shell and leave the job alone.
    void shellProbeDoesNotWaitForGrandchildren()
    {
        const QString shell = m_dir.path() + "/fake-shell";
        const QString pidFile = m_dir.path() + "/pid";
        // The background sleep inherits the shell's output, so the pipe reports no end for 30
        // seconds although the shell itself exits at once.
        QVERIFY(writeScript(shell, "/bin/sleep 30 &\necho $! > '" + QFile::encodeName(pidFile)
                                       + "'\nexec /bin/sh -c \"$2\"\n"));
        const QStringList path = AgentLinker::shellPath({{"SHELL", shell}, {"PATH", "/only"}}, 20s);
        const qint64 pid = readFile(pidFile).trimmed().toLongLong();
        QVERIFY(pid > 0);
        // Taken before the job is killed. A job still running shows two things: the probe returned
        // before the 30 seconds were over, and it did not end the job itself. The test then kills
        // it so that it does not linger.
        const bool stillRunning = !processGone(pid);
        ::kill(pid_t(pid), SIGKILL);
        QCOMPARE(path, QStringList{"/only"});
        QVERIFY2(stillRunning, "the probe waited for the shell's background job");
    }

    void shellSearchPath()
    {
        const QString shell = m_dir.path() + "/fake-shell";
        QVERIFY(writeScript(shell, "echo '__TROVELLA_PATH__/s1:/s2:relative/bin:/s1::'\n"));
        const QStringList path = AgentLinker::shellSearchPath(
            m_home, {{"SHELL", shell}, {"PATH", "/p1::/s2:./local:/p1"}}, 5s);
        // The shell's folders come first, then those of the PATH variable, then fixed ones. The
        // shell adds /s1 and /s2, with its relative, repeated and empty entries dropped. PATH adds
        // just /p1, because /s2 is already there and ./local is relative. The folder under home
        // follows.
        QCOMPARE(path.mid(0, 4), QStringList({"/s1", "/s2", "/p1", m_home + "/.local/bin"}));
        QVERIFY(path.contains(m_home + "/.npm-global/bin"));
        QVERIFY(path.contains("/usr/local/bin"));
        QVERIFY(path.contains("/usr/bin"));
        // A set drops repeats, so equal sizes mean that no folder is listed twice, the fixed ones
        // included.
        QCOMPARE(QSet<QString>(path.cbegin(), path.cend()).size(), path.size());
        // A relative folder would make the tool that is found depend on the current working
        // folder.
        for (const QString &folder : path)
            QVERIFY2(folder.startsWith('/'), qPrintable(folder));
    }

    void settingsFile_data()
    {
        QTest::addColumn<QString>("client");
        // An empty name means that no variable is set. That differs from the rows where a variable
        // is set to an empty value, although both must give the default file.
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // "~" is the home folder
        QTest::newRow("claude code") << "claude-code" << "" << "" << "~/.claude.json";
        // The file keeps its leading dot inside the configured folder; just the folder changes.
        QTest::newRow("claude code, CLAUDE_CONFIG_DIR") << "claude-code" << "CLAUDE_CONFIG_DIR" << "/cfg/claude" << "/cfg/claude/.claude.json";
        QTest::newRow("claude code, CLAUDE_CONFIG_DIR empty") << "claude-code" << "CLAUDE_CONFIG_DIR" << "" << "~/.claude.json";
        QTest::newRow("codex") << "codex" << "" << "" << "~/.codex/config.toml";
        QTest::newRow("codex, CODEX_HOME") << "codex" << "CODEX_HOME" << "/cfg/codex" << "/cfg/codex/config.toml";
        QTest::newRow("codex, CODEX_HOME empty") << "codex" << "CODEX_HOME" << "" << "~/.codex/config.toml";
        QTest::newRow("cursor") << "cursor" << "" << "" << "~/.cursor/mcp.json";
        QTest::newRow("claude desktop") << "claude-desktop" << "" << "" << "~/.config/Claude/claude_desktop_config.json";
        QTest::newRow("claude desktop, XDG_CONFIG_HOME") << "claude-desktop" << "XDG_CONFIG_HOME" << "/xdg" << "/xdg/Claude/claude_desktop_config.json";
        // A relative value is ignored, as it would point to a different file for each working
        // folder.
        QTest::newRow("claude desktop, relative XDG_CONFIG_HOME") << "claude-desktop" << "XDG_CONFIG_HOME" << "cfg" << "~/.config/Claude/claude_desktop_config.json";
    }

    void settingsFile()
    {
        QFETCH(QString, client);
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        AgentLinker::Environment environment;
        if (!variable.isEmpty())
            environment.insert(variable, value);
        expected.replace("~", m_home);
        QCOMPARE(linker(environment).settingsFile(clientNamed(client)), expected);
    }

    void toolLookup()
    {
        const QString a = m_dir.path() + "/a", b = m_dir.path() + "/b", c = m_dir.path() + "/c";
        // Folder a holds two decoys, a claude that is not executable and a folder named codex. The
        // lookup must pass over both and go on to b and c.
        QVERIFY(writeFile(a + "/claude", "not executable"));
        QVERIFY(QDir().mkpath(a + "/codex"));
        QVERIFY(writeScript(b + "/claude", "exit 0\n"));
        QVERIFY(writeScript(m_dir.path() + "/real/codex", "exit 0\n"));
        QVERIFY(QDir().mkpath(c));
        QVERIFY(QFile::link(m_dir.path() + "/real/codex", c + "/codex"));
        const AgentLinker l = linker({}, {a, b, c});
        QCOMPARE(l.toolURL(AgentClient::claudeCode), std::optional<QString>(b + "/claude"));
        // The answer is the path of the link in c, not the real file behind it.
        QCOMPARE(l.toolURL(AgentClient::codex), std::optional<QString>(c + "/codex"));
        // These two clients have no tool name, so there is nothing to look for.
        QCOMPARE(l.toolURL(AgentClient::cursor), std::nullopt);
        QCOMPARE(l.toolURL(AgentClient::claudeDesktop), std::nullopt);
        QCOMPARE(linker().toolURL(AgentClient::claudeCode), std::nullopt);
    }

    void isInstalled_data()
    {
        QTest::addColumn<QStringList>("create"); // under home; a trailing slash makes a folder
        QTest::addColumn<bool>("withCodexHome");
        QTest::addColumn<bool>("withTools");
        QTest::addColumn<QList<bool>>("expected"); // in the order of all clients
        QTest::newRow("nothing") << QStringList() << false << false << QList<bool>{false, false, false, false};
        QTest::newRow("tools on the search path") << QStringList() << false << true << QList<bool>{true, true, false, false};
        // Claude Code is missing from this row because a file decides for it and not a folder; the
        // last row makes that explicit.
        QTest::newRow("configuration folders")
            << QStringList{".codex/", ".cursor/", ".config/Claude/"} << false << false << QList<bool>{false, true, true, true};
        // An existing Codex home is enough even when it is empty, and CODEX_HOME decides which
        // folder is looked at.
        QTest::newRow("claude code file, empty codex home")
            << QStringList{".claude.json", "codexhome/"} << true << false << QList<bool>{true, true, false, false};
        QTest::newRow("claude code folder is not its file")
            << QStringList{".claude/"} << false << false << QList<bool>{false, false, false, false};
    }

    void isInstalled()
    {
        QFETCH(QStringList, create);
        QFETCH(bool, withCodexHome);
        QFETCH(bool, withTools);
        QFETCH(QList<bool>, expected);
        for (const QString &entry : create) {
            if (entry.endsWith('/'))
                QVERIFY(QDir().mkpath(m_home + "/" + entry));
            else
                QVERIFY(writeFile(m_home + "/" + entry, "{}"));
        }
        if (withTools) {
            QVERIFY(writeScript(toolFolder() + "/claude", "exit 0\n"));
            QVERIFY(writeScript(toolFolder() + "/codex", "exit 0\n"));
        }
        AgentLinker::Environment environment;
        if (withCodexHome)
            environment.insert("CODEX_HOME", m_home + "/codexhome");
        // The tool folder is on the search path in every row, so a row without tools tests the
        // configuration alone.
        const AgentLinker l = linker(environment, {toolFolder()});
        QList<bool> installed;
        for (AgentClient client : AgentClient::allCases())
            installed.append(l.isInstalled(client));
        QCOMPARE(installed, expected);
    }

    void registeredCommandJson_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QString>("expected");   // null: no registration
        // This and the next row differ: a null array means that no file is written, while ""
        // writes an empty one. Neither may raise an error.
        QTest::newRow("no file") << "cursor" << QByteArray() << QString();
        QTest::newRow("empty file") << "cursor" << QByteArray("") << QString();
        QTest::newRow("not JSON") << "cursor" << QByteArray("{mcpServers:") << QString();
        QTest::newRow("top level array") << "cursor" << QByteArray("[{\"mcpServers\":{}}]") << QString();
        // From here the JSON is valid but has the wrong shape at one level or another. Each such
        // row must read as no registration and not as a failure.
        QTest::newRow("servers not an object") << "cursor" << QByteArray("{\"mcpServers\":[\"trovella\"]}") << QString();
        QTest::newRow("entry not an object") << "cursor" << QByteArray("{\"mcpServers\":{\"trovella\":\"/x\"}}") << QString();
        QTest::newRow("numeric command") << "cursor" << QByteArray("{\"mcpServers\":{\"trovella\":{\"command\":42}}}") << QString();
        QTest::newRow("other server only") << "cursor" << QByteArray("{\"mcpServers\":{\"other\":{\"command\":\"/o\"}}}") << QString();
        // The malformed "args" does not matter, since just the command is read.
        QTest::newRow("registered") << "cursor"
            << QByteArray("{\"mcpServers\":{\"trovella\":{\"command\":\"/lib/trovella-mcp\",\"args\":7}}}") << "/lib/trovella-mcp";
        QTest::newRow("claude code") << "claude-code"
            << QByteArray("{\"projects\":{},\"mcpServers\":{\"trovella\":{\"type\":\"stdio\",\"command\":\"/c\"}}}") << "/c";
        QTest::newRow("claude desktop") << "claude-desktop"
            << QByteArray("{\"mcpServers\":{\"trovella\":{\"command\":\"/d\"}}}") << "/d";
    }

    void registeredCommandJson()
    {
        QFETCH(QString, client);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const AgentLinker l = linker();
        const AgentClient which = clientNamed(client);
        if (!content.isNull())
            QVERIFY(writeFile(l.settingsFile(which), content));
        const std::optional<QString> command = l.registeredCommand(which);
        // A null expected string stands for no registration; an empty one would be a real but
        // empty command.
        QCOMPARE(command.has_value(), !expected.isNull());
        if (command)
            QCOMPARE(*command, expected);
    }

    void codexCommand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // null: none
        QTest::newRow("plain") << "[mcp_servers.trovella]\ncommand = \"/x/trovella-mcp\"\nargs = []\n" << "/x/trovella-mcp";
        QTest::newRow("comment after the value") << "[mcp_servers.trovella]\ncommand = \"/x\" # the link\n" << "/x";
        QTest::newRow("comment after the header") << "  [mcp_servers.trovella]  # ours\n\tcommand=\"/x\"\n" << "/x";
        // A double-quoted key names the same table as the bare one, while the single-quoted form
        // in the next row is not recognised and gives no command.
        QTest::newRow("quoted server name") << "[mcp_servers.\"trovella\"]\ncommand = \"/q\"\n" << "/q";
        QTest::newRow("single-quoted server name") << "[mcp_servers.'trovella']\ncommand = \"/q\"\n" << QString();
        // A header must match as a whole: a sub-table, an array of tables or a later table does
        // not lend its command to the trovella entry.
        QTest::newRow("sub-table") << "[mcp_servers.trovella.env]\ncommand = \"/env\"\n" << QString();
        QTest::newRow("array of tables") << "[[mcp_servers.trovella]]\ncommand = \"/arr\"\n" << QString();
        QTest::newRow("another table") << "[mcp_servers.trovella]\nargs = []\n[mcp_servers.other]\ncommand = \"/o\"\n" << QString();
        QTest::newRow("outside any table") << "command = \"/top\"\n" << QString();
        QTest::newRow("commented out") << "[mcp_servers.trovella]\n# command = \"/x\"\n" << QString();
        // Single quotes make a literal string, so "\t" in this path stays a backslash and a t; in
        // the next row, with double quotes, it becomes a tab.
        QTest::newRow("literal with backslash") << "[mcp_servers.trovella]\ncommand = 'C:\\tools\\t.exe'\n" << "C:\\tools\\t.exe";
        QTest::newRow("basic escapes") << "[mcp_servers.trovella]\ncommand = \"/a\\tb\\u00e9\\\"q\\\"\"\n" << "/a\tb\u00e9\"q\"";
        // An escape the reader does not handle gives no command at all, which is better than a
        // path with wrong characters in it.
        QTest::newRow("long unicode escape") << "[mcp_servers.trovella]\ncommand = \"/\\U0001F600\"\n" << QString();
        QTest::newRow("escape e") << "[mcp_servers.trovella]\ncommand = \"/\\e\"\n" << QString();
        QTest::newRow("unterminated") << "[mcp_servers.trovella]\ncommand = \"/x\n" << QString();
        // The first command line decides. Its value is not a string, so the result is none and the
        // valid second line is not tried.
        QTest::newRow("bare value") << "[mcp_servers.trovella]\ncommand = /x\ncommand = \"/y\"\n" << QString();
        QTest::newRow("first of two") << "[mcp_servers.trovella]\ncommand = \"/1\"\ncommand = \"/2\"\n" << "/1";
        // A triple-quoted value comes back as a present but empty command, hence "" here and not
        // the null QString().
        QTest::newRow("multi-line string") << "[mcp_servers.trovella]\ncommand = \"\"\"/x\"\"\"\n" << "";
        // Headers and values must be recognised with a carriage return before each line break.
        QTest::newRow("windows line ends") << "[other]\r\n[mcp_servers.trovella]\r\ncommand = \"/w\"\r\n" << "/w";
        QTest::newRow("empty") << "" << QString();
    }

    void codexCommand()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<QString> command = AgentLinker::codexCommand(text);
        QCOMPARE(command.has_value(), !expected.isNull());
        if (command)
            QCOMPARE(*command, expected);
    }

    void registeredCommandCodexFile()
    {
        const QString codexHome = m_dir.path() + "/codexhome";
        const AgentLinker l = linker({{"CODEX_HOME", codexHome}});
        QCOMPARE(l.registeredCommand(AgentClient::codex), std::nullopt);
        QVERIFY(writeFile(codexHome + "/config.toml", "model = \"x\"\n[mcp_servers.trovella]\ncommand = \"/c\"\n"));
        QCOMPARE(l.registeredCommand(AgentClient::codex), std::optional<QString>("/c"));
        // The trovella table is intact, but the byte \xff is not valid UTF-8, so the whole file
        // counts as unreadable and gives no command.
        QVERIFY(writeFile(codexHome + "/config.toml", "name = \"\xff\"\n[mcp_servers.trovella]\ncommand = \"/c\"\n"));
        QCOMPARE(l.registeredCommand(AgentClient::codex), std::nullopt);
    }

    void setupCommand_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("launcher");
        QTest::addColumn<QString>("word");
        // Inside home the path starts with $HOME, which expands in double quotes, so the shown
        // command does not spell out the user's folder.
        QTest::newRow("inside home") << "/home/u" << "/home/u/.local/share/Trovella/trovella-mcp"
                                     << "\"$HOME/.local/share/Trovella/trovella-mcp\"";
        QTest::newRow("outside home") << "/home/u" << "/srv/lib/trovella-mcp" << "\"/srv/lib/trovella-mcp\"";
        // Home must match up to a slash: "/home/u" is a prefix of "/home/user2" as text, but not
        // its parent folder.
        QTest::newRow("home only a name prefix") << "/home/u" << "/home/user2/trovella-mcp" << "\"/home/user2/trovella-mcp\"";
        // The rest of the path needs single quotes to keep $ and the double quotes literal, but
        // $HOME must still expand. The word is therefore two quoted parts with no space between
        // them, which the shell joins.
        QTest::newRow("dollar and quotes inside home") << "/home/u" << "/home/u/My $lib \"x\"/trovella-mcp"
                                                        << "\"$HOME\"'/My $lib \"x\"/trovella-mcp'";
        // An interactive shell can expand a backquote and, in some shells, an exclamation mark
        // within double quotes, so this path goes into single quotes.
        QTest::newRow("backquote and bang") << "/home/u" << "/tmp/a`b`!c/trovella-mcp" << "'/tmp/a`b`!c/trovella-mcp'";
        QTest::newRow("single quote") << "/home/u" << "/srv/it's/trovella-mcp" << "\"/srv/it's/trovella-mcp\"";
        // A single quote cannot appear inside single quotes, so '\'' closes the string, adds an
        // escaped quote and opens it again. The row before needs none of this, as nothing in that
        // path is special within double quotes.
        QTest::newRow("single quote with a dollar") << "/home/u" << "/srv/it's $x/trovella-mcp"
                                                     << "'/srv/it'\\''s $x/trovella-mcp'";
    }

    // The command reads as shown, and a POSIX shell turns the word back
    // into exactly the launcher's path.
    void setupCommand()
    {
        QFETCH(QString, home);
        QFETCH(QString, launcher);
        QFETCH(QString, word);
        // Built directly because home and launcher are invented paths; the setup command is plain
        // text and does not need the launcher to exist.
        const AgentLinker l(home, {}, {}, launcher);
        QCOMPARE(l.setupCommand(AgentClient::claudeCode), std::optional<QString>("claude mcp add --scope user trovella -- " + word));
        QCOMPARE(l.setupCommand(AgentClient::codex), std::optional<QString>("codex mcp add trovella -- " + word));
        QCOMPARE(l.setupCommand(AgentClient::cursor), std::nullopt);
        QCOMPARE(l.setupCommand(AgentClient::claudeDesktop), std::nullopt);

        QProcess shell;
        QProcessEnvironment environment;
        environment.insert("HOME", home);
        shell.setProcessEnvironment(environment);
        // The word is pasted into the command unquoted. If its own quoting let a space split it,
        // printf would repeat %s for each piece and print them without the space, and the
        // comparison would fail.
        shell.start("/bin/sh", {"-c", "printf %s " + word});
        QVERIFY(shell.waitForFinished());
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), launcher);
    }

    void toolArguments_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<bool>("removalFails");
        QTest::addColumn<QList<QStringList>>("runs"); // "@L@" is the launcher
        // Connecting Claude Code takes two runs, a remove and then an add. The "--" ends the
        // options, so the launcher path after it cannot be taken for one.
        QTest::newRow("claude code connect, nothing registered before") << "claude-code" << true << true
            << QList<QStringList>{{"mcp", "remove", "--scope", "user", "trovella"},
                                  {"mcp", "add", "--scope", "user", "trovella", "--", "@L@"}};
        QTest::newRow("claude code disconnect") << "claude-code" << false << false
            << QList<QStringList>{{"mcp", "remove", "--scope", "user", "trovella"}};
        // Codex connects with a single add and no removal first.
        QTest::newRow("codex connect") << "codex" << true << false
            << QList<QStringList>{{"mcp", "add", "trovella", "--", "@L@"}};
        QTest::newRow("codex disconnect") << "codex" << false << false << QList<QStringList>{{"mcp", "remove", "trovella"}};
    }

    // The tools get exactly these arguments (no shell in between), the
    // search path as PATH, the linker's environment and the home folder as
    // working folder. A removal that fails before adding is ignored.
    void toolArguments()
    {
        QFETCH(QString, client);
        QFETCH(bool, connect);
        QFETCH(bool, removalFails);
        QFETCH(QList<QStringList>, runs);
        const QString log = m_dir.path() + "/runs";
        // Only the remove run fails; the add that follows must still take place and succeed.
        const QByteArray behaviour = removalFails ? "if [ \"$2\" = remove ]; then\n"
                                                    "  echo 'No user-scoped MCP server found with name: trovella' >&2; exit 1; fi\nexit 0\n"
                                                  : "exit 0\n";
        QVERIFY(writeScript(toolFolder() + "/claude", recordingTool(log, behaviour)));
        QVERIFY(writeScript(toolFolder() + "/codex", recordingTool(log, "exit 0\n")));
        // The tool sits in the second entry, after a folder that does not hold it. The whole list
        // must then reach the tool as PATH and replace "/nowhere", while the marker variable
        // passes through unchanged.
        const QStringList searchPath = {m_dir.path() + "/empty", toolFolder(), "/usr/bin", "/bin"};
        const AgentLinker l = linker({{"AGENT_TEST_MARKER", "kept"}, {"PATH", "/nowhere"}}, searchPath);

        const AgentClient which = clientNamed(client);
        connect ? l.connect(which) : l.disconnect(which);

        const Runs recorded = readRuns(log);
        // Compared first so that the loop below does not read past the recorded runs.
        QCOMPARE(recorded.size(), runs.size());
        for (qsizetype i = 0; i < runs.size(); ++i) {
            // A copy, since the placeholder is replaced in place.
            QStringList expected = runs.at(i);
            expected.replaceInStrings("@L@", m_launcher);
            QCOMPARE(argumentsOf(recorded.at(i)), expected);
            QCOMPARE(fieldOf(recorded.at(i), "cwd"), m_home);
            QCOMPARE(fieldOf(recorded.at(i), "path"), searchPath.join(':'));
            QCOMPARE(fieldOf(recorded.at(i), "marker"), "kept");
        }
    }

    void toolFailures_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("text");
        // The message is the last line with visible text: the empty line and the one made of
        // spaces after it are skipped.
        QTest::newRow("last of several lines")
            << QByteArray("printf 'Adding server\\nError: config is locked\\n\\n  \\n'\nexit 1\n") << "Error: config is locked";
        // Both output streams are read, and the text on standard error counts even after normal
        // output.
        QTest::newRow("standard error counts") << QByteArray("echo out\necho 'err last' >&2\nexit 2\n") << "err last";
        QTest::newRow("silent failure") << QByteArray("exit 1\n") << "The agent did not accept the change.";
        // The tool ends without an exit code of its own, yet it must count as failed and keep the
        // text it printed.
        QTest::newRow("ended by a signal") << QByteArray("echo dying\nkill -9 $$\n") << "dying";
        // The 400 ms limit ends this tool, and what it printed before then tells the user what it
        // was waiting for.
        QTest::newRow("never exits")
            << QByteArray("echo 'waiting for sign-in'\ntrap '' TERM\nwhile :; do /bin/sleep 1; done\n") << "waiting for sign-in";
        // The file is found and executable, but its interpreter is missing, so the failure comes
        // from starting it. The kind is still toolFailed and not toolNotFound.
        QTest::newRow("cannot be started") << QByteArray("#!/nonexistent/interpreter\n") << "codex could not be started.";
    }

    void toolFailures()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, text);
        const QString tool = toolFolder() + "/codex";
        // A script with its own "#!" line is written as it stands and made executable by hand.
        if (script.startsWith("#!")) {
            QVERIFY(writeFile(tool, script));
            QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner));
        } else {
            QVERIFY(writeScript(tool, script));
        }
        try {
            linker({}, {toolFolder(), "/usr/bin", "/bin"}, 400ms).disconnect(AgentClient::codex);
            QFAIL("no failure");
        } catch (const AgentError &error) {
            QCOMPARE(error.kind(), AgentError::Kind::toolFailed);
            QCOMPARE(error.errorDescription(), text);
        }
    }

    // On time-out everything the tool started goes too.
    void toolTimeLimitEndsProcessGroup()
    {
        const QString pidFile = m_dir.path() + "/pid";
        // The tool ignores SIGTERM and has a child of its own, so ending the tool alone would
        // leave the 30-second sleep running.
        QVERIFY(writeScript(toolFolder() + "/codex", "/bin/sleep 30 &\necho $! > '" + QFile::encodeName(pidFile)
                                                         + "'\ntrap '' TERM\nwhile :; do /bin/sleep 1; done\n"));
        QVERIFY_THROWS_EXCEPTION(AgentError, linker({}, {toolFolder(), "/usr/bin", "/bin"}, 300ms).connect(AgentClient::codex));
        const qint64 pid = readFile(pidFile).trimmed().toLongLong();
        QVERIFY(pid > 0);
        // The sleep would outlast this wait by far, so its end comes from the time limit.
        // processGone() also accepts an exited process that nobody has reaped yet.
        QTRY_VERIFY(processGone(pid));
    }

    void toolNotFound()
    {
        const AgentLinker l = linker({}, {m_dir.path() + "/empty"});
        try {
            l.connect(AgentClient::claudeCode);
            QFAIL("no failure");
        } catch (const AgentError &error) {
            // The error carries the command's name, "claude", and not the client's raw value
            // "claude-code".
            QVERIFY(error == AgentError::toolNotFound("claude"));
        }
        try {
            l.disconnect(AgentClient::codex);
            QFAIL("no failure");
        } catch (const AgentError &error) {
            QVERIFY(error == AgentError::toolNotFound("codex"));
        }
    }

    void noServer_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("missing") << "missing";
        QTest::newRow("dangling") << "dangling";
        QTest::newRow("not executable") << "plain";
    }

    void noServer()
    {
        QFETCH(QString, link);
        // The link made by the scene is replaced by nothing, by a link to a missing file or by a
        // file without the right to execute.
        QFile::remove(m_launcher);
        if (link == "dangling")
            QVERIFY(QFile::link(m_dir.path() + "/gone/trovella-mcp", m_launcher));
        else if (link == "plain")
            QVERIFY(writeFile(m_launcher, "#!/bin/sh\n"));
        const QString log = m_dir.path() + "/runs";
        QVERIFY(writeScript(toolFolder() + "/claude", recordingTool(log, "exit 0\n")));
        QVERIFY(writeScript(toolFolder() + "/codex", recordingTool(log, "exit 0\n")));
        // Both tools can be found and would succeed, so the launcher is the one thing that can
        // make connect() fail.
        const AgentLinker l = linker({}, {toolFolder(), "/usr/bin", "/bin"});
        for (AgentClient client : AgentClient::allCases()) {
            try {
                l.connect(client);
                QFAIL("no failure");
            } catch (const AgentError &error) {
                QVERIFY(error == AgentError::noServer());
            }
            // The launcher is checked before anything is written: no client may end up with a
            // settings file.
            QVERIFY(!QFileInfo::exists(l.settingsFile(client)));
        }
        // No log means that no tool ran at all, not even the removal that precedes an add for
        // Claude Code.
        QVERIFY(!QFileInfo::exists(log));
    }

    void jsonEdit_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<QByteArray>("before"); // null: no file and no folder
        QTest::addColumn<QByteArray>("after");  // null: unreadableSettings, file unchanged
        const QByteArray noServers = "{\n  \"mcpServers\": {}\n}\n";
        QTest::newRow("cursor connect, no folder") << "cursor" << true << QByteArray() << connectedFile;
        QTest::newRow("claude desktop connect, no folder") << "claude-desktop" << true << QByteArray() << connectedFile;
        // A disconnect without a file still writes one, holding an empty server list.
        QTest::newRow("cursor disconnect, no folder") << "cursor" << false << QByteArray() << noServers;
        // An empty file, or one with white space alone, is treated as an empty object and not as
        // broken JSON.
        QTest::newRow("empty file") << "cursor" << true << QByteArray("") << connectedFile;
        QTest::newRow("whitespace only") << "claude-desktop" << true << QByteArray(" \n\t\n") << connectedFile;
        // A server list of the wrong type is replaced, and the numbers in it are lost.
        QTest::newRow("servers not an object") << "cursor" << true << QByteArray("{\"mcpServers\":[1,2]}") << connectedFile;
        // The old entry is not merged: its arguments and its "env" member disappear.
        QTest::newRow("old entry replaced whole") << "cursor" << true
            << QByteArray("{\"mcpServers\":{\"trovella\":{\"command\":\"/old\",\"args\":[\"-v\"],\"env\":{\"A\":\"1\"}}}}")
            << connectedFile;
        // Values of every JSON type survive the rewrite, but members come out sorted and the
        // layout is new. The non-ASCII letter and the slash are written unescaped.
        QTest::newRow("other servers and members kept") << "claude-desktop" << true
            << QByteArray("{\"zoom\":1,\"theme\":\"dark\",\"ratio\":1.5,\"on\":true,\"none\":null,\"name\":\"Zo\xc3\xab/x\","
                          "\"mcpServers\":{\"other\":{\"command\":\"/o\",\"args\":[\"-x\",2],\"env\":{}}}}")
            << QByteArray("{\n"
                          "  \"mcpServers\": {\n"
                          "    \"other\": {\n"
                          "      \"args\": [\n"
                          "        \"-x\",\n"
                          "        2\n"
                          "      ],\n"
                          "      \"command\": \"/o\",\n"
                          "      \"env\": {}\n"
                          "    },\n"
                          "    \"trovella\": {\n"
                          "      \"args\": [],\n"
                          "      \"command\": \"@L@\"\n"
                          "    }\n"
                          "  },\n"
                          "  \"name\": \"Zo\xc3\xab/x\",\n"
                          "  \"none\": null,\n"
                          "  \"on\": true,\n"
                          "  \"ratio\": 1.5,\n"
                          "  \"theme\": \"dark\",\n"
                          "  \"zoom\": 1\n"
                          "}\n");
        QTest::newRow("disconnect keeps others") << "cursor" << false
            << QByteArray("{\"mcpServers\":{\"trovella\":{\"command\":\"/t\"},\"other\":{\"command\":\"/o\"}}}")
            << QByteArray("{\n  \"mcpServers\": {\n    \"other\": {\n      \"command\": \"/o\"\n    }\n  }\n}\n");
        QTest::newRow("disconnect without an entry") << "cursor" << false << QByteArray("{}") << noServers;
        // From here on the content cannot be read as strict JSON. The file must keep its bytes,
        // since rewriting it would lose the user's comments or text.
        QTest::newRow("comments") << "cursor" << true << QByteArray("// mine\n{}\n") << QByteArray();
        QTest::newRow("trailing comma") << "cursor" << true << QByteArray("{\"a\":1,}") << QByteArray();
        QTest::newRow("top level array") << "claude-desktop" << false << QByteArray("[]") << QByteArray();
        QTest::newRow("not JSON") << "cursor" << true << QByteArray("mcpServers = {}") << QByteArray();
        QTest::newRow("invalid UTF-8") << "cursor" << true << QByteArray("{\"a\":\"\xff\"}") << QByteArray();
        // The brackets are balanced, so the text is valid JSON, but it nests 200000 levels deep.
        // Handling it with one call per level could exhaust the stack; the linker must report
        // unreadableSettings instead.
        QTest::newRow("nested too deep to rewrite") << "claude-desktop" << true
            << "{\"deep\":" + QByteArray(200000, '[') + QByteArray(200000, ']') + "}" << QByteArray();
    }

    void jsonEdit()
    {
        QFETCH(QString, client);
        QFETCH(bool, connect);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const AgentLinker l = linker();
        const AgentClient which = clientNamed(client);
        const QString file = l.settingsFile(which);
        // Without content, not even the folder exists, so a connect has to create it.
        if (!before.isNull())
            QVERIFY(writeFile(file, before));
        try {
            if (connect)
                l.connect(which);
            else
                l.disconnect(which);
            // Reaching this line means that the call did not throw, which is wrong for rows with a
            // null result.
            QVERIFY2(!after.isNull(), "no failure");
            QCOMPARE(readFile(file), after.replace("@L@", m_launcher.toUtf8()));
        } catch (const AgentError &error) {
            QVERIFY2(after.isNull(), error.what());
            QVERIFY(error == AgentError::unreadableSettings(file));
            // A refused edit must leave the file byte for byte as it was.
            QCOMPARE(readFile(file), before);
        }
        // Whether the edit worked or was refused, the settings file must be alone in its folder,
        // with no temporary or backup file, hidden or not.
        QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
    }

    void jsonEditKeepsPermissions()
    {
        // Modes 0600 and 0644: a private file must not become readable by others, and a shared one
        // must stay shared.
        for (const QFile::Permissions mode : {QFile::ReadOwner | QFile::WriteOwner,
                                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther}) {
            const AgentLinker l = linker();
            const QString file = l.settingsFile(AgentClient::cursor);
            QVERIFY(writeFile(file, "{}"));
            QVERIFY(QFile::setPermissions(file, mode));
            l.connect(AgentClient::cursor);
            // Qt reports the rights of the current user in separate bits beside those of the
            // owner. The mask drops these, leaving 0x6000 for the first mode and 0x6044 for the
            // second.
            QCOMPARE(QFile::permissions(file) & QFile::Permissions(0x7077), mode);
            QCOMPARE(readFile(file), QByteArray(connectedFile).replace("@L@", m_launcher.toUtf8()));
        }
    }

    // A configuration kept elsewhere (a dotfiles folder) stays linked.
    void jsonEditWritesThroughLink()
    {
        const AgentLinker l = linker();
        const QString file = l.settingsFile(AgentClient::cursor);
        QVERIFY(writeFile(m_home + "/dotfiles/cursor.json", "{\"mcpServers\":{}}"));
        QVERIFY(QDir().mkpath(m_home + "/.cursor"));
        // The target is relative to the link's folder, so it must be resolved from there and not
        // from the working folder.
        QVERIFY(::symlink("../dotfiles/cursor.json", QFile::encodeName(file).constData()) == 0);
        l.connect(AgentClient::cursor);
        // The path must still be a link and the new text must be in its target; replacing the path
        // with a regular file would cut the tie to the dotfiles folder.
        QCOMPARE(QFileInfo(file).symLinkTarget(), m_home + "/dotfiles/cursor.json");
        QCOMPARE(readFile(m_home + "/dotfiles/cursor.json"),
                 QByteArray(connectedFile).replace("@L@", m_launcher.toUtf8()));
    }

    void jsonEditLeavesUnreadableFileAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link loop") << "loop";
        QTest::newRow("no read permission") << "unreadable";
    }

    void jsonEditLeavesUnreadableFileAlone()
    {
        QFETCH(QString, kind);
        const AgentLinker l = linker();
        const QString file = l.settingsFile(AgentClient::claudeDesktop);
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        const QByteArray native = QFile::encodeName(file);
        if (kind == "folder") {
            QVERIFY(QDir().mkpath(file));
        } else if (kind == "fifo") {
            // Opening a FIFO for reading normally blocks until someone writes, so the linker must
            // fail here and not wait.
            QVERIFY(::mkfifo(native.constData(), 0600) == 0);
        } else if (kind == "loop") {
            // A link to itself exists as an entry but cannot be opened.
            QVERIFY(::symlink(native.constData(), native.constData()) == 0);
        } else {
            QVERIFY(writeFile(file, "{\"mcpServers\":{\"other\":{}}}"));
            QVERIFY(QFile::setPermissions(file, QFile::WriteOwner));
            // A privileged user can read the file in spite of its mode, so the case cannot be set
            // up and is skipped.
            if (::access(native.constData(), R_OK) == 0)
                QSKIP("running with the right to read every file");
        }
        try {
            l.connect(AgentClient::claudeDesktop);
            QFAIL("no failure");
        } catch (const AgentFileError &error) {
            // Content that is not JSON raises unreadableSettings; a file that cannot be read
            // raises this type. A reason follows the colon and differs by kind, so just the
            // beginning is compared.
            QVERIFY2(error.text().startsWith("Trovella left " + file + " alone because it could not read it: "),
                     error.what());
        }
        struct stat info {};
        // lstat looks at the path itself; stat would fail on the link loop.
        QVERIFY(::lstat(native.constData(), &info) == 0);
        if (kind == "folder")
            QVERIFY(S_ISDIR(info.st_mode));
        else if (kind == "fifo")
            QVERIFY(S_ISFIFO(info.st_mode));
        else if (kind == "loop")
            QVERIFY(S_ISLNK(info.st_mode));
        else {
            // Read permission is restored first, since the test itself could not read the content
            // otherwise.
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(readFile(file), QByteArray("{\"mcpServers\":{\"other\":{}}}"));
        }
    }

    void jsonWriter()
    {
        using nlohmann::json;
        // Empty containers stay on one line, without a break between the brackets.
        QCOMPARE(AgentLinker::json(json::object()), "{}");
        QCOMPARE(AgentLinker::json(json::array()), "[]");
        // Quotes and line breaks are escaped, the slash is not.
        QCOMPARE(AgentLinker::json(json("a/\"b\"\n")), "\"a/\\\"b\\\"\\n\"");
        // JSON has no notation for NaN, so null takes its place.
        QCOMPARE(AgentLinker::json(json(std::nan(""))), "null");
        // Members are sorted by character code: "B" before "a", "ab" before "b". The large number
        // is 2 to the power 53 plus 1, which a double cannot hold, so it must pass through as an
        // integer.
        const json value = json::parse(R"({"b":[1,{"x":null}],"a":{},"ab":-2.5,"B":9007199254740993})");
        QCOMPARE(AgentLinker::json(value), "{\n  \"B\": 9007199254740993,\n  \"a\": {},\n  \"ab\": -2.5,\n"
                                           "  \"b\": [\n    1,\n    {\n      \"x\": null\n    }\n  ]\n}");
        // The second argument is the indent of the surrounding text. It applies to each line but
        // the first: the member gets four spaces, its element six and the closing brace two, so
        // the result can be placed inside a larger document.
        QCOMPARE(AgentLinker::json(json::parse(R"({"k":[true]})"), "  "), "{\n    \"k\": [\n      true\n    ]\n  }");
    }
};

QTEST_GUILESS_MAIN(TestAgentLinker)
#include "tst_agentlinker.moc"
