/*
 * Finds each agent client's configuration file and command-line tool, reads which server command
 * is registered there, and adds or removes the "trovella" entry. Claude Code and Codex are changed
 * by running their own tool; Cursor and Claude Desktop by rewriting their JSON file. live()
 * gathers the environment and the search path once, and the const methods work from those stored
 * values, while files and tools are looked up afresh on each call. The queries answer nullopt when
 * something is absent or unreadable, whereas connect() and disconnect() report trouble by throwing
 * AgentError or AgentFileError.
 */
#include "AgentLinker.h"

#include "AgentError.h"
#include "AgentLauncher.h"
#include "LineBreak.h"
#include "OutsideFile.h"
#include "SessionProcess.h"
#include "TrovellaPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <utility>
#include <vector>
#include <pwd.h>
#include <unistd.h>

using Json = nlohmann::json;

namespace {

// codexCommand() and setupCommand() spell this name out in their own strings, so a change here has
// to be made there too.
const QString serverName = QStringLiteral("trovella");
// Repeated literally in the printf command of shellPath(). If the two differ, no output line
// matches and the shell's PATH is lost.
const QString pathMarker = QStringLiteral("__TROVELLA_PATH__");

// Claude Code keeps its whole history in its file; anything beyond this is
// not a configuration we should load.
constexpr qsizetype configurationLimit = 64 * 1024 * 1024;

// Lines split at every newline character, empty lines dropped.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    QString line;
    for (QChar c : text) {
        if (!isLineBreak(c)) {
            line.append(c);
            continue;
        }
        if (!line.isEmpty())
            lines.append(line);
        line.clear();
    }
    // Text that does not end in a newline still yields its last line: "a\n\nb" gives "a" and "b".
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// Avoids a double slash when the folder already ends in one: "/" and "bin" give "/bin".
QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Tries SHELL from the given environment, then the user's entry in the password database, then
// /bin/sh, so the result is never empty.
QString loginShell(const AgentLinker::Environment &environment)
{
    const QString shell = environment.value(QStringLiteral("SHELL"));
    if (!shell.isEmpty())
        return shell;
    struct passwd entry {};
    struct passwd *found = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 when the user has no entry, and then only the null `found` tells.
    // The strings of an entry lie in `buffer`, so the shell's name is decoded into a QString
    // before this function returns.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found
        && found->pw_shell && *found->pw_shell)
        return QFile::decodeName(found->pw_shell);
    return QStringLiteral("/bin/sh");
}

