// The Agents settings tab and its rows, against an agent center whose
// linker works on a temporary home folder.

#include "AgentCenter.h"
#include "AgentRow.h"
#include "AgentSettingsTab.h"
#include "CopyButton.h"
#include "FakePasteboard.h"
#include "IconNote.h"
#include "MiddleTruncatedLabel.h"
#include "TrovellaPaths.h"

#include "AgentFixtures.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace AgentFixtures;

// Lets a State travel in a QVariant, which the "state" column of rowStates_data needs. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(AgentRow::State)

namespace {

using Mark = AgentRow::State::Mark;
using Primary = AgentRow::State::Primary;

// Builds the state a row should show, in the order the table below reads best. `menu` uses "-" for
// a separator, the same notation that entries() gives for a real menu.
AgentRow::State expect(Mark mark, const QString &caption, bool warning, Primary primary, QStringList menu,
                       bool spinner = false)
{
    AgentRow::State state;
    state.mark = mark;
    state.caption = caption;
    state.captionWarning = warning;
    state.primary = primary;
    state.menu = std::move(menu);
    state.spinner = spinner;
    return state;
}

// Flattens a live menu into its texts so that it can be compared with a plain list; the position
// of each separator counts too.
QStringList entries(QMenu *menu)
{
    QStringList list;
    for (QAction *a : menu->actions())
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

} // namespace

// Every test starts from a freshly built scene, while the library path in the environment and the
// fake pasteboard are set up once for the whole run. The tests for the tab build their own center
// from factory(), so what one of them connects does not reach the next.
class TestAgentSettings : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    AgentScene scene;
    // Shared by all the tests and not reset between them, so a test has to compare write counts
    // with an earlier reading rather than with a fixed number.
    FakePasteboard pasteboard;

    // The paths are copied into locals first, so the returned function holds their values and not
    // a pointer to this object. They are read when factory() is called, which must be after init()
    // has built the scene.
    AgentCenter::LinkerFactory factory() const
    {
        const QString home = scene.home, launcher = scene.launcher;
        return [=] { return AgentLinker(home, {}, {}, launcher); };
    }

private slots:
    // The folders add 130 characters to the temporary folder's path and "/trovella-mcp" another
    // 13, so the link path exceeds the 140 that longLinkPath asks for wherever the temporary
    // folder lies. This path is not scene.launcher: the tab shows this one, while the linker from
    // factory() writes the other.
    void initTestCase()
    {
        // Deep enough that the agent server's path cannot fit the tab.
        qputenv("TROVELLA_HOME",
                QFile::encodeName(dir.path() + "/" + QString(60, 'a') + "/" + QString(60, 'b') + "/library"));
        Pasteboard::setGeneral(&pasteboard);
    }
    // The pasteboard is a member of this object, so it is detached before it is destroyed.
    void cleanupTestCase() { Pasteboard::setGeneral(nullptr); }

    // Qt Test runs this before each test and each data row. Because build() deletes the old tree,
    // no .cursor or .codex folder is left over from an earlier test.
    void init() { QVERIFY(scene.build(dir.path())); }

