// The Connectors settings tab, its rows and the connect sheet, against a
// connector center on a temporary library and an in-memory keyring.

#include "ConnectSheet.h"
#include "ConnectionRow.h"
#include "ConnectorCenter.h"
#include "ConnectorRegistry.h"
#include "ConnectorSecrets.h"
#include "ConnectorSettingsTab.h"
#include "Database.h"
#include "FakeSecretStore.h"
#include "FakeWorkspace.h"
#include "LibraryButtonStyle.h"
#include "TestHTTPServer.h"
#include "ToneLabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// Drives the connectors tab the way a user does, by clicking switches, menu actions and sheet
// buttons, and checks the outcome in the widgets, the ConnectorCenter, the database, the keyring
// and the requests a local server recorded. init() prepares a new database, keyring and feed reply
// for each test row; tests that need stored connections save them and then call showTab(), which
// builds the center and the tab over that database. Syncs and closing sheets finish in the event
// loop, so results are awaited with the QTRY macros. Status texts, form completeness and snapshot
// drafts are checked from data tables without a window.
Q_DECLARE_METATYPE(Connection)

namespace {

// A fixed present, in seconds, handed to status() so that the ages in its table do not depend on
// the clock.
constexpr double now = 1'800'000'000;

// Two items with different guids, which is where the "2 items saved" of the sync tests comes from.
// The channel title becomes the connection's name when the sheet's name field is left empty.
const QByteArray feed = R"(<?xml version="1.0"?>
<rss version="2.0"><channel><title>Test Feed</title>
<item><title>First entry</title><link>https://example.org/first</link><guid>g1</guid></item>
<item><title>Second entry</title><link>https://example.org/second</link><guid>g2</guid></item>
</channel></rss>)";

// Builds a connection without storing it. The id comes from the name, so "Kept" gives "ckKept",
// and two connections in one test need different names. The type is "feed" unless the test changes
// it afterwards.
Connection connection(const QString &name, bool enabled = true)
{
    Connection c;
    c.id = QStringLiteral("ck") + name.simplified().replace(' ', '_');
    c.typeID = QStringLiteral("feed");
    c.name = name;
    c.enabled = enabled;
    c.createdAt = 1000;
    return c;
}

// Searches by object name, so the visible wording of a menu may change freely. Only the menu's own
// actions are looked at, not those of submenus; null means there was no match.
QAction *action(QMenu *menu, const char *name)
{
    for (QAction *a : menu->actions())
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}

} // namespace

class ConnectorSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    // Holds the database file, so it must stay until db is closed; init() replaces it only after
    // cleanup() has released db.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Database> db;
    // Shared with ConnectorSecrets, so a test can count the entries that the code under test
    // stored or removed.
    std::shared_ptr<FakeSecretStore> keyring;
    std::unique_ptr<ConnectorCenter> center;
    // One server serves the whole run, because the GitHub connector keeps the address it read
    // first. Only the handler and the recorded requests change between tests.
    std::unique_ptr<TestHTTPServer> server;
    // Not rebuilt by init(), so a test that opens something has to empty the list again.
    FakeWorkspace workspace;
    std::unique_ptr<QWidget> window;
    // Owned by window through Qt's parent link. It dangles once window is reset, so whoever resets
    // window also sets this to null.
    ConnectorSettingsTab *tab = nullptr;

    void showTab()
    {
        // The center works on the test's own database, with a callback that does nothing and the
        // real registry for looking up connectors.
        center = std::make_unique<ConnectorCenter>(*db, [] {}, &ConnectorRegistry::connector);
        window = std::make_unique<QWidget>();
        // The width decides where texts wrap, which longErrorWrapsInOrange() measures.
        window->resize(716, 700);
        auto *layout = new QVBoxLayout(window.get());
        tab = new ConnectorSettingsTab(*center, workspace, {}, window.get());
        layout->addWidget(tab);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Reads the sheet straight after the click, so the tab has to create it within the click
    // itself. Gives null when no sheet opened, which the callers check.
    ConnectSheet *openSheet(const QString &connectorID)
    {
        tab->addButton(connectorID)->click();
        ConnectSheet *sheet = tab->sheet();
        if (sheet)
            (void)QTest::qWaitForWindowExposed(sheet);
        return sheet;
    }

    // Sends real key events, so the form reacts as it does to a user. The text goes in at the
    // cursor and does not replace what the field holds; clear the field first to replace it.
    static void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

private slots:
    void initTestCase()
    {
        // The folder is a member because QTemporaryDir deletes it on destruction and the variable
        // has to stay valid for the whole run.
        qputenv("TROVELLA_HOME", home.path().toUtf8());
        // Has to exist before the next variable is set, since that takes its value from the
        // server's address.
        server = std::make_unique<TestHTTPServer>();
        // Read once by the GitHub connector, on first use.
        qputenv("TROVELLA_GITHUB_API", server->base().toUtf8());
    }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        db = std::make_unique<Database>(dir->filePath("trovella.sqlite"));
        keyring = std::make_shared<FakeSecretStore>();
        ConnectorSecrets::setStore(keyring);
        // The default reply: the feed with status 200, whatever the path. Tests that need another
        // answer set their own handler before showTab().
        server->setHandler([](const RecordedRequest &) { return ScriptedReply{200, {}, feed}; });
        server->clearRequests();
    }

    // Takes things down against the order of their creation: the tab refers to the center, and the
    // center to the database. Qt Test also calls this after a failed check has left a test early,
    // so it copes with a window or center that was never made.
    void cleanup()
    {
        window.reset();
        tab = nullptr;
        center.reset();
        db.reset();
        ConnectorSecrets::setStore(nullptr);
    }

    void statusLines_data()
    {
        QTest::addColumn<Connection>("connection");
        QTest::addColumn<bool>("syncing");
        QTest::addColumn<QString>("status");

        // The base of the rows below: nothing imported, no sync time, no error.
        Connection never = connection("Feed");
        QTest::newRow("never synced") << never << false << "0 items saved";
        Connection one = never;
        // A count of one takes the singular "item".
        one.imported = 1;
        one.account = QStringLiteral("@octo");
        QTest::newRow("account and one item") << one << false << "@octo \u00B7 1 item saved";
        Connection sameName = never;
        // An account that equals the connection's name is left out of the line.
        sameName.account = QStringLiteral("Feed");
        sameName.imported = 2;
        QTest::newRow("account equal to the name") << sameName << false << "2 items saved";

        // Takes the age in seconds; a negative one puts the sync in the future.
        const auto synced = [&](double ago) {
            Connection c = never;
            c.imported = 12;
            c.lastSync = now - ago;
            return c;
        };
        // The first minute counts as "just now": 59 seconds still does, 60 is already "1 minute
        // ago".
        QTest::newRow("59 seconds ago") << synced(59) << false << "12 items saved \u00B7 synced just now";
        // A last sync ahead of the present, as after the clock was set back, must not give a
        // negative age.
        QTest::newRow("in the future") << synced(-600) << false << "12 items saved \u00B7 synced just now";
        QTest::newRow("60 seconds ago") << synced(60) << false << "12 items saved \u00B7 synced 1 minute ago";
        QTest::newRow("minutes ago") << synced(25 * 60) << false << "12 items saved \u00B7 synced 25 minutes ago";
        // 10805 seconds are three hours and five seconds; the rest is dropped.
        QTest::newRow("hours ago") << synced(3 * 3600 + 5) << false << "12 items saved \u00B7 synced 3 hours ago";
        // 30 hours is more than one day and less than two, which reads "yesterday" and not "1 days
        // ago".
        QTest::newRow("a day ago") << synced(30 * 3600) << false << "12 items saved \u00B7 synced yesterday";
        QTest::newRow("days ago") << synced(4 * 86400) << false << "12 items saved \u00B7 synced 4 days ago";

        // Without the pause this would read "synced 10 minutes ago"; the pause takes the place of
        // the age while the count stays.
        Connection paused = synced(600);
        paused.enabled = false;
        QTest::newRow("paused") << paused << false << "12 items saved \u00B7 paused";

        // An error replaces the whole line, count and age included.
        Connection failed = synced(600);
        failed.lastError = QStringLiteral("GitHub answered with status 500.");
        QTest::newRow("failed") << failed << false << "GitHub answered with status 500.";
        // lastError is an optional: one that holds an empty text still counts as an error, so the
        // line is empty and does not fall back to the count.
        Connection emptyError = synced(600);
        emptyError.lastError = QString();
        QTest::newRow("empty error text") << emptyError << false << "";
        // A running sync goes before the error of the previous one.
        QTest::newRow("syncing after a failure") << failed << true << "Syncing\u2026";
    }

    void statusLines()
    {
        QFETCH(Connection, connection);
        QFETCH(bool, syncing);
        QFETCH(QString, status);
        // status() gets the present as an argument and needs no row widget, so the table runs
        // without a window.
        QCOMPARE(ConnectionRow::status(connection, syncing, now), status);
    }

    void longErrorWrapsInOrange()
    {
        Connection failed = connection("Feed");
        failed.lastError = QStringLiteral("The feed could not be read because the server answered with something "
                                          "that is neither RSS nor Atom, twice in a row, at every address tried.");
        db->saveConnection(failed);
        db->setSyncResult(failed.id, now, failed.lastError);
        showTab();
        ConnectionRow *row = tab->row(failed.id);
        QVERIFY(row);
        QLabel *label = row->statusLabel();
        QCOMPARE(label->text(), *failed.lastError);
        QVERIFY(label->wordWrap());
        const int oneLine = label->fontMetrics().height();
        // Two lines are about twice the font height and one line about once, so 1.5 tells them
        // apart with some room for margins.
        QVERIFY2(label->height() > oneLine * 1.5, "a long error takes more than one line");
        // An ordinary failure does not offer Sign In Again; rowControls() covers the rejected
        // sign-in that does.
        QVERIFY(!row->signInAgainButton()->isVisible());
    }

    void rowControls()
    {
        Connection rejected = connection("Rejected");
        // This particular text, and not just any error, is what makes the row offer Sign In Again.
        rejected.lastError = ConnectorError::signInRejectedText();
        Connection paused = connection("Paused", false);
        // Creation times 1000, 1001 and 1002 give the three connections a definite order;
        // connections()[0] below has to be "Rejected".
        paused.createdAt = 1001;
        Connection unknown = connection("Unknown");
        // No connector is registered under this type.
        unknown.typeID = QStringLiteral("gone");
        unknown.createdAt = 1002;
        for (const Connection &c : {rejected, paused, unknown})
            db->saveConnection(c);
        db->setSyncResult(rejected.id, now, rejected.lastError);
        showTab();

        ConnectionRow *rejectedRow = tab->row(rejected.id);
        QVERIFY(rejectedRow->signInAgainButton()->isVisible());
        // Sign In Again opens the sheet for editing that connection.
        rejectedRow->signInAgainButton()->click();
        QVERIFY(tab->sheet());
        QCOMPARE(tab->draft()->id(), rejected.id);
        QCOMPARE(tab->sheet()->windowTitle(), QStringLiteral("Edit Rejected"));
        tab->sheet()->cancelButton()->click();
        QTRY_VERIFY(!tab->sheet());
        // Closing the sheet has to drop the draft as well.
        QVERIFY(!tab->draft());

        ConnectionRow *pausedRow = tab->row(paused.id);
        QVERIFY(!pausedRow->syncSwitch()->isChecked());
        // Pausing blocks a manual sync but not editing.
        QVERIFY(!action(pausedRow->actionsMenu(), "syncNow")->isEnabled());
        QVERIFY(action(pausedRow->actionsMenu(), "edit")->isEnabled());

        // An unregistered connector keeps its row; it cannot be edited.
        ConnectionRow *unknownRow = tab->row(unknown.id);
        QVERIFY(!action(unknownRow->actionsMenu(), "edit")->isEnabled());
        QVERIFY(action(unknownRow->actionsMenu(), "remove")->isEnabled());

        // Only "Rejected" and "Unknown" are on; switching "Rejected" off leaves one.
        QVERIFY(tab->syncAllButton()->isEnabled());
        rejectedRow->syncSwitch()->click();
        // Waits until the center holds the change. Otherwise the next line could pass merely
        // because the button had not been updated yet.
        QTRY_VERIFY(!center->connections()[0].enabled);
        QVERIFY(tab->syncAllButton()->isEnabled());
        // Switches off the last enabled connection, so there is nothing left to sync.
        tab->row(unknown.id)->syncSwitch()->click();
        QTRY_VERIFY(!tab->syncAllButton()->isEnabled());
    }

    // A switch the database refuses shows what is stored, and why.
    void refusedSwitch()
    {
        Connection paused = connection("Paused", false);
        // The address is needed at the end, when the switch is accepted and a real sync fetches
        // the feed.
        paused.config = {{"url", server->base() + "/feed.xml"}};
        db->saveConnection(paused);
        showTab();
        // Makes SQLite abort each update of the connections table with this message, which then
        // has to turn up in the row's status text.
        db->exec("CREATE TRIGGER refuse BEFORE UPDATE ON connections BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
        ConnectionRow *row = tab->row(paused.id);
        row->syncSwitch()->click();
        QTRY_COMPARE(row->statusLabel()->text(), QStringLiteral("Trovella could not switch syncing on. disk full"));
        QVERIFY(!row->syncSwitch()->isChecked());
        // The cast is unchecked: it relies on the row creating its status label as a ToneLabel.
        QCOMPARE(static_cast<ToneLabel *>(row->statusLabel())->tone(), Tone::orange);
        QVERIFY(center->syncing().isEmpty());
        // That no request comes cannot be waited for, so this leaves time for a wrongly started
        // sync to reach the server.
        QTest::qWait(100);
        QCOMPARE(server->requests().size(), 0);
        // Asks the database itself, since the center's copy could differ from what is stored.
        QVERIFY(!db->connections().first().enabled);

        // Once the database takes it, the row is as usual and the sync runs.
        db->exec("DROP TRIGGER refuse;");
        row->syncSwitch()->click();
        QTRY_COMPARE(row->statusLabel()->text(), u"2 items saved \u00B7 synced just now");
        QVERIFY(row->syncSwitch()->isChecked());
    }

    void emptyList()
    {
        showTab();
        QVERIFY(!tab->syncAllButton()->isEnabled());
        const QList<QLabel *> labels = tab->findChildren<QLabel *>();
        // The label must also be visible: finding its text alone would pass for a hidden one.
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](QLabel *l) { return l->text() == u"No connectors yet" && l->isVisible(); }));
    }

    // Covers the one rule that differs between adding and editing: a secret may stay blank while
    // editing, because the stored one is kept, whereas an ordinary field such as the address must
    // always be filled. Spaces and line breaks count as blank.
    void completeness_data()
    {
        QTest::addColumn<QString>("connector");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("value"); // for the one field; "<absent>" leaves it unset
        QTest::addColumn<bool>("complete");
        QTest::newRow("token absent") << "github-stars" << false << "<absent>" << false;
        QTest::newRow("token of spaces") << "github-stars" << false << "   \n" << false;
        QTest::newRow("token typed") << "github-stars" << false << "github_pat_1" << true;
        QTest::newRow("editing, secret left blank") << "github-stars" << true << "" << true;
        QTest::newRow("feed address blank") << "feed" << false << " " << false;
        QTest::newRow("editing, address emptied") << "feed" << true << "" << false;
        QTest::newRow("feed address typed") << "feed" << false << "https://example.org/feed.xml" << true;
    }

    void completeness()
    {
        QFETCH(QString, connector);
        QFETCH(bool, editing);
        QFETCH(QString, value);
        QFETCH(bool, complete);
        const auto c = ConnectorRegistry::connector(connector);
        QMap<QString, QString> values;
        // "<absent>" leaves the key out of the map, which is a different input from a key with an
        // empty value.
        if (value != u"<absent>")
            values.insert(c->fields()[0].key, value);
        QCOMPARE(ConnectSheet::isComplete(*c, values, editing), complete);
    }

    // The value must match a connector id exactly, capitals included; anything else, empty text
    // too, gives no draft.
    void snapshotSheet_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("opens");
        QTest::newRow("feed") << "feed" << "feed";
        QTest::newRow("github") << "github-stars" << "github-stars";
        QTest::newRow("capital letter") << "Feed" << "";
        QTest::newRow("unknown") << "nothing" << "";
        QTest::newRow("empty") << "" << "";
    }

    void snapshotSheet()
    {
        QFETCH(QString, value);
        QFETCH(QString, opens);
        const auto draft = ConnectorSettingsTab::snapshotDraft(value);
        // No draft is compared as an empty text, which is what the rows without a match expect.
        QCOMPARE(draft ? draft->connector->id() : QString(), opens);
        // A draft made this way is for a new connection, never for editing a stored one.
        if (draft)
            QVERIFY(!draft->existing);
    }

    void addFeedThroughTheSheet()
    {
        showTab();
        ConnectSheet *sheet = openSheet("feed");
        QVERIFY(sheet);
        QVERIFY(sheet->isModal() || sheet->windowModality() == Qt::WindowModal);
        QCOMPARE(sheet->width(), 490);
        QVERIFY(!sheet->confirmButton()->isEnabled());
        // Return does nothing while the form is incomplete.
        QTest::keyClick(sheet->field("url"), Qt::Key_Return);
        QVERIFY(!sheet->working());
        QVERIFY(sheet->isVisible());
        type(sheet->field("url"), server->base() + "/feed.xml");
        QVERIFY(sheet->confirmButton()->isEnabled());
        // The sheet is deleted when it closes. QPointer turns null at that moment, while the plain
        // pointer would dangle.
        QPointer<ConnectSheet> watched(sheet);
        // Return runs Connect once the form is complete.
        QTest::keyClick(sheet->field("url"), Qt::Key_Return);
        QTRY_VERIFY(!watched);
        QVERIFY(!tab->draft());

        // The sheet may be gone before the new connection shows up in the center, so this is
        // awaited too.
        QTRY_COMPARE(center->connections().size(), 1);
        const Connection added = center->connections().first();
        QCOMPARE(added.name, QStringLiteral("Test Feed"));
        // Looks the row up on each try, because it may not exist yet; the first half keeps the
        // second from using a null row.
        QTRY_VERIFY(tab->row(added.id)
                    && tab->row(added.id)->statusLabel()->text() == u"2 items saved \u00B7 synced just now");
        QCOMPARE(db->connections().first().imported, 2);
        // The check read the feed; the first sync used what it read.
        QCOMPARE(server->requests().size(), 1);
        // A feed has no secret field: nothing went to the keyring.
        QCOMPARE(keyring->count(), 0);
    }

    void rejectedTokenKeepsTheTypedValues()
    {
        // Answers each request with 401, so the check of the token fails.
        server->setHandler([](const RecordedRequest &) { return ScriptedReply::json("{}", 401); });
        showTab();
        ConnectSheet *sheet = openSheet("github-stars");
        QVERIFY(sheet);
        QCOMPARE(sheet->field("token")->echoMode(), QLineEdit::Password);
        type(sheet->field("token"), "github_pat_wrong");
        type(sheet->nameField(), "Work");
        sheet->confirmButton()->click();
        // Holds right after the click: no events have been processed since, so no answer can have
        // arrived.
        QVERIFY(sheet->working());
        QVERIFY(!sheet->confirmButton()->isEnabled());
        QTRY_VERIFY(!sheet->working());
        QCOMPARE(sheet->failure(), std::optional<QString>(ConnectorError::signInRejectedText()));
        QVERIFY(sheet->isVisible());
        // The sheet stays open with what was typed, so the user can correct the token without
        // starting over.
        QCOMPARE(sheet->field("token")->text(), QStringLiteral("github_pat_wrong"));
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("Work"));
        QVERIFY(sheet->confirmButton()->isEnabled());
        // A rejected attempt leaves neither a connection nor a secret behind.
        QVERIFY(center->connections().isEmpty());
        QCOMPARE(keyring->count(), 0);

        // Escape closes it like Cancel.
        QPointer<ConnectSheet> watched(sheet);
        QTest::keyClick(sheet->field("token"), Qt::Key_Escape);
        QTRY_VERIFY(!watched);
    }

    void cancelDuringASlowConnect_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("cancel") << false;
        QTest::newRow("settings window closed") << true;
    }

    void cancelDuringASlowConnect()
    {
        QFETCH(bool, closeWindow);
        server->setHandler([](const RecordedRequest &) {
            ScriptedReply reply{200, {}, feed};
            // Keeps the answer away long enough for the sheet to be closed while the attempt is
            // still running.
            reply.delayMs = 800;
            return reply;
        });
        showTab();
        ConnectSheet *sheet = openSheet("feed");
        QVERIFY(sheet);
        type(sheet->field("url"), server->base() + "/slow.xml");
        sheet->confirmButton()->click();
        QVERIFY(sheet->working());
        QPointer<ConnectSheet> watched(sheet);
        if (closeWindow) {
            // Destroys the tab and its sheet with the window. The center belongs to the test
            // object and lives on, which is why the attempt can still finish.
            window.reset();
            tab = nullptr;
        } else {
            sheet->cancelButton()->click();
        }
        QTRY_VERIFY(!watched);
        // The attempt runs to its end and its connection is stored and synced.
        QTRY_COMPARE(center->connections().size(), 1);
        // QTRY waits up to five seconds by default, well beyond the 800 ms delay.
        QTRY_COMPARE(db->connections().first().imported, 2);
        // With the window closed there is no tab to ask for a row.
        if (!closeWindow)
            QTRY_VERIFY(tab->row(center->connections().first().id));
    }

    void removeAsksFirst()
    {
        Connection kept = connection("Kept");
        kept.typeID = QStringLiteral("github-stars");
        db->saveConnection(kept);
        // Puts one entry under the connection's id directly into the keyring, so that the count
        // can show whether removal deletes it.
        keyring->store(ConnectorSecrets::service(), kept.id, "label", "{}");
        showTab();
        ConnectionRow *row = tab->row(kept.id);
        // Returns while the question is still open, so the confirmation is a window of its own and
        // does not block the test.
        action(row->actionsMenu(), "remove")->trigger();
        QVERIFY(tab->confirmation());
        QCOMPARE(tab->removing()->id, kept.id);
        QVERIFY(tab->confirmation()->text().contains("Remove Kept?"));
        // Cancelled: nothing changes.
        tab->confirmation()->button(QMessageBox::Cancel)->click();
        QTRY_VERIFY(!tab->confirmation());
        QVERIFY(!tab->removing());
        // Gives a removal that was started in spite of Cancel time to show itself.
        QTest::qWait(50);
        QCOMPARE(db->connections().size(), 1);

        action(tab->row(kept.id)->actionsMenu(), "remove")->trigger();
        // Finds the button by object name, independent of its label.
        tab->confirmation()->findChild<QPushButton *>("removeConnector")->click();
        QTRY_VERIFY(center->connections().isEmpty());
        QVERIFY(db->connections().isEmpty());
        // The secret has to go together with its connection.
        QCOMPARE(keyring->count(), 0);
        QTRY_VERIFY(!tab->row(kept.id));
    }

    void editKeepsTheStoredToken()
    {
        // Gives the account for /user and an empty list for any other path, enough for the check
        // and a sync without stars.
        server->setHandler([](const RecordedRequest &request) {
            if (request.path() == "/user")
                return ScriptedReply::json(R"({"login":"octo"})");
            return ScriptedReply::json("[]");
        });
        Connection stars = connection("Stars");
        stars.typeID = QStringLiteral("github-stars");
        db->saveConnection(stars);
        // Saved through ConnectorSecrets and not straight into the keyring, so that it has the
        // form load() reads back.
        ConnectorSecrets::save({{"token", "github_pat_stored"}}, stars.id);
        showTab();
        action(tab->row(stars.id)->actionsMenu(), "edit")->trigger();
        ConnectSheet *sheet = tab->sheet();
        QVERIFY(sheet);
        // The stored token is not shown in the field; only the placeholder tells that there is
        // one.
        QCOMPARE(sheet->field("token")->text(), QString());
        QCOMPARE(sheet->field("token")->placeholderText(), QStringLiteral("Leave empty to keep the current one"));
        QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Save"));
        // Ready without any typing, since a blank secret is complete while editing.
        QVERIFY(sheet->confirmButton()->isEnabled());
        // The title keeps the stored name while the field changes.
        sheet->nameField()->clear();
        type(sheet->nameField(), "Renamed");
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Edit Stars"));
        QPointer<ConnectSheet> watched(sheet);
        sheet->confirmButton()->click();
        QTRY_VERIFY(!watched);
        QTRY_COMPARE(center->connections().first().name, QStringLiteral("Renamed"));
        QCOMPARE(ConnectorSecrets::load(stars.id).value("token"), QStringLiteral("github_pat_stored"));
        // Shows that the blank field was replaced by the stored token for the request itself, not
        // just left alone in the keyring.
        QVERIFY(server->requests().first().header("Authorization").endsWith("github_pat_stored"));
    }

    void helpLinkOpensThroughTheWorkspace()
    {
        showTab();
        ConnectSheet *sheet = openSheet("raindrop");
        QVERIFY(sheet);
        QList<QAbstractButton *> links;
        // Searches all kinds of buttons by their text, as the sheet gives no accessor for the
        // link.
        for (QAbstractButton *b : sheet->findChildren<QAbstractButton *>())
            if (b->text() == u"Open Raindrop.io integrations")
                links << b;
        QCOMPARE(links.size(), 1);
        links.first()->click();
        // The address ends up in the fake workspace, so no browser opens during the test.
        QCOMPARE(workspace.opened.size(), 1);
        QCOMPARE(workspace.opened.first(), ConnectorRegistry::connector("raindrop")->help()->url);
        workspace.opened.clear();
    }
};

// Creates a full QApplication, which the widgets need.
QTEST_MAIN(ConnectorSettingsTest)
#include "tst_connector_settings.moc"