QProcessEnvironment processEnvironment(const AgentLinker::Environment &environment)
{
    QProcessEnvironment result;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

// Keeps an absent file apart from one that could not be read, because editServers() may create the
// first but must not overwrite the second. `bytes` is filled only for ok.
struct FileRead {
    enum State { ok, missing, failed } state = missing;
    QByteArray bytes;
    QString reason;
};

// Regular files only, at most configurationLimit bytes. A FIFO or device
// is never waited on.
FileRead readConfiguration(const QString &path)
{
    OutsideFile::Result read = OutsideFile::read(path, configurationLimit);
    FileRead result;
    switch (read.status) {
    case OutsideFile::Status::ok:
        result.state = FileRead::ok;
        result.bytes = std::move(read.bytes);
        break;
    case OutsideFile::Status::notRegular:
        result.state = FileRead::failed;
        result.reason = QFileInfo(path).isDir() ? QStringLiteral("it is a folder")
                                                : QStringLiteral("it is not a regular file");
        break;
    case OutsideFile::Status::tooLarge:
        result.state = FileRead::failed;
        result.reason = QStringLiteral("it is too large");
        break;
    case OutsideFile::Status::failed:
        // ENOENT also arises when a parent folder does not exist, so a client that was never set
        // up counts as missing, not as failed.
        result.state = read.errorCode == ENOENT ? FileRead::missing : FileRead::failed;
        result.reason = read.error;
        break;
    }
    return result;
}

// The last argument turns exceptions off. Malformed input gives a discarded value, for which
// is_object() and is_string() are both false, so callers need only test for the type they want.
Json parseJson(const QByteArray &bytes)
{
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

// Parsing is iterative, but copying and writing a value recurse once per
// level, so a file nested deeper than this would overflow the stack.
constexpr int rewriteNestingLimit = 1000;

// Uses its own stack instead of recursion, since a recursive check would overflow on the very
// input it has to refuse. The root counts as level 1, so an object or array at level 1001 is the
// first to be refused.
bool nestsTooDeep(const Json &root)
{
    std::vector<std::pair<const Json *, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        // Taken by value, because pop_back() destroys the element that a reference would point to.
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (depth > rewriteNestingLimit)
            return true;
        for (const Json &child : *value) {
            // Numbers, strings and other scalars cannot nest further, so they are not queued.
            if (child.is_structured())
                pending.emplace_back(&child, depth + 1);
        }
    }
    return false;
}

// Double quotes keep "$HOME" expanding; anything the shell would still
// interpret inside them (or that history expansion reads) needs single quotes.
bool plainInDoubleQuotes(const QString &text)
{
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('$') || c == QLatin1Char('`')
            || c == QLatin1Char('\\') || c == QLatin1Char('!') || c.unicode() < 0x20
            || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

// Nothing can be escaped inside single quotes, so each quote in the text closes the string, adds
// an escaped quote and opens it again: it's becomes 'it'\''s'.
QString singleQuoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// The path as a POSIX shell word, with a home-folder prefix written "$HOME".
QString shellWord(const QString &path, const QString &home)
{
    // The trailing slash stops the home folder /home/a from matching a path such as /home/ab/x.
    const QString homePrefix = home + QLatin1Char('/');
    if (!home.isEmpty() && path.startsWith(homePrefix)) {
        // Starts at the slash, which therefore ends the variable name: with home /home/a, the path
        // /home/a/x/y becomes "$HOME/x/y".
        const QString rest = path.mid(home.size());
        if (plainInDoubleQuotes(rest))
            return QStringLiteral("\"$HOME") + rest + QLatin1Char('"');
        // Two quoted parts with no space between them form one shell word: /home/a/b$c becomes
        // "$HOME"'/b$c', where only the first part expands.
        return QStringLiteral("\"$HOME\"") + singleQuoted(rest);
    }
    if (plainInDoubleQuotes(path))
        return QLatin1Char('"') + path + QLatin1Char('"');
    return singleQuoted(path);
}

} // namespace

AgentLinker::AgentLinker(QString home, Environment environment, QStringList searchPath,
                         QString launcher, std::chrono::milliseconds toolTimeLimit)
    : m_home(std::move(home)), m_environment(std::move(environment)),
      m_searchPath(std::move(searchPath)), m_launcher(std::move(launcher)),
      m_toolTimeLimit(toolTimeLimit)
{
}

// Waits for the login shell through shellSearchPath(), so it must not be called on the UI thread.
// The launcher is a path under TrovellaPaths::root(), and that path is what gets registered with
// the clients.
AgentLinker AgentLinker::live()
{
    const QString home = QDir::homePath();
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    Environment environment;
    for (const QString &key : system.keys())
        environment.insert(key, system.value(key));
    QStringList searchPath = shellSearchPath(home, environment);
    return AgentLinker(home, environment, searchPath,
                       joinPath(TrovellaPaths::root(), QStringLiteral("trovella-mcp")));
}

// Has the user's shell print its PATH, and answers an empty list when the shell does not start or
// prints no marker line.
QStringList AgentLinker::shellPath(const Environment &environment, std::chrono::milliseconds limit)
{
    SessionProcess::Request request;
    request.program = loginShell(environment);
    // -i and -l make the shell both interactive and a login shell, so PATH changes from either
    // kind of startup file count. Those files may print text of their own; the newline before the
    // marker puts it at the start of a line even after unfinished output.
    request.arguments = {QStringLiteral("-ilc"),
                         QStringLiteral("printf '\\n__TROVELLA_PATH__%s\\n' \"$PATH\"")};
    request.environment = processEnvironment(environment);
    request.timeLimit = limit;
    const SessionProcess::Result result = SessionProcess::run(request);
    // Only the start is checked. A shell that ends with a failure status still counts if it
    // printed the marker line.
    if (!result.started)
        return {};

    const QStringList lines = splitLines(QString::fromUtf8(result.output));
    // Searched from the end, because the printf runs after the startup files and its line comes
    // after whatever they printed.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->startsWith(pathMarker))
            return it->mid(pathMarker.size()).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    }
    return {};
}