    void rowStates_data()
    {
        // Clients and statuses travel as int, which lets -1 stand for a status that is still
        // unknown; rowStates turns them back into their enum types.
        QTest::addColumn<int>("client");
        QTest::addColumn<int>("status"); // -1: not determined yet
        QTest::addColumn<bool>("working");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("justConnected");
        QTest::addColumn<bool>("setupCommand");
        QTest::addColumn<AgentRow::State>("state");

        const int code = AgentClient::claudeCode, codex = AgentClient::codex, cursor = AgentClient::cursor,
                  desktop = AgentClient::claudeDesktop;
        const int notInstalled = int(AgentStatus::notInstalled), notConnected = int(AgentStatus::notConnected),
                  connected = int(AgentStatus::connected), broken = int(AgentStatus::broken);
        // The menu of a connected client that has a setup command. Without such a command the copy
        // entry is missing, as in the "connected earlier, json client" row.
        const QStringList linkedMenu{"Connect Again", "Copy Setup Command", "-", "Disconnect"};

        // A setup command is given here, yet nothing is offered: until the status is known the row
        // has neither a button nor a menu.
        QTest::newRow("not determined yet") << code << -1 << false << "" << false << true
                                            << expect(Mark::symbol, "Checking\u2026", false, Primary::none, {});
        // Together with the next row this shows that, for a client that is not installed, the
        // caption and the copy button depend on whether there is a setup command.
        QTest::newRow("command-line client not found")
            << code << notInstalled << false << "" << false << true
            << expect(Mark::symbol, "Not found on this computer", false, Primary::copyCommand, {});
        QTest::newRow("not installed without a command")
            << cursor << notInstalled << false << "" << false << false
            << expect(Mark::symbol, "Not installed", false, Primary::none, {});
        // Connecting is the main control here, so the copy command moves into the menu.
        QTest::newRow("codex not connected")
            << codex << notConnected << false << "" << false << true
            << expect(Mark::symbol, "Not connected", false, Primary::connect, {"Copy Setup Command"});
        QTest::newRow("claude desktop not connected")
            << desktop << notConnected << false << "" << false << false
            << expect(Mark::symbol, "Not connected", false, Primary::connect, {});
        // The work in progress wins over both the old failure and the status: the Connect button
        // goes away, so a second click cannot start the same work again.
        QTest::newRow("working hides a stale failure")
            << cursor << notConnected << true << "It failed before." << false << false
            << expect(Mark::symbol, "Working\u2026", false, Primary::none, {}, true);
        QTest::newRow("just connected")
            << code << connected << false << "" << true << true
            << expect(Mark::check, "Connected. Start a new session to use it.", false, Primary::none, linkedMenu);
        QTest::newRow("connected earlier, json client")
            << cursor << connected << false << "" << false << false
            << expect(Mark::check, "Connected", false, Primary::none, {"Connect Again", "-", "Disconnect"});
        // Reconnect is the main control, so the menu has no "Connect Again". With Disconnect as
        // its only entry it has no separator either; the next row has one because the copy entry
        // comes before it.
        QTest::newRow("broken json client")
            << desktop << broken << false << "" << false << false
            << expect(Mark::warning, "Connected to a copy of Trovella that is no longer there", true,
                      Primary::reconnect, {"Disconnect"});
        QTest::newRow("broken command-line client")
            << codex << broken << false << "" << false << true
            << expect(Mark::warning, "Connected to a copy of Trovella that is no longer there", true,
                      Primary::reconnect, {"Copy Setup Command", "-", "Disconnect"});
        // The failure replaces the caption and turns it into a warning, but the mark and the
        // Connect button still follow the status, so the user can try again.
        QTest::newRow("failed connect keeps the status's controls")
            << cursor << notConnected << false << "Trovella left ~/.cursor/mcp.json alone." << false << false
            << expect(Mark::symbol, "Trovella left ~/.cursor/mcp.json alone.", true, Primary::connect, {});
    }

    void rowStates()
    {
        QFETCH(int, client);
        QFETCH(int, status);
        QFETCH(bool, working);
        QFETCH(QString, failure);
        QFETCH(bool, justConnected);
        QFETCH(bool, setupCommand);
        QFETCH(AgentRow::State, state);
        // Every row passes the same command text, even for clients other than Codex, because the
        // state depends only on whether there is a command. A status of -1 and an empty failure
        // become nullopt.
        const AgentRow::State shown = AgentRow::state(
            AgentClient::Value(client), status < 0 ? std::nullopt : std::optional(AgentStatus(status)), working,
            failure.isEmpty() ? std::nullopt : std::optional(failure), justConnected,
            setupCommand ? std::optional(QStringLiteral("codex mcp add trovella -- /x")) : std::nullopt);
        // The fields are compared one by one, so a failed row names the field that differs.
        QCOMPARE(shown.caption, state.caption);
        QCOMPARE(shown.menu, state.menu);
        QCOMPARE(int(shown.mark), int(state.mark));
        QCOMPARE(int(shown.primary), int(state.primary));
        QCOMPARE(shown.captionWarning, state.captionWarning);
        QCOMPARE(shown.spinner, state.spinner);
    }

