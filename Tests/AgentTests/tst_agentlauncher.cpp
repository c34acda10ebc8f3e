/*
 * Checks the clients' raw names, the error texts and the upkeep of the launcher link. The
 * refresh() table sets up one starting state per row at the link path, runs AgentLauncher::refresh
 * and then inspects the path with readlink and lstat, because following the link would hide what
 * changed. bundledServer() places different things beside the test program, since that is where
 * the server is looked for. Each `_data` function supplies the rows for the test of the same name.
 */
#include "AgentClient.h"
#include "AgentError.h"
#include "AgentLauncher.h"

#include "AgentFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace AgentFixtures;

namespace {

// What lies at the link path before a refresh.
enum class Before { nothing, linkToServer, linkToOld, danglingLink, regularFile, linkViaOtherPath, folder, noLibraryFolder };

// Returns the text stored in the link, unresolved, so two links that reach the same file by
// different paths compare as different. Anything that is not a link, or is missing, gives a null
// string. readlink does not terminate the buffer, so the returned length is needed.
QString linkTarget(const QString &path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(buffer, length));
}

// lstat gives the inode of the link itself and not of its target. Comparing the value before and
// after tells an untouched link from one recreated with the same text; 0 means that nothing is
// there.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// Must stand outside the unnamed namespace, because the macro specialises a Qt template at global
// scope.
Q_DECLARE_METATYPE(Before)