// The order is the priority, as toolURL() takes the first match: the shell's PATH, this process's
// PATH, common folders under the home folder, then system folders.
QStringList AgentLinker::shellSearchPath(const QString &home, const Environment &environment,
                                         std::chrono::milliseconds shellLimit)
{
    QStringList candidates = shellPath(environment, shellLimit);
    candidates += environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    static const char *const homeFolders[] = {
        ".local/bin", ".claude/local", ".bun/bin", ".volta/bin",
        ".npm-global/bin", ".cargo/bin", ".local/share/pnpm",
    };
    for (const char *folder : homeFolders)
        candidates.append(joinPath(home, QString::fromLatin1(folder)));
    candidates += {
        QStringLiteral("/home/linuxbrew/.linuxbrew/bin"), QStringLiteral("/usr/local/bin"),
        QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/sbin"),
        QStringLiteral("/sbin"), QStringLiteral("/snap/bin"),
    };

    // A relative entry would make the tool depend on the working folder.
    QStringList result;
    for (const QString &folder : std::as_const(candidates)) {
        // Keeping the first of several equal entries preserves that priority.
        if (folder.startsWith(QLatin1Char('/')) && !result.contains(folder))
            result.append(folder);
    }
    return result;
}

// An unset variable gives an empty string, so callers treat unset and empty alike.
QString AgentLinker::variable(const QString &name) const
{
    return m_environment.value(name);
}

// Only builds the path; the file and its folder need not exist.
QString AgentLinker::settingsFile(AgentClient client) const
{
    switch (client.value()) {
    case AgentClient::claudeCode: {
        const QString folder = variable(QStringLiteral("CLAUDE_CONFIG_DIR"));
        // The default lies directly in the home folder. With CLAUDE_CONFIG_DIR set to /c the file
        // is /c/.claude.json.
        return joinPath(folder.isEmpty() ? m_home : folder, QStringLiteral(".claude.json"));
    }
    case AgentClient::codex: {
        const QString folder = variable(QStringLiteral("CODEX_HOME"));
        return joinPath(folder.isEmpty() ? joinPath(m_home, QStringLiteral(".codex")) : folder,
                        QStringLiteral("config.toml"));
    }
    case AgentClient::cursor:
        return joinPath(m_home, QStringLiteral(".cursor/mcp.json"));
    case AgentClient::claudeDesktop: {
        // XDG base directories must be absolute; anything else is ignored.
        QString config = variable(QStringLiteral("XDG_CONFIG_HOME"));
        // An unset variable is empty and fails this test as well, so it also gets the default.
        if (!config.startsWith(QLatin1Char('/')))
            config = joinPath(m_home, QStringLiteral(".config"));
        return joinPath(config, QStringLiteral("Claude/claude_desktop_config.json"));
    }
    }
    return {};
}