    // Only a missing server is a problem to report; a path, even an odd one, gives none.
    void serverProblem()
    {
        QCOMPARE(AgentSettingsTab::serverProblem(std::nullopt),
                 std::optional<QString>("This copy of Trovella was built without its agent server. Build it with make."));
        // The path of a translocated macOS app means nothing here.
        QCOMPARE(AgentSettingsTab::serverProblem(QStringLiteral("/private/AppTranslocation/x/trovella-mcp")),
                 std::nullopt);
    }

    void tabFollowsTheCenter()
    {
        // This folder is what makes Cursor count as installed. Claude Desktop gets none and stays
        // "Not installed" below.
        QVERIFY(QDir().mkpath(scene.home + "/.cursor"));
        // Declared before the window, so that the tab, which refers to the center, is destroyed
        // first.
        AgentCenter center(factory());
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *tab = new AgentSettingsTab(center, &window);
        layout->addWidget(tab);

        AgentRow *code = tab->row(AgentClient::claudeCode);
        AgentRow *cursor = tab->row(AgentClient::cursor);
        // Nothing has been looked up before the tab is shown, so the row has no control to press
        // yet.
        QCOMPARE(code->captionLabel()->text(), QStringLiteral("Checking\u2026"));
        QVERIFY(!code->primaryControl());

        // Shown: the statuses are worked out.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The statuses arrive through the event loop, hence the wait. The captions of the other
        // rows are then compared without waiting, so the test counts on all of them being in place
        // once Cursor's is.
        QTRY_COMPARE(cursor->captionLabel()->text(), QStringLiteral("Not connected"));
        QCOMPARE(code->captionLabel()->text(), QStringLiteral("Not found on this computer"));
        auto *copy = qobject_cast<CopyButton *>(code->primaryControl());
        QVERIFY(copy);
        QVERIFY(copy->copyText().startsWith("claude mcp add --scope user trovella -- "));
        QCOMPARE(tab->row(AgentClient::claudeDesktop)->captionLabel()->text(), QStringLiteral("Not installed"));

        // Connect Cursor: its configuration names the agent server link.
        auto *connect = qobject_cast<QAbstractButton *>(cursor->primaryControl());
        QVERIFY(connect);
        QCOMPARE(connect->accessibleName(), QStringLiteral("Connect Cursor"));
        // The connection is made after the click returns, so its outcome has to be waited for.
        connect->click();
        QTRY_COMPARE(cursor->captionLabel()->text(), QStringLiteral("Connected. Start a new session to use it."));
        QCOMPARE(int(cursor->shown().mark), int(Mark::check));
        QVERIFY(!cursor->primaryControl());
        QCOMPARE(entries(cursor->menu()), (QStringList{"Connect Again", "-", "Disconnect"}));
        // Reads the file that was really written in the temporary home, which shows that the
        // launcher path given to factory() reached it.
        QVERIFY(readFile(scene.home + "/.cursor/mcp.json").contains(scene.launcher.toUtf8()));

        // Disconnect is taken by its place as the last entry, which the comparison of the menu
        // above has just confirmed. The .cursor folder remains, so the row goes back to "Not
        // connected" and not to "Not installed".
        cursor->menu()->actions().last()->trigger();
        QTRY_COMPARE(cursor->captionLabel()->text(), QStringLiteral("Not connected"));

        // Back in the app after installing Codex elsewhere: the tab looks again.
        QVERIFY(QDir().mkpath(scene.home + "/.codex"));
        // Emitted by hand, so the test does not depend on the window system really activating the
        // application.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(tab->row(AgentClient::codex)->captionLabel()->text(), QStringLiteral("Not connected"));
        QCOMPARE(entries(tab->row(AgentClient::codex)->menu()), QStringList{"Copy Setup Command"});
        tab->row(AgentClient::codex)->menu()->actions().first()->trigger();
        QVERIFY(pasteboard.text()->startsWith("codex mcp add trovella -- "));
    }

