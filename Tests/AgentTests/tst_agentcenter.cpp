/*
 * Drives AgentCenter through its callback-based calls and checks the state it publishes
 * afterwards: statuses, working clients, failures and the just-connected set. The center gets its
 * linker from a factory lambda, which lets the tests count, delay and redirect the build. Accepted
 * actions are awaited by running the event loop, while refused ones must have called back before
 * the call returns. Fake command-line tools and files in one temporary folder decide how each
 * action ends.
 */
#include "AgentCenter.h"
#include "AgentError.h"

#include "AgentFixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace AgentFixtures;

// Lets QVariant carry the expected status lists from statuses_data() to statuses().
Q_DECLARE_METATYPE(AgentStatus)

class TestAgentCenter : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_home;
    QString m_launcher;
    QString m_tools;
    AgentScene m_scene;

    // A factory for a linker on the test's home folder; `built` counts calls.
    AgentCenter::LinkerFactory factory(QStringList searchPath = {}, AgentLinker::Environment environment = {},
                                       std::atomic<int> *built = nullptr) const
    {
        // Copied into locals because naming the members inside the lambda would capture `this` and
        // read them whenever the factory runs. `built` remains a plain pointer, so the counter
        // must outlive every use of the factory.
        const QString home = m_home, launcher = m_launcher;
        return [=] {
            if (built) {
                ++*built;
                QThread::msleep(100); // lets calls overlap while the first build runs
            }
            return AgentLinker(home, environment, searchPath, launcher);
        };
    }

    // Waits for an asynchronous call that reports through `done`.
    template <typename Call>
    bool finish(Call call)
    {
        // Works for both kinds of call: a callback that runs at once leaves `done` true before the
        // wait starts, and a queued one is delivered because qWaitFor runs the event loop. A
        // timeout of 10 seconds gives false.
        bool done = false;
        call([&done] { done = true; });
        return QTest::qWaitFor([&] { return done; }, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Code that reads the process's HOME then lands in the temporary folder and not in the
        // files of whoever runs the tests.
        qputenv("HOME", QFile::encodeName(m_dir.path() + "/realhome"));
    }

    // Qt Test calls this before each test function and each data row, so the rows of statuses() do
    // not share a scene build.
    void init()
    {
        QVERIFY(m_scene.build(m_dir.path()));
        m_home = m_scene.home;
        m_tools = m_scene.tools;
        m_launcher = m_scene.launcher;
    }

    void statuses_data()
    {
        QTest::addColumn<bool>("configurations");
        QTest::addColumn<bool>("tools");
        QTest::addColumn<QList<AgentStatus>>("expected");
        using S = AgentStatus;
        // The lists follow AgentClient::allCases(): Claude Code, Codex, Cursor, Claude Desktop.
        QTest::newRow("nothing") << false << false
                                 << QList<S>{S::notInstalled, S::notInstalled, S::notInstalled, S::notInstalled};
        // Without tools on the search path the command-line clients are
        // judged by their configuration alone.
        QTest::newRow("configurations, no tools") << true << false
                                                  << QList<S>{S::connected, S::notConnected, S::broken, S::notInstalled};
        QTest::newRow("tools, no configurations") << false << true
                                                  << QList<S>{S::notConnected, S::notConnected, S::notInstalled, S::notInstalled};
    }

    void statuses()
    {
        QFETCH(bool, configurations);
        QFETCH(bool, tools);
        QFETCH(QList<AgentStatus>, expected);
        AgentLinker::Environment environment;
        // Gives three clients different states: Claude Code names the current launcher
        // (connected), Codex has a folder but no config.toml (notConnected), and Cursor names a
        // program that does not exist (broken). Claude Desktop gets nothing and stays
        // notInstalled.
        if (configurations) {
            QVERIFY(writeFile(m_home + "/.claude.json",
                              "{\"mcpServers\":{\"trovella\":{\"command\":\"" + m_launcher.toUtf8() + "\"}}}"));
            QVERIFY(QDir().mkpath(m_dir.path() + "/codexhome"));
            environment.insert("CODEX_HOME", m_dir.path() + "/codexhome");
            QVERIFY(writeFile(m_home + "/.cursor/mcp.json",
                              "{\"mcpServers\":{\"trovella\":{\"command\":\"/deleted/copy/trovella-mcp\"}}}"));
        }
        // The tools folder is on the search path in every row; this switch decides whether the two
        // commands are put into it.
        if (tools) {
            QVERIFY(writeScript(m_tools + "/claude", "exit 0\n"));
            QVERIFY(writeScript(m_tools + "/codex", "exit 0\n"));
        }

        AgentCenter center(factory({m_tools}, environment));
        QSignalSpy statusesChanged(&center, &AgentCenter::statusesChanged);
        // Constructing the center builds nothing: the maps are empty and there is no linker until
        // the first call needs one.
        QVERIFY(center.statuses().isEmpty());
        QVERIFY(center.setupCommands().isEmpty());
        QVERIFY(!center.linker());

        QVERIFY(finish([&](auto done) { center.refresh(done); }));
        // One refresh announces the four statuses with a single signal, not with one per client.
        QCOMPARE(statusesChanged.size(), 1);
        QList<AgentStatus> statuses;
        // The -1 default matches no expected status, so a client missing from the map fails the
        // comparison.
        for (AgentClient client : AgentClient::allCases())
            statuses.append(center.statuses().value(client, AgentStatus(-1)));
        QCOMPARE(statuses, expected);
        QCOMPARE(center.setupCommands().keys(), QList<AgentClient>({AgentClient::claudeCode, AgentClient::codex}));
        QVERIFY(center.linker());
    }

    void connectCursor()
    {
        AgentCenter center(factory());
        bool done = false;
        center.connect(AgentClient::cursor, [&] { done = true; });
        // Checked before the event loop has run: connect() must mark the client as working before
        // it returns.
        QVERIFY(center.working().contains(AgentClient::cursor));
        QTRY_VERIFY(done);
        QVERIFY(center.working().isEmpty());
        QVERIFY(center.failures().isEmpty());
        QCOMPARE(center.justConnected(), AgentClientSet{AgentClient::cursor});
        // The connect itself updates the status; no refresh() was called.
        QCOMPARE(center.statuses().value(AgentClient::cursor), AgentStatus::connected);
    }

    void failedConnect()
    {
        QFile::remove(m_launcher);
        AgentCenter center(factory());
        QVERIFY(finish([&](auto done) { center.connect(AgentClient::cursor, done); }));
        QCOMPARE(center.failures().value(AgentClient::cursor), AgentError::noServer().errorDescription());
        QVERIFY(center.justConnected().isEmpty());
        // Even a failed action leaves a status for each of the four clients.
        QCOMPARE(center.statuses().size(), 4);

        // The next action starts without the old failure.
        QVERIFY(QFile::link(m_scene.server, m_launcher));
        QVERIFY(finish([&](auto done) { center.connect(AgentClient::cursor, done); }));
        QVERIFY(!center.failures().contains(AgentClient::cursor));
        QCOMPARE(center.justConnected(), AgentClientSet{AgentClient::cursor});
    }

    void failedDisconnect()
    {
        AgentCenter center(factory());
        QVERIFY(finish([&](auto done) { center.connect(AgentClient::cursor, done); }));
        QCOMPARE(center.justConnected(), AgentClientSet{AgentClient::cursor});
        const QString file = m_home + "/.cursor/mcp.json";
        // A folder in place of the settings file makes the disconnect fail on reading, whatever
        // rights the test runs with.
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file));

        QVERIFY(finish([&](auto done) { center.disconnect(AgentClient::cursor, done); }));
        QVERIFY(center.failures().value(AgentClient::cursor).startsWith("Trovella left " + file));
        // The failed disconnect also takes back the mark set by the earlier connect.
        QVERIFY(center.justConnected().isEmpty());
    }

    void toolNotFound()
    {
        // The default factory has an empty search path, so a codex command installed on the
        // machine cannot be found.
        AgentCenter center(factory());
        QVERIFY(finish([&](auto done) { center.connect(AgentClient::codex, done); }));
        QCOMPARE(center.failures().value(AgentClient::codex), AgentError::toolNotFound("codex").errorDescription());
        QVERIFY(center.justConnected().isEmpty());
    }

    // While a client's action runs, further actions for it are refused and
    // change nothing; the refused connect must not mark it connected.
    void oneActionPerClient()
    {
        const QString log = m_dir.path() + "/runs";
        const QString release = m_dir.path() + "/release";
        // The fake tool logs its second argument, "remove" or "add", and an add then blocks until
        // the release file appears. Sleep needs its full path because PATH holds just the tools
        // folder.
        QVERIFY(writeScript(m_tools + "/claude",
                            "echo \"$2\" >> '" + QFile::encodeName(log) + "'\n"
                            "if [ \"$2\" = add ]; then while [ ! -e '" + QFile::encodeName(release)
                                + "' ]; do /bin/sleep 0.05; done; fi\nexit 0\n"));
        AgentCenter center(factory({m_tools}));
        bool first = false;
        center.connect(AgentClient::claudeCode, [&] { first = true; });
        // Once "add" is logged, the first action is known to be blocked inside the tool.
        QTRY_VERIFY(readFile(log).contains("add"));

        bool second = false, third = false;
        center.connect(AgentClient::claudeCode, [&] { second = true; });
        center.disconnect(AgentClient::claudeCode, [&] { third = true; });
        // No event loop runs between the calls and these checks, so a refusal must report
        // synchronously.
        QVERIFY(second);
        QVERIFY(third);
        QVERIFY(center.justConnected().isEmpty());
        QCOMPARE(center.working(), AgentClientSet{AgentClient::claudeCode});

        // Another client is not held up.
        QVERIFY(finish([&](auto done) { center.connect(AgentClient::cursor, done); }));
        QVERIFY(!first);

        QVERIFY(writeFile(release, ""));
        QTRY_VERIFY(first);
        QCOMPARE(center.justConnected(), AgentClientSet({AgentClient::claudeCode, AgentClient::cursor}));
        QVERIFY(center.failures().isEmpty());
        // One remove and one add belong to the first connect. A refused call that still reached
        // the tool would add another line.
        QCOMPARE(readFile(log), QByteArray("remove\nadd\n"));
    }

    void linkerBuiltOnce()
    {
        std::atomic<int> built = 0;
        AgentCenter center(factory({}, {}, &built));
        int finished = 0;
        // The three calls are made without returning to the event loop, and the build takes at
        // least 100 ms, so they overlap and must share it. The later fourth call must reuse the
        // same linker.
        center.refresh([&] { ++finished; });
        center.refresh([&] { ++finished; });
        center.connect(AgentClient::cursor, [&] { ++finished; });
        QTRY_COMPARE(finished, 3);
        QCOMPARE(built.load(), 1);
        center.refresh([&] { ++finished; });
        QTRY_COMPARE(finished, 4);
        QCOMPARE(built.load(), 1);
    }

    // Quitting waits for the work under way; nothing starts afterwards.
    void shutdownJoinsTheWork()
    {
        // Both flags are declared before the center because its factory lambda refers to them
        // until the center is destroyed.
        std::atomic<int> built = 0;
        std::atomic<bool> buildEnded = false;
        const AgentCenter::LinkerFactory slow = factory({}, {}, &built);
        AgentCenter center([&] {
            AgentLinker linker = slow();
            QThread::msleep(200);
            buildEnded = true;
            return linker;
        });
        bool refreshed = false;
        center.refresh([&] { refreshed = true; });
        // The counter rises at the start of a build that then sleeps for 100 and 200 ms. Shutdown
        // is therefore called with the build still running, and buildEnded shows that it waited.
        QTRY_COMPARE(built.load(), 1);
        center.shutdown();
        QVERIFY(buildEnded);
        center.refresh([&] { refreshed = true; });
        // Leaves time for a late callback to arrive: neither the refresh cut short by shutdown nor
        // the one made after it may report.
        QTest::qWait(300);
        QVERIFY(!refreshed);
        QCOMPARE(built.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAgentCenter)
#include "tst_agentcenter.moc"