// Searches the folders on each call, so a tool installed later into one of them is found without
// building a new linker.
std::optional<QString> AgentLinker::toolURL(AgentClient client) const
{
    const QString tool = client.toolName();
    if (tool.isEmpty())
        return std::nullopt;
    for (const QString &folder : m_searchPath) {
        const QString candidate = joinPath(folder, tool);
        if (AgentLauncher::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

bool AgentLinker::isInstalled(AgentClient client) const
{
    if (toolURL(client))
        return true;
    const QString file = settingsFile(client);
    // By default this file's folder is the home folder itself, whose existence says nothing about
    // the client, so the file must exist. For the other clients their own folder is evidence
    // enough.
    if (client == AgentClient::claudeCode)
        return QFileInfo::exists(file);
    return QFileInfo(QFileInfo(file).path()).isDir();
}

// Answers nullopt alike for a file that is absent, unreadable or malformed and for one without a
// usable entry, so callers cannot tell these apart.
std::optional<QString> AgentLinker::registeredCommand(AgentClient client) const
{
    const FileRead read = readConfiguration(settingsFile(client));
    if (read.state != FileRead::ok)
        return std::nullopt;

    if (client == AgentClient::codex) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(read.bytes);
        // Decoding happens when the result is converted to QString above, so the error flag means
        // something only from here on.
        if (decoder.hasError())
            return std::nullopt;
        return codexCommand(text);
    }

    const Json root = parseJson(read.bytes);
    if (!root.is_object())
        return std::nullopt;
    const auto servers = root.find("mcpServers");
    if (servers == root.end() || !servers->is_object())
        return std::nullopt;
    const auto entry = servers->find(serverName.toStdString());
    if (entry == servers->end() || !entry->is_object())
        return std::nullopt;
    const auto command = entry->find("command");
    if (command == entry->end() || !command->is_string())
        return std::nullopt;
    return QString::fromStdString(command->get<std::string>());
}

// Scans line by line instead of parsing TOML. The first "command" key in the section decides, even
// when its value cannot be read.
std::optional<QString> AgentLinker::codexCommand(const QString &text)
{
    bool inSection = false;
    for (const QString &rawLine : splitLines(text)) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // A prefix test, so a comment may follow the header; a sub-table
            // ("[mcp_servers.trovella.env]") continues with a dot and leaves.
            inSection = line.startsWith(QStringLiteral("[mcp_servers.trovella]"))
                || line.startsWith(QStringLiteral("[mcp_servers.\"trovella\"]"));
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        // The whole key is compared, so a commented-out "# command = ..." does not match.
        // Splitting at the first equals sign leaves later ones in the value.
        if (line.left(equals).trimmed() == QStringLiteral("command"))
            return tomlString(line.mid(equals + 1).trimmed());
    }
    return std::nullopt;
}

// Reads the quoted string at the start of the value and ignores what follows its closing quote,
// such as a comment.
std::optional<QString> AgentLinker::tomlString(const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    const QChar quote = value.at(0);
    if (quote != QLatin1Char('"') && quote != QLatin1Char('\''))
        return std::nullopt;
    const bool basic = quote == QLatin1Char('"');

    qsizetype close = -1;
    for (qsizetype i = 1; i < value.size(); ++i) {
        // Skips the escaped character, so an escaped quote does not end the string. In "a\"b" the
        // quote at index 3 is passed over and the one at index 5 closes, which decodes to a"b.
        if (basic && value.at(i) == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (value.at(i) == quote) {
            close = i;
            break;
        }
    }
    if (close < 0)
        return std::nullopt;
    const QString inner = value.mid(1, close - 1);
    // Single-quoted TOML strings have no escapes, so their text is final.
    if (!basic)
        return inner;

    // TOML's basic-string escapes are JSON's, except \e and \UXXXXXXXX,
    // which are refused here.
    const QByteArray quoted = '"' + inner.toUtf8() + '"';
    const Json decoded = parseJson(quoted);
    if (!decoded.is_string())
        return std::nullopt;
    return QString::fromStdString(decoded.get<std::string>());
}

// The command is meant for a shell, so the launcher is quoted: /home/a/L/trovella-mcp under home
// /home/a gives codex mcp add trovella -- "$HOME/L/trovella-mcp".
std::optional<QString> AgentLinker::setupCommand(AgentClient client) const
{
    const QString word = shellWord(m_launcher, m_home);
    switch (client.value()) {
    case AgentClient::claudeCode:
        return QStringLiteral("claude mcp add --scope user trovella -- ") + word;
    case AgentClient::codex:
        return QStringLiteral("codex mcp add trovella -- ") + word;
    case AgentClient::cursor:
    case AgentClient::claudeDesktop:
        return std::nullopt;
    }
    return std::nullopt;
}

void AgentLinker::connect(AgentClient client) const
{
    // Checked before any file or tool is touched, so a missing server leaves the client's existing
    // registration as it was.
    if (!AgentLauncher::isExecutableFile(m_launcher))
        throw AgentError::noServer();

    switch (client.value()) {
    case AgentClient::cursor:
    case AgentClient::claudeDesktop: {
        const std::string launcher = m_launcher.toStdString();
        editServers(settingsFile(client), [&](Json &servers) {
            // Replaces the whole entry, so nothing of an older one with that name is kept. The
            // list of pairs that start with strings becomes a JSON object.
            servers[serverName.toStdString()] = Json{{"command", launcher}, {"args", Json::array()}};
        });
        return;
    }
    case AgentClient::codex:
        // Arguments are passed as a list, so the launcher goes in unquoted, unlike in
        // setupCommand().
        run(requireTool(client),
            {QStringLiteral("mcp"), QStringLiteral("add"), serverName, QStringLiteral("--"), m_launcher});
        return;
    case AgentClient::claudeCode: {
        // Looked up outside the try block, so a missing tool is reported instead of being
        // swallowed with a failed removal.
        const QString tool = requireTool(client);
        // Adding fails while an entry of that name exists.
        try {
            run(tool, {QStringLiteral("mcp"), QStringLiteral("remove"), QStringLiteral("--scope"),
                       QStringLiteral("user"), serverName});
        } catch (const AgentError &) {
        }
        run(tool, {QStringLiteral("mcp"), QStringLiteral("add"), QStringLiteral("--scope"),
                   QStringLiteral("user"), serverName, QStringLiteral("--"), m_launcher});
        return;
    }
    }
}

// Does not require the launcher to exist, so a registration can be removed after the server is
// gone.
void AgentLinker::disconnect(AgentClient client) const
{
    switch (client.value()) {
    case AgentClient::cursor:
    case AgentClient::claudeDesktop:
        editServers(settingsFile(client),
                    [](Json &servers) { servers.erase(serverName.toStdString()); });
        return;
    case AgentClient::codex:
        run(requireTool(client), {QStringLiteral("mcp"), QStringLiteral("remove"), serverName});
        return;
    case AgentClient::claudeCode:
        run(requireTool(client), {QStringLiteral("mcp"), QStringLiteral("remove"),
                                  QStringLiteral("--scope"), QStringLiteral("user"), serverName});
        return;
    }
}

QString AgentLinker::requireTool(AgentClient client) const
{
    const std::optional<QString> tool = toolURL(client);
    if (!tool)
        throw AgentError::toolNotFound(client.toolName());
    return *tool;
}

// Returns the tool's trimmed output, or throws toolFailed when the tool does not start or does not
// succeed.
QString AgentLinker::run(const QString &tool, const QStringList &arguments) const
{
    SessionProcess::Request request;
    request.program = tool;
    request.arguments = arguments;
    request.environment = processEnvironment(m_environment);
    // Replaces the inherited PATH, so programs the tool itself starts, such as a script's
    // interpreter, are found in the same folders the tool was.
    request.environment.insert(QStringLiteral("PATH"), m_searchPath.join(QLatin1Char(':')));
    request.workingDirectory = m_home;
    // Error messages must land in the output, because the last line is taken from it below.
    request.mergeStandardError = true;
    request.timeLimit = m_toolTimeLimit;
    const SessionProcess::Result result = SessionProcess::run(request);
    if (!result.started)
        throw AgentError::toolFailed(QFileInfo(tool).fileName() + QStringLiteral(" could not be started."));

    const QString output = QString::fromUtf8(result.output).trimmed();
    if (!result.succeeded()) {
        const QStringList lines = splitLines(output);
        // The last non-empty line stands for the failure; a tool that printed nothing gives an
        // empty text, which AgentError allows.
        throw AgentError::toolFailed(lines.isEmpty() ? QString() : lines.last());
    }
    return output;
}

// Reads the file, lets `edit` change a copy of its servers and writes the whole file back. Each
// check that can refuse the content throws before anything is written.
void AgentLinker::editServers(const QString &file, const std::function<void(Json &)> &edit) const
{
    Json root = Json::object();
    const FileRead read = readConfiguration(file);
    // Only a file that is not there may be created; one we cannot read is
    // left as it is.
    if (read.state == FileRead::failed) {
        throw AgentFileError(QStringLiteral("Trovella left %1 alone because it could not read it: %2.")
                                 .arg(file, read.reason));
    }
    // A missing, empty or blank file is treated as an empty object, not as malformed JSON.
    if (read.state == FileRead::ok && !QString::fromUtf8(read.bytes).trimmed().isEmpty()) {
        root = parseJson(read.bytes);
        // Must come before the copy of the servers and json() below, which both recurse once per
        // level.
        if (!root.is_object() || nestsTooDeep(root))
            throw AgentError::unreadableSettings(file);
    }

    Json servers = Json::object();
    if (const auto found = root.find("mcpServers"); found != root.end() && found->is_object())
        servers = *found;
    edit(servers);
    // Only this key is replaced, so the other settings in the root object are written back with
    // it.
    root["mcpServers"] = servers;

    const QString folder = QFileInfo(file).path();
    if (!QDir().mkpath(folder))
        throw AgentFileError(QStringLiteral("Trovella could not create the folder %1.").arg(folder));

    // QSaveFile writes through a symbolic link and gives the temporary file
    // the old file's permission bits before renaming it over the old file.
    // Unbuffered, so a full disk fails the write with the system's text (a
    // buffered one can commit a cut-off file); a short write goes on.
    QSaveFile out(file);
    const QByteArray text = (AgentLinker::json(root) + QLatin1Char('\n')).toUtf8();
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    // Continues after a short write: if 6 of 10 bytes are taken, the next round offers the last 4.
    // A count of 0 or below ends the loop as a failure, so it cannot spin.
    for (qsizetype done = 0; written && done < text.size();) {
        const qint64 n = out.write(text.constData() + done, text.size() - done);
        written = n > 0;
        done += written ? n : 0;
    }
    // Without a successful commit the temporary file is discarded and the old file stays in place.
    if (!written || !out.commit()) {
        throw AgentFileError(QStringLiteral("Trovella could not save %1: %2.").arg(file, out.errorString()));
    }
}

QString AgentLinker::json(const Json &value, const QString &indent)
{
    // Invalid UTF-8 in a string is written as the replacement character; the default handler would
    // throw.
    QString text = QString::fromStdString(value.dump(2, ' ', false, Json::error_handler_t::replace));
    // The first line gets no indent, as the caller places it. Newlines inside JSON strings are
    // written as escapes, so only line ends of the layout are matched.
    if (!indent.isEmpty())
        text.replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
    return text;
}