    // A long library path is cut in the middle; the controls stay in view.
    void longLinkPath()
    {
        const QString full = TrovellaPaths::root() + "/trovella-mcp";
        // A precondition of the test: a path short enough to fit would not be cut, and the check
        // for the ellipsis would fail for the wrong reason.
        QVERIFY(full.size() > 140);
        AgentCenter center(factory());
        QWidget window;
        window.resize(540, 900); // the settings pane's width
        auto *layout = new QVBoxLayout(&window);
        auto *tab = new AgentSettingsTab(center, &window);
        layout->addWidget(tab);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(tab->linkPath()->fullText(), full);
        QCOMPARE(tab->linkPath()->toolTip(), full);
        // The ellipsis shows that the text was cut, and the ending that follows shows that the
        // file name survived the cut.
        QVERIFY(tab->linkPath()->shownText().contains(QChar(0x2026)));
        QVERIFY(tab->linkPath()->shownText().endsWith("trovella-mcp"));
        // The button's rectangle in window coordinates. contains() wants all of it inside, so a
        // button pushed even partly past the edge by the long path fails the test.
        const QRect copy(tab->linkCopyButton()->mapTo(&window, QPoint()), tab->linkCopyButton()->size());
        QVERIFY(window.rect().contains(copy));
        for (AgentRow *row : tab->findChildren<AgentRow *>())
            QVERIFY(window.rect().contains(QRect(row->mapTo(&window, QPoint()), row->size())));
        // The copy must be the full path, not the shortened text on screen.
        tab->linkCopyButton()->click();
        QCOMPARE(pasteboard.text(), std::optional(full));
    }

    // Uses a tab that is never shown: the link path and its button work without any client status.
    void copyButtons()
    {
        AgentCenter center(factory());
        AgentSettingsTab tab(center);
        QCOMPARE(tab.linkPath()->fullText(), TrovellaPaths::root() + "/trovella-mcp");
        CopyButton *link = tab.linkCopyButton();
        QCOMPARE(link->accessibleName(), QStringLiteral("Copy"));
        QCOMPARE(link->toolTip(), QStringLiteral("Copy"));
        const int writes = pasteboard.writes();
        link->click();
        QCOMPARE(pasteboard.writes(), writes + 1);
        QCOMPARE(pasteboard.text(), std::optional(TrovellaPaths::root() + "/trovella-mcp"));
        QVERIFY(link->copied());
        QCOMPARE(link->accessibleName(), QStringLiteral("Copied"));
        // The "Copied" state ends by itself, so the test waits up to three seconds for it to pass
        // and then checks that the name has returned.
        QTRY_VERIFY_WITH_TIMEOUT(!link->copied(), 3000);
        QCOMPARE(link->accessibleName(), QStringLiteral("Copy"));

        // A button with a title reports the copy in its visible text, where the link button above
        // is checked by its accessible name.
        CopyButton titled(QStringLiteral("claude mcp add"), QStringLiteral("Copy Command"));
        titled.click();
        QCOMPARE(titled.text(), QStringLiteral("Copied"));
        QCOMPARE(pasteboard.text(), std::optional<QString>("claude mcp add"));
        QTRY_COMPARE_WITH_TIMEOUT(titled.text(), QStringLiteral("Copy Command"), 3000);
    }
};

// Supplies main() with the application object that the widgets need. The moc include below it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAgentSettings)
#include "tst_agent_settings.moc"