class TestAgentLauncher : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }

    void clientRawValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("displayName");
        QTest::newRow("claude-code") << "claude-code" << true << "Claude Code";
        QTest::newRow("codex") << "codex" << true << "Codex";
        QTest::newRow("cursor") << "cursor" << true << "Cursor";
        QTest::newRow("claude-desktop") << "claude-desktop" << true << "Claude Desktop";
        // Matching is exact: another case, an underscore or the display name is refused. "Codex"
        // fails although "codex" is valid.
        QTest::newRow("other case") << "Claude-Code" << false << "";
        QTest::newRow("underscore") << "claude_code" << false << "";
        QTest::newRow("display name") << "Codex" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }

    void clientRawValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, displayName);
        const std::optional<AgentClient> client = AgentClient::fromRawValue(text);
        QCOMPARE(client.has_value(), valid);
        // The round trip is checked for accepted texts alone; a refused one leaves no client to
        // ask.
        if (client) {
            QCOMPARE(client->rawValue(), text);
            QCOMPARE(client->id(), text);
            QCOMPARE(client->displayName(), displayName);
        }
    }

    void clientOrderAndTools()
    {
        QStringList raw, tools;
        for (AgentClient client : AgentClient::allCases()) {
            raw << client.rawValue();
            tools << client.toolName();
        }
        // Expected lists elsewhere in these tests rely on this order. Clients without a
        // command-line tool report an empty name and not a missing one.
        QCOMPARE(raw, QStringList({"claude-code", "codex", "cursor", "claude-desktop"}));
        QCOMPARE(tools, QStringList({"claude", "codex", "", ""}));
    }

    void errorTexts_data()
    {
        // Selects the factory function in errorTexts(): 0 toolNotFound, 1 toolFailed, 2
        // unreadableSettings, 3 noServer, which ignores the payload.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("text");
        QTest::newRow("tool not found") << 0 << "claude"
            << "Trovella could not find the claude command. Copy the setup command and run it in your terminal.";
        QTest::newRow("tool failed with text") << 1 << "Error: already exists" << "Error: already exists";
        // A tool that printed nothing gets a fixed sentence, so the user does not see an empty
        // message.
        QTest::newRow("tool failed silently") << 1 << "" << "The agent did not accept the change.";
        QTest::newRow("unreadable settings") << 2 << "/h/.cursor/mcp.json"
            << "Trovella left /h/.cursor/mcp.json alone because it could not read it as JSON.";
        QTest::newRow("no server") << 3 << ""
            << "This copy of Trovella has no server to connect. Reinstall Trovella and reopen it.";
    }

    void errorTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, payload);
        QFETCH(QString, text);
        const AgentError error = kind == 0 ? AgentError::toolNotFound(payload)
            : kind == 1                    ? AgentError::toolFailed(payload)
            : kind == 2                    ? AgentError::unreadableSettings(payload)
                                           : AgentError::noServer();
        QCOMPARE(error.errorDescription(), text);
        // Code that catches the error as a std::exception must see the same text, in UTF-8.
        QCOMPARE(QString::fromUtf8(error.what()), text);
    }

    void errorEquality()
    {
        QVERIFY(AgentError::toolFailed("a") == AgentError::toolFailed("a"));
        QVERIFY(!(AgentError::toolFailed("a") == AgentError::toolFailed("b")));
        // The payloads are equal here, so the kind must take part in the comparison.
        QVERIFY(!(AgentError::toolFailed("claude") == AgentError::toolNotFound("claude")));
    }

    void refresh_data()
    {
        QTest::addColumn<Before>("before");
        QTest::addColumn<bool>("hasServer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("targetAfter"); // "server", "old", "" (no link)
        QTest::newRow("no server, nothing there") << Before::nothing << false << false << "";
        // Without a server of its own, refresh keeps a link that still leads to a working copy and
        // reports true. In the next row the dangling link is kept as well, but the result is
        // false.
        QTest::newRow("no server, link to an older copy") << Before::linkToOld << false << true << "old";
        QTest::newRow("no server, dangling link") << Before::danglingLink << false << false << "dangling";
        QTest::newRow("already right") << Before::linkToServer << true << true << "server";
        QTest::newRow("points elsewhere") << Before::linkToOld << true << true << "server";
        QTest::newRow("dangling link") << Before::danglingLink << true << true << "server";
        QTest::newRow("regular file") << Before::regularFile << true << true << "server";
        // The link already reaches the right file through another folder name, yet it must be
        // rewritten to the direct path.
        QTest::newRow("same file by another path") << Before::linkViaOtherPath << true << true << "server";
        // A folder is not replaced: the call reports false and the folder stays.
        QTest::newRow("folder in the way") << Before::folder << true << false << "";
        QTest::newRow("library folder missing") << Before::noLibraryFolder << true << true << "server";
    }

    void refresh()
    {
        QFETCH(Before, before);
        QFETCH(bool, hasServer);
        QFETCH(bool, result);
        QFETCH(QString, targetAfter);

        QTemporaryDir dir;
        const QString root = dir.path();
        const QString server = root + "/app/trovella-mcp";
        const QString old = root + "/old/trovella-mcp";
        const QString dangling = root + "/gone/trovella-mcp";
        QVERIFY(writeScript(server, "exit 0\n"));
        QVERIFY(writeScript(old, "exit 0\n"));
        // A second name for the app folder, used by linkViaOtherPath.
        QVERIFY(QFile::link(root + "/app", root + "/applink"));

        const QString library = root + "/library/deeper";
        const QString link = library + "/trovella-mcp";
        // When skipped, both "library" and "deeper" are missing, so refresh must create more than
        // one level.
        if (before != Before::noLibraryFolder)
            QVERIFY(QDir().mkpath(library));
        switch (before) {
        case Before::nothing:
        case Before::noLibraryFolder: break;
        case Before::linkToServer: QVERIFY(QFile::link(server, link)); break;
        case Before::linkToOld: QVERIFY(QFile::link(old, link)); break;
        case Before::danglingLink: QVERIFY(QFile::link(dangling, link)); break;
        case Before::regularFile: QVERIFY(writeFile(link, "old contents")); break;
        case Before::linkViaOtherPath: QVERIFY(QFile::link(root + "/applink/trovella-mcp", link)); break;
        case Before::folder: QVERIFY(QDir().mkpath(link)); break;
        }
        const ino_t inodeBefore = inodeOf(link);

        QCOMPARE(AgentLauncher::refresh(hasServer ? std::optional<QString>(server) : std::nullopt, link), result);

        const QString expectedTarget = targetAfter == "server" ? server
            : targetAfter == "old"                            ? old
            : targetAfter == "dangling"                       ? dangling
                                                              : QString();
        QCOMPARE(linkTarget(link), expectedTarget);
        // A link that is already right, or that has no server to replace it, must not be recreated
        // even with the same target. Where nothing was there, both values are 0.
        if (before == Before::linkToServer || !hasServer)
            QCOMPARE(inodeOf(link), inodeBefore);
        // linkTarget() gives a null string for a folder and for a missing path alike, so the
        // folder needs its own check.
        if (before == Before::folder)
            QVERIFY(QFileInfo(link).isDir());
        if (!hasServer && before == Before::nothing)
            QVERIFY(!QFileInfo::exists(link));
        // No temporary link is ever left behind.
        const QStringList entries = QDir(library).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // exists() follows links and is false for a dangling one, hence the added isSymLink().
        // Hidden and system entries are listed so that a leftover under any name shows up.
        QCOMPARE(entries, QFileInfo::exists(link) || QFileInfo(link).isSymLink() ? QStringList{"trovella-mcp"} : QStringList{});
    }

    void bundledServer_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<bool>("found");
        // An empty kind matches no branch in bundledServer(), so nothing is placed beside the
        // program.
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("executable file") << QByteArray("script") << true;
        QTest::newRow("not executable") << QByteArray("plain") << false;
        QTest::newRow("folder") << QByteArray("folder") << false;
        QTest::newRow("link to an executable") << QByteArray("link") << true;
    }

    // The test program stands in for the app: the server is looked for
    // beside its executable.
    void bundledServer()
    {
        QFETCH(QByteArray, kind);
        QFETCH(bool, found);
        const QString path = QCoreApplication::applicationDirPath() + "/trovella-mcp";
        // Declared outside the branches so that the link's target still exists when
        // bundledServer() is called.
        QTemporaryDir elsewhere;
        // Clears what an interrupted run may have left: remove() takes a file or link, rmdir() an
        // empty folder, and each fails quietly on the other kind.
        QFile::remove(path);
        QDir().rmdir(path);
        if (kind == "script")
            QVERIFY(writeScript(path, "exit 0\n"));
        else if (kind == "plain")
            QVERIFY(writeFile(path, "exit 0\n"));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (kind == "link") {
            QVERIFY(writeScript(elsewhere.path() + "/server", "exit 0\n"));
            QVERIFY(QFile::link(elsewhere.path() + "/server", path));
        }
        const std::optional<QString> server = AgentLauncher::bundledServer();
        // The result is kept and the path cleaned up before any comparison, because a failing
        // QCOMPARE returns at once and would leave the item beside the test program.
        const bool wasFound = server.has_value();
        QFile::remove(path);
        QDir().rmdir(path);
        QCOMPARE(wasFound, found);
        // For a link, the answer must be the link's own path and not the file it leads to.
        if (server)
            QCOMPARE(*server, path);
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestAgentLauncher)
#include "tst_agentlauncher.moc"
