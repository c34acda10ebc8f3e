/*
 * Exercises ConnectorCenter from the outside: tests store connections or connect through the
 * center, then compare its lists and signals with the database, a fake keyring and the calls two
 * scripted connectors recorded. init() builds a new database, keyring and connectors; a test fills
 * these in and then builds the center, which lists the stored connections from its construction
 * on. Syncs and writes finish on other threads and report back through the event loop, so tests
 * wait with the QTRY macros or connectAndWait() before comparing. Short fixed waits come before
 * checks that something did not happen. cleanup() opens the gate, then destroys the center before
 * the database it refers to.
 */
#include "ConnectorCenter.h"
#include "ConnectorSecrets.h"
#include "Database.h"
#include "FakeSecretStore.h"
#include "FeedConnector.h"
#include "Hashing.h"
#include "TestHTTPServer.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

namespace {

// A connector whose answers the test sets; fetch can be held at a gate.
class ScriptedConnector : public Connector {
public:
    // The id is also the type id that makeCenter()'s lookup answers to, so a stored connection
    // finds this object by its typeID. The flag decides whether fields() lists a secret token.
    ScriptedConnector(QString id, bool secret) : id_(std::move(id)), secret_(secret) {}

    QString id() const override { return id_; }
    QString name() const override { return QStringLiteral("Scripted"); }
    TrovellaIcon icon() const override { return TrovellaIcon::link; }
    QString summary() const override { return QStringLiteral("Test entries."); }
    QList<ConnectorField> fields() const override
    {
        // The last value marks a field as secret. The token is therefore expected in the keyring
        // and the folder in the connection's config, as signInKeptInTheKeyring() checks.
        if (secret_)
            return {{"token", "Token", "", true}, {"folder", "Folder", "", false}};
        return {{"folder", "Folder", "", false}};
    }
    std::optional<ConnectorHelp> help() const override { return std::nullopt; }

    std::optional<QString> verify(const ConnectorContext &context) const override
    {
        std::lock_guard guard(lock);
        // Recorded before the failure is thrown, so a refused check leaves its context behind as
        // well.
        verifyContexts.append(context);
        if (verifyFailure)
            throw ConnectorError::withMessage(*verifyFailure);
        return account;
    }

    QList<RemoteItem> fetch(const ConnectorContext &context) const override
    {
        {
            // The lock covers only the recording and is dropped before the gate. If it were held
            // there, fetches() would block the test thread, and tests could not wait for a count
            // of 1 to learn that a sync has reached the gate.
            std::lock_guard guard(lock);
            fetchContexts.append(context);
        }
        if (hold) {
            // Waiting in slices of 20 ms lets a held fetch notice cancellation soon after it is
            // asked for. A plain acquire() would sit there until some test released a permit.
            while (!gate.tryAcquire(1, 20)) {
                if (context.isCancelled())
                    throw ConnectorCancelled();
            }
        }
        // The answer is read after the gate, so a held fetch returns what the test has set by the
        // time it lets the fetch go.
        std::lock_guard guard(lock);
        if (fetchFailure)
            throw ConnectorError::withMessage(*fetchFailure);
        return entries;
    }

    // Counts the calls that were started, including those still held at the gate and those that
    // ended in an error.
    int fetches() const
    {
        std::lock_guard guard(lock);
        return int(fetchContexts.size());
    }

    // Mutable, as verify() and fetch() are const in the interface but have to record their calls.
    mutable std::mutex lock;
    mutable QList<ConnectorContext> verifyContexts, fetchContexts;
    // Starts without permits, and one permit lets one held fetch through. It has no effect while
    // hold is false.
    mutable QSemaphore gate;
    // Atomic because the test thread sets it while a sync may read it on another thread.
    std::atomic<bool> hold = false;
    std::optional<QString> account;
    std::optional<QString> verifyFailure, fetchFailure;
    QList<RemoteItem> entries;

private:
    QString id_;
    bool secret_;
};

// The key identifies the entry within its connection. Without a title or a date, the import is
// expected to derive a title from the link and to use the current time; importRules() checks both.
RemoteItem linkEntry(const QString &key, const QString &link, const std::optional<QString> &title = {},
                     std::optional<double> date = {})
{
    return {key, {RemoteItem::Content::link, link}, title, date};
}

} // namespace

class ConnectorCenterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsFromStoredConnections();
    void startSyncsEnabledConnections();
    void importRules();
    void knownKeysOnly();
    void oneSyncPerConnection();
    void missingConnector();
    void failedSyncKeepsError();
    void unreachableKeyringSendsNothing();
    void naming_data();
    void naming();
    void editKeepsItsOwnName();
    void feedNamedAfterItsTitle();
    void signInKeptInTheKeyring();
    void connectFailuresLeaveNothing_data();
    void connectFailuresLeaveNothing();
    void connectorsWithoutSecretsSkipTheKeyring();
    void removalDuringSyncImportsNothing();
    void editDuringSyncSyncsAgain();
    void switchingOffAndOn();
    void refusedSwitchStartsNothing();
    void connectingReadsAFeedOnce();
    void writesRunInCallOrder_data();
    void writesRunInCallOrder();
    void removalAfterASlowEditStays();
    void connectWithoutConnectorFails();
    void shutdownStopsRunningSyncs();
    void endOfSyncNeverWaitsForTheDatabase();

private:
    Connection addConnection(const QString &typeID, const QString &name, bool enabled = true,
                             const QMap<QString, QString> &config = {});
    // Connects and waits for the outcome; the error text, or nothing.
    std::optional<QString> connectAndWait(const std::shared_ptr<const Connector> &connector, const QString &name,
                                          const QMap<QString, QString> &values,
                                          const std::optional<Connection> &existing = {});
    std::optional<Connection> stored(const QString &id);
    void makeCenter();

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Database> db;
    // The same object is installed as the store behind ConnectorSecrets, so tests can look at what
    // the center saved there and make it fail.
    std::shared_ptr<FakeSecretStore> keyring;
    std::shared_ptr<ScriptedConnector> scripted;
    std::shared_ptr<ScriptedConnector> plain; // no secret fields
    std::unique_ptr<ConnectorCenter> center;
    // Raised by the reload callback that makeCenter() passes to the center, and set back to zero
    // by init().
    int libraryReloads = 0;
};

void ConnectorCenterTest::initTestCase()
{
    // Static, so the directory lasts until the process ends. A plain local would delete it on
    // return while TROVELLA_HOME still named it.
    static QTemporaryDir home;
    qputenv("TROVELLA_HOME", home.path().toUtf8());
}

// Runs before every test function and again before each data row, so no row sees the connections
// or sign-ins of another. No center is built here, because tests first store the connections it
// should start with.
void ConnectorCenterTest::init()
{
    dir = std::make_unique<QTemporaryDir>();
    db = std::make_unique<Database>(dir->filePath("trovella.sqlite"));
    keyring = std::make_shared<FakeSecretStore>();
    ConnectorSecrets::setStore(keyring);
    scripted = std::make_shared<ScriptedConnector>("scripted", true);
    plain = std::make_shared<ScriptedConnector>("plain", false);
    libraryReloads = 0;
}

void ConnectorCenterTest::cleanup()
{
    // A test that failed halfway can leave a fetch held at the gate. The permits let it finish
    // before the center is torn down.
    if (scripted)
        scripted->gate.release(100);
    // The center was built on a reference to the database, so it has to go first.
    center.reset();
    db.reset();
    ConnectorSecrets::setStore(nullptr);
}

void ConnectorCenterTest::makeCenter()
{
    // The lookup reads the members each time it is called. A type it does not know, such as
    // "retired", gives null, which is how missingConnector() gets a connection without a
    // connector.
    center = std::make_unique<ConnectorCenter>(
        *db, [this] { ++libraryReloads; },
        [this](const QString &typeID) -> std::shared_ptr<const Connector> {
            if (typeID == u"scripted")
                return scripted;
            if (typeID == u"plain")
                return plain;
            // Each lookup makes a new feed connector, so a later sync does not use the object that
            // a test passed to connect().
            if (typeID == u"feed")
                return std::make_shared<FeedConnector>();
            return nullptr;
        });
}

// Writes the row straight to the database, bypassing the center, so tests call it before they
// build one.
Connection ConnectorCenterTest::addConnection(const QString &typeID, const QString &name, bool enabled,
                                              const QMap<QString, QString> &config)
{
    // The counter runs on across tests, so ids never repeat within a run. The first call gives
    // "cktest1" created at 1001 and the next "cktest2" at 1002, which puts connections in the
    // order they were added.
    static int counter = 0;
    Connection connection;
    connection.id = QStringLiteral("cktest%1").arg(++counter);
    connection.typeID = typeID;
    connection.name = name;
    connection.config = config;
    connection.enabled = enabled;
    connection.createdAt = 1000 + counter;
    db->saveConnection(connection);
    return connection;
}

std::optional<QString> ConnectorCenterTest::connectAndWait(const std::shared_ptr<const Connector> &connector,
                                                           const QString &name, const QMap<QString, QString> &values,
                                                           const std::optional<Connection> &existing)
{
    bool finished = false;
    std::optional<QString> result;
    center->connect(connector, name, values, existing, [&](const std::optional<QString> &error) {
        finished = true;
        result = error;
    });
    // qWaitFor() keeps the event loop running, without which the callback could not arrive. A
    // timeout is returned as an error text, so a comparison with nullopt or with an expected
    // message fails instead of hanging.
    if (!QTest::qWaitFor([&] { return finished; }, 10000))
        return QStringLiteral("connect did not finish");
    return result;
}

// Reads the database and not the center's list, so a test can tell what was really written. A
// connection that is gone gives nullopt.
std::optional<Connection> ConnectorCenterTest::stored(const QString &id)
{
    for (const Connection &connection : db->connections()) {
        if (connection.id == id)
            return connection;
    }
    return std::nullopt;
}

void ConnectorCenterTest::startsFromStoredConnections()
{
    const Connection first = addConnection("scripted", "First");
    const Connection second = addConnection("plain", "Second", false);
    makeCenter();
    QCOMPARE(center->connections().size(), 2);
    QCOMPARE(center->connections()[0].id, first.id);
    QCOMPARE(center->connections()[1].id, second.id);
    QVERIFY(center->syncing().isEmpty());
    // Gives a sync started by mistake time to show up: building the center must not fetch
    // anything, as that is left to start().
    QTest::qWait(50);
    QCOMPARE(scripted->fetches() + plain->fetches(), 0);
}

void ConnectorCenterTest::startSyncsEnabledConnections()
{
    const Connection on = addConnection("plain", "On");
    addConnection("scripted", "Off", false);
    plain->entries = {linkEntry("1", "https://example.com/one")};
    makeCenter();
    QSignalSpy syncing(center.get(), &ConnectorCenter::syncingChanged);
    center->start();
    // Compared without waiting, because start() has to mark the connection as syncing before it
    // returns.
    QCOMPARE(center->syncing(), QSet<QString>{on.id});
    QTRY_VERIFY(center->syncing().isEmpty());
    QCOMPARE(plain->fetches(), 1);
    QCOMPARE(scripted->fetches(), 0);
    QCOMPARE(libraryReloads, 1);
    // One signal for entering the set and one for leaving it. The switched-off connection must add
    // none.
    QCOMPARE(syncing.count(), 2);
    const Connection after = center->connections()[0];
    QVERIFY(after.lastSync.has_value());
    QCOMPARE(after.lastError, std::nullopt);
    QCOMPARE(after.imported, 1);
}

void ConnectorCenterTest::importRules()
{
    // The same link saved earlier by hand.
    Item manual;
    manual.id = Item::newID();
    manual.kind = ItemKind::link;
    manual.text = "https://example.com/kept";
    manual.title = "Saved by hand";
    // This is the hash an imported link with the same address gets, which is what makes the
    // hand-saved item count as a duplicate of the "kept" entry.
    manual.hash = Hashing::sha256(QStringLiteral("link:https://example.com/kept"));
    QVERIFY(db->insert(manual));

    const Connection connection = addConnection("plain", "My feed");
    plain->entries = {
        linkEntry("a", "https://example.com/a", QString("  Titled \n"), 1714558830),
        linkEntry("b", "https://www.example.com/path/b"),
        linkEntry("a", "https://example.com/a-again", QString("Duplicate key")),
        linkEntry("kept", "https://example.com/kept", QString("From the feed")),
        {"t", {RemoteItem::Content::text, "\n  First line\nsecond"}, std::nullopt, std::nullopt},
    };
    makeCenter();
    center->sync(connection.id);
    QTRY_VERIFY(center->syncing().isEmpty());

    // Of the five entries, the second "a" repeats a key and "kept" matches the saved item, so "a",
    // "b" and "t" are imported. With the manual item that makes 4 items. The key "kept" is still
    // remembered as seen, although nothing was imported for it.
    QCOMPARE(center->connections()[0].imported, 3);
    QCOMPARE(db->seenKeys(connection.id), (QSet<QString>{"a", "b", "kept", "t"}));
    const QList<Item> items = db->items(ItemFilter::all, QString(), 100);
    QCOMPARE(items.size(), 4);
    const auto byText = [&](const QString &text) {
        return *std::find_if(items.begin(), items.end(), [&](const Item &item) { return item.text == text; });
    };
    const Item a = byText("https://example.com/a");
    // Surrounding blanks and the line break are trimmed off the title the service gave.
    QCOMPARE(a.title, QString("Titled"));
    QCOMPARE(a.createdAt, 1714558830.0);
    QCOMPARE(a.method, CaptureMethod::connector);
    QCOMPARE(a.kind, ItemKind::link);
    QCOMPARE(a.sourceApp, std::optional<QString>("My feed"));
    QCOMPARE(a.sourceBundleID, std::nullopt);
    QCOMPARE(a.hash, Hashing::sha256(QStringLiteral("link:https://example.com/a")));
    QVERIFY(a.ocrDone);
    QCOMPARE(byText("https://www.example.com/path/b").title, QString("example.com/path/b"));
    QVERIFY(qAbs(byText("https://www.example.com/path/b").createdAt - QDateTime::currentSecsSinceEpoch()) < 60);
    const Item text = byText("\n  First line\nsecond");
    QCOMPARE(text.kind, ItemKind::text);
    // The title of a text is its first line that isn't blank, trimmed. The text itself and its
    // hash keep the leading line break and spaces.
    QCOMPARE(text.title, QString("First line"));
    QCOMPARE(text.hash, Hashing::sha256(QStringLiteral("text:\n  First line\nsecond")));
    QCOMPARE(byText("https://example.com/kept").title, QString("Saved by hand"));
}

void ConnectorCenterTest::knownKeysOnly()
{
    const Connection connection = addConnection("plain", "Feed");
    plain->entries = {linkEntry("1", "https://example.com/1"), linkEntry("2", "https://example.com/2")};
    makeCenter();
    center->sync(connection.id);
    QTRY_VERIFY(center->syncing().isEmpty());
    QCOMPARE(libraryReloads, 1);

    // Nothing new: no import, no reload, the sync time moves on.
    const double firstSync = *center->connections()[0].lastSync;
    // Puts measurable time between the two syncs, so the strict comparison of sync times below can
    // hold.
    QTest::qWait(20);
    center->sync(connection.id);
    QTRY_VERIFY(center->syncing().isEmpty());
    QCOMPARE(libraryReloads, 1);
    QVERIFY(*center->connections()[0].lastSync > firstSync);
    // The keys of earlier syncs are handed to the connector, so it can tell which entries are
    // already known.
    QCOMPARE(plain->fetchContexts.last().seen, (QSet<QString>{"1", "2"}));

    plain->entries.prepend(linkEntry("3", "https://example.com/3"));
    center->sync(connection.id);
    QTRY_VERIFY(center->syncing().isEmpty());
    QCOMPARE(libraryReloads, 2);
    // The count adds up over syncs: 2 from the first, none from the second and 1 from the third.
    QCOMPARE(center->connections()[0].imported, 3);
}

void ConnectorCenterTest::oneSyncPerConnection()
{
    const Connection connection = addConnection("scripted", "Held");
    scripted->hold = true;
    makeCenter();
    center->sync(connection.id);
    // While the first sync is held, asking again for the same connection, directly or through
    // syncAll(), must not queue another one. An unknown id is ignored.
    center->sync(connection.id);
    center->syncAll();
    center->sync("ckunknown");
    QTRY_COMPARE(scripted->fetches(), 1);
    QTest::qWait(100);
    QCOMPARE(scripted->fetches(), 1);
    QCOMPARE(center->syncing(), QSet<QString>{connection.id});
    // One permit is enough for one fetch. A second, wrongly started one would stay at the gate and
    // keep the syncing set from emptying.
    scripted->gate.release();
    QTRY_VERIFY(center->syncing().isEmpty());
    QCOMPARE(scripted->fetches(), 1);
}

void ConnectorCenterTest::missingConnector()
{
    const Connection connection = addConnection("retired", "Old service");
    makeCenter();
    center->sync(connection.id);
    QTRY_VERIFY(center->syncing().isEmpty());
    QCOMPARE(center->connections()[0].lastError, std::optional<QString>(ConnectorCenter::missingConnectorText()));
    QCOMPARE(ConnectorCenter::missingConnectorText(), QString("This version of Trovella does not include this connector."));
    // With no connector to run, the sign-in must not even be looked up.
    QCOMPARE(keyring->calls(), 0);
}

void ConnectorCenterTest::failedSyncKeepsError()
{
    const Connection connection = addConnection("scripted", "Flaky");
    // A sign-in is stored under the connection's id as a JSON object of field names and values.
    // The sync has to unpack it, so that the connector sees "t" as the value of "token".
    keyring->store(ConnectorSecrets::service(), connection.id, "label", R"({"token":"t"})");
    scripted->fetchFailure = ConnectorError::rejectedSignIn().description();
    scripted->entries = {linkEntry("1", "https://example.com/1")};
    makeCenter();
    center->sync(connection.id);
    QTRY_VERIFY(center->syncing().isEmpty());
    QCOMPARE(center->connections()[0].lastError, std::optional<QString>(ConnectorError::signInRejectedText()));
    // A failed sync must not mark keys as seen, or the retry below would skip the entry and import
    // nothing.
    QVERIFY(db->seenKeys(connection.id).isEmpty());
    QCOMPARE(libraryReloads, 0);
    QCOMPARE(scripted->fetchContexts.last().value("token"), QString("t"));

    scripted->fetchFailure.reset();
    center->sync(connection.id);
    QTRY_VERIFY(center->syncing().isEmpty());
    QCOMPARE(center->connections()[0].lastError, std::nullopt);
    QCOMPARE(center->connections()[0].imported, 1);
}

// Without the keyring there is no sign-in to send: the sync asks nothing
// of the service and says why.
void ConnectorCenterTest::unreachableKeyringSendsNothing()
{
    const Connection connection = addConnection("scripted", "Signed in");
    keyring->store(ConnectorSecrets::service(), connection.id, "label", R"({"token":"t"})");
    // With true as the second argument, the error shown is expected to say that the keyring could
    // not be reached, and the raw D-Bus text stays out of it.
    keyring->setFailure(QString("The name org.freedesktop.secrets was not provided by any .service files"), true);
    makeCenter();
    center->sync(connection.id);
    QTRY_VERIFY(center->syncing().isEmpty());
    keyring->setFailure(std::nullopt);
    QCOMPARE(scripted->fetches(), 0);
    QCOMPARE(center->connections()[0].lastError,
             std::optional<QString>("Trovella could not read this connector's sign-in: the system keyring could not "
                                    "be reached."));
}

void ConnectorCenterTest::naming_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("account"); // "-": none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("storedAccount"); // "-": none

    QTest::newRow("typed name, trimmed") << "  My entries \n" << "@ann" << "My entries" << "@ann";
    // A typed name is kept even if another connection has it; only a default name is made
    // distinct.
    QTest::newRow("typed name already taken") << "Scripted" << "@ann" << "Scripted" << "@ann";
    // The default is the connector's name, "Scripted", which the connection stored at the start of
    // naming() already has. The account is added in brackets to tell the two apart.
    QTest::newRow("blank, default taken") << " " << "@ann" << "Scripted (@ann)" << "@ann";
    // Without an account there is nothing to add, so the name appears twice.
    QTest::newRow("blank, no account") << "" << "-" << "Scripted" << "-";
    QTest::newRow("blank, empty account") << "" << "" << "Scripted" << "-";
}

void ConnectorCenterTest::naming()
{
    QFETCH(QString, typed);
    QFETCH(QString, account);
    QFETCH(QString, name);
    QFETCH(QString, storedAccount);

    addConnection("scripted", "Scripted");
    makeCenter();
    // The data columns are plain strings, so "-" stands in for a missing account. That keeps it
    // distinct from an empty one, which the last row expects to be stored as missing.
    scripted->account = account == u"-" ? std::nullopt : std::optional<QString>(account);
    QCOMPARE(connectAndWait(scripted, typed, {{"token", "t"}}), std::nullopt);
    QCOMPARE(center->connections().size(), 2);
    const Connection added = center->connections()[1];
    QCOMPARE(added.name, name);
    QCOMPARE(added.account, storedAccount == u"-" ? std::nullopt : std::optional<QString>(storedAccount));
    QCOMPARE(added.typeID, QString("scripted"));
    QVERIFY(added.enabled);
    // "ck" followed by nine more characters.
    QCOMPARE(added.id.size(), 11);
    QVERIFY(added.id.startsWith("ck"));
}

void ConnectorCenterTest::editKeepsItsOwnName()
{
    const Connection connection = addConnection("scripted", "Scripted");
    makeCenter();
    scripted->account = "@ann";
    // The name is blank, so the default "Scripted" applies. It is taken only by the connection
    // being edited, which must not count; otherwise the result would be "Scripted (@ann)".
    QCOMPARE(connectAndWait(scripted, "", {{"token", "t"}}, connection), std::nullopt);
    QCOMPARE(center->connections()[0].name, QString("Scripted"));
    QCOMPARE(center->connections()[0].account, std::optional<QString>("@ann"));
    QCOMPARE(center->connections()[0].createdAt, connection.createdAt);
}

void ConnectorCenterTest::feedNamedAfterItsTitle()
{
    TestHTTPServer server([](const RecordedRequest &request) {
        ScriptedReply reply;
        // The path is compared without its query, so "/feed.xml?copy" gets the same feed as
        // "/feed.xml" while being a different address to the center.
        if (request.path() == "/untitled.xml")
            reply.body = "<rss><channel><title></title></channel></rss>";
        else
            reply.body = "<rss><channel><title>Daily Notes</title>"
                         "<item><title>One</title><link>/one</link></item></channel></rss>";
        return reply;
    });
    makeCenter();
    const auto feed = std::make_shared<FeedConnector>();
    QCOMPARE(connectAndWait(feed, "", {{"url", server.base() + "/feed.xml"}}), std::nullopt);
    QCOMPARE(connectAndWait(feed, "", {{"url", server.base() + "/feed.xml?copy"}}), std::nullopt);
    QCOMPARE(connectAndWait(feed, "", {{"url", server.base() + "/untitled.xml"}}), std::nullopt);
    const auto connections = center->connections();
    QCOMPARE(connections.size(), 3);
    QCOMPARE(connections[0].name, QString("Daily Notes"));
    // The feed's title serves both as the default name and as the account, so the second
    // connection has the title added to itself in brackets.
    QCOMPARE(connections[1].name, QString("Daily Notes (Daily Notes)"));
    // With an empty title, the host of the address becomes the name.
    QCOMPARE(connections[2].name, QString("127.0.0.1"));
    QCOMPARE(connections[0].config, (QMap<QString, QString>{{"url", server.base() + "/feed.xml"}}));

    // The first sync follows the connect.
    QTRY_COMPARE(db->items(ItemFilter::all, QString(), 10).size(), 1);
    QTRY_VERIFY(center->syncing().isEmpty());
    // The relative link "/one" is resolved against the server's address. Both feeds carry it, yet
    // a single item is stored, because the link is the same.
    QCOMPARE(db->items(ItemFilter::all, QString(), 10)[0].text, server.base() + "/one");
    QCOMPARE(keyring->calls(), 0);
}

void ConnectorCenterTest::signInKeptInTheKeyring()
{
    makeCenter();
    // Values are trimmed before use, then split: the secret token goes to the keyring and the
    // folder to the config. Neither place may hold the other's field.
    QCOMPARE(connectAndWait(scripted, "Mine", {{"token", "  tok-1 \n"}, {"folder", " inbox "}}), std::nullopt);
    const Connection added = center->connections()[0];
    QCOMPARE(keyring->item(ConnectorSecrets::service(), added.id)->secret, QByteArray(R"({"token":"tok-1"})"));
    QCOMPARE(keyring->item(ConnectorSecrets::service(), added.id)->label, QString("Trovella connector sign-in"));
    QCOMPARE(added.config, (QMap<QString, QString>{{"folder", "inbox"}}));
    QCOMPARE(scripted->verifyContexts.last().value("token"), QString("tok-1"));
    // The check before connecting gets no known keys, as there is no earlier import.
    QVERIFY(scripted->verifyContexts.last().seen.isEmpty());
    QTRY_VERIFY(center->syncing().isEmpty());

    // A blank token keeps the stored one; the folder is replaced, blank or not.
    QCOMPARE(connectAndWait(scripted, "Mine", {{"token", " "}, {"folder", ""}}, added), std::nullopt);
    QCOMPARE(keyring->item(ConnectorSecrets::service(), added.id)->secret, QByteArray(R"({"token":"tok-1"})"));
    QCOMPARE(scripted->verifyContexts.last().value("token"), QString("tok-1"));
    QCOMPARE(stored(added.id)->config, (QMap<QString, QString>{{"folder", ""}}));
    QTRY_VERIFY(center->syncing().isEmpty());

    QCOMPARE(connectAndWait(scripted, "Mine", {{"token", "tok-2"}}, added), std::nullopt);
    QCOMPARE(keyring->item(ConnectorSecrets::service(), added.id)->secret, QByteArray(R"({"token":"tok-2"})"));
    // The new token replaces the old one under the same id, so there is still one sign-in.
    QCOMPARE(keyring->count(), 1);
    QTRY_VERIFY(center->syncing().isEmpty());

    // Removing keeps the items and deletes the sign-in.
    scripted->entries = {linkEntry("1", "https://example.com/1")};
    center->sync(added.id);
    QTRY_VERIFY(center->syncing().isEmpty());
    QCOMPARE(db->items(ItemFilter::all, QString(), 10).size(), 1);
    // Removal runs in the background, hence the wait. The row and the sign-in are gone afterwards,
    // but the imported item stays.
    center->remove(center->connections()[0]);
    QTRY_VERIFY(center->connections().isEmpty());
    QCOMPARE(keyring->count(), 0);
    QCOMPARE(db->items(ItemFilter::all, QString(), 10).size(), 1);
}

void ConnectorCenterTest::connectFailuresLeaveNothing_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("expected");

    QTest::newRow("verify") << "verify" << "Paste an access token.";
    QTest::newRow("keyring") << "keyring" << "Trovella could not save the sign-in to the keyring (the keyring is locked).";
    QTest::newRow("database") << "database" << "refused by the test";
}

void ConnectorCenterTest::connectFailuresLeaveNothing()
{
    QFETCH(QString, failing);
    QFETCH(QString, expected);

    makeCenter();
    if (failing == u"verify")
        scripted->verifyFailure = "Paste an access token.";
    if (failing == u"keyring")
        keyring->setFailure(QString("the keyring is locked"));
    // The trigger makes the database refuse the new row. A sign-in that was already stored by then
    // has to be taken back, which the keyring count of 0 below checks.
    if (failing == u"database")
        db->exec("CREATE TRIGGER refuse BEFORE INSERT ON connections BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    QCOMPARE(connectAndWait(scripted, "New", {{"token", "t"}}), std::optional<QString>(expected));
    QVERIFY(center->connections().isEmpty());
    QVERIFY(db->connections().isEmpty());
    // The failure is lifted first, so that the count comes from a store that answers again.
    keyring->setFailure(std::nullopt);
    QCOMPARE(keyring->count(), 0);
    QCOMPARE(scripted->fetches(), 0);
}

void ConnectorCenterTest::connectorsWithoutSecretsSkipTheKeyring()
{
    makeCenter();
    plain->entries = {linkEntry("1", "https://example.com/1")};
    QCOMPARE(connectAndWait(plain, "Plain", {{"folder", "x"}}), std::nullopt);
    QTRY_VERIFY(center->syncing().isEmpty());
    const Connection added = center->connections()[0];
    QCOMPARE(connectAndWait(plain, "Plain", {{"folder", "y"}}, added), std::nullopt);
    QTRY_VERIFY(center->syncing().isEmpty());
    center->remove(center->connections()[0]);
    QTRY_VERIFY(center->connections().isEmpty());
    // Covers connecting, two syncs, an edit and a removal: none of them may touch the keyring when
    // the connector has no secret fields.
    QCOMPARE(keyring->calls(), 0);
}

void ConnectorCenterTest::removalDuringSyncImportsNothing()
{
    const Connection connection = addConnection("scripted", "Going");
    scripted->entries = {linkEntry("1", "https://example.com/1")};
    scripted->hold = true;
    makeCenter();
    center->sync(connection.id);
    // Waits until the fetch is held at the gate, so the removal is sure to arrive in the middle of
    // a sync.
    QTRY_COMPARE(scripted->fetches(), 1);
    center->remove(connection);
    QTRY_VERIFY(center->connections().isEmpty());
    // Whether the fetch now returns its entry or was already cancelled, nothing may be imported
    // and the removed row must not come back.
    scripted->gate.release();
    QTRY_VERIFY(center->syncing().isEmpty());
    QTest::qWait(50);
    QVERIFY(db->items(ItemFilter::all, QString(), 10).isEmpty());
    QVERIFY(db->connections().isEmpty());
    QCOMPARE(libraryReloads, 0);
}

void ConnectorCenterTest::editDuringSyncSyncsAgain()
{
    const Connection connection = addConnection("scripted", "Busy", true, {{"folder", "old"}});
    scripted->hold = true;
    makeCenter();
    center->sync(connection.id);
    QTRY_COMPARE(scripted->fetches(), 1);
    // The edit has to complete while the old fetch is still held. It must not start a second fetch
    // beside it, which the next line checks.
    QCOMPARE(connectAndWait(scripted, "Busy", {{"folder", "new"}}, connection), std::nullopt);
    QCOMPARE(scripted->fetches(), 1);
    // One permit is for the held fetch and one for the sync that follows it. The last recorded
    // context then shows that the repeat ran with the new folder.
    scripted->gate.release(2);
    QTRY_COMPARE(scripted->fetches(), 2);
    QTRY_VERIFY(center->syncing().isEmpty());
    QCOMPARE(scripted->fetchContexts.last().value("folder"), QString("new"));
}

void ConnectorCenterTest::switchingOffAndOn()
{
    const Connection connection = addConnection("plain", "Toggle");
    makeCenter();
    // The switch is written in the background, so the list changes only some time after the call.
    center->setEnabled(connection, false);
    QTRY_VERIFY(!center->connections()[0].enabled);
    center->syncAll();
    QTest::qWait(50);
    QCOMPARE(plain->fetches(), 0);
    // An explicit sync still runs for a switched-off connection.
    center->sync(connection.id);
    QTRY_COMPARE(plain->fetches(), 1);
    QTRY_VERIFY(center->syncing().isEmpty());

    // Switching on starts a sync by itself, which makes the second fetch. The current copy is
    // passed, as the one from the start of the test is out of date.
    center->setEnabled(center->connections()[0], true);
    QTRY_COMPARE(plain->fetches(), 2);
    QTRY_VERIFY(center->syncing().isEmpty());
    QVERIFY(stored(connection.id)->enabled);
}

void ConnectorCenterTest::refusedSwitchStartsNothing()
{
    const Connection connection = addConnection("plain", "Refused", false);
    makeCenter();
    db->exec("CREATE TRIGGER refuse BEFORE UPDATE ON connections BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    QSignalSpy failures(center.get(), &ConnectorCenter::switchFailuresChanged);
    center->setEnabled(connection, true);
    // The message joins a fixed sentence with the database's own error text, here "disk full" from
    // the trigger.
    QTRY_COMPARE(center->switchFailures().value(connection.id),
                 QStringLiteral("Trovella could not switch syncing on. disk full"));
    QVERIFY(!center->connections()[0].enabled);
    // A sync may follow only a switch that was stored, so a refused one must leave both the fetch
    // count and the syncing set alone.
    QTest::qWait(50);
    QCOMPARE(plain->fetches(), 0);
    QVERIFY(center->syncing().isEmpty());

    // The next switch starts afresh: cleared at once, and a sync once stored.
    db->exec("DROP TRIGGER refuse;");
    center->setEnabled(connection, true);
    // Checked without waiting, because the old failure has to vanish during the call and not once
    // the write is done.
    QVERIFY(!center->switchFailures().contains(connection.id));
    QTRY_COMPARE(plain->fetches(), 1);
    QVERIFY(center->connections()[0].enabled);
    // One signal when the failure appeared and one when it was cleared.
    QCOMPARE(failures.count(), 2);
}

// A feed's check reads the whole feed; the first sync imports what it read.
void ConnectorCenterTest::connectingReadsAFeedOnce()
{
    TestHTTPServer server;
    server.setHandler([](const RecordedRequest &) {
        return ScriptedReply{200, {},
                             "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Once</title>"
                             "<item><link>https://example.org/a</link><guid>a</guid></item></channel></rss>"};
    });
    makeCenter();
    const auto feedConnector = std::make_shared<FeedConnector>();
    QCOMPARE(connectAndWait(feedConnector, "", {{"url", server.base() + "/feed.xml"}}), std::nullopt);
    QTRY_COMPARE(db->connections().value(0).imported, 1);
    QTRY_VERIFY(center->syncing().isEmpty());
    // The check and the first sync together made a single request, so the import used what the
    // check had already downloaded.
    QCOMPARE(server.requests().size(), 1);
    // Later syncs read it again.
    center->sync(center->connections()[0].id);
    QTRY_COMPARE(server.requests().size(), 2);
    QTRY_VERIFY(center->syncing().isEmpty());
    // The second read brings the same entry, whose key is known by now, so the count stays at 1.
    QCOMPARE(db->connections().value(0).imported, 1);
}

// Two writes for one connection, asked for back to back, for many
// connections at once so the pool is busy: the later one always wins.
void ConnectorCenterTest::writesRunInCallOrder_data()
{
    QTest::addColumn<bool>("removeAfter");
    QTest::newRow("switched on, then off") << false;
    QTest::newRow("switched on, then removed") << true;
}

void ConnectorCenterTest::writesRunInCallOrder()
{
    QFETCH(bool, removeAfter);
    constexpr int rounds = 100;
    for (int i = 0; i < rounds; ++i)
        addConnection("plain", QStringLiteral("Round %1").arg(i), false);
    makeCenter();
    // A copy, so the loop keeps going over the original connections whatever the center does to
    // its own list meanwhile.
    const QList<Connection> connections = center->connections();
    QCOMPARE(connections.size(), rounds);
    for (const Connection &connection : connections) {
        // Nothing waits between the two requests, so the second is made while the first may still
        // be pending. Run out of order, the pair would leave a connection switched on.
        center->setEnabled(connection, true);
        if (removeAfter)
            center->remove(connection);
        else
            center->setEnabled(connection, false);
    }
    // Looks at the database, where the order of the writes shows: no rows left after the removals,
    // or no enabled row after the switch-offs.
    const auto settled = [&] {
        const QList<Connection> now = db->connections();
        if (removeAfter)
            return now.isEmpty();
        return std::none_of(now.cbegin(), now.cend(), [](const Connection &c) { return c.enabled; });
    };
    // They start switched off: only once every switch-on has been written
    // (and its sync run) does "off" say anything.
    if (!removeAfter)
        QTRY_COMPARE_WITH_TIMEOUT(plain->fetches(), rounds, 10000);
    QVERIFY(QTest::qWaitFor(settled, 10000));
    QTRY_VERIFY(center->syncing().isEmpty());
    QTest::qWait(50);
    // Checked again after a pause, so a write that came in late and undid the final state would be
    // caught.
    QVERIFY(settled());
}

// The keyring is slow to store an edit's sign-in; the removal asked for
// meanwhile still has the last word, and no sync runs for it afterwards.
void ConnectorCenterTest::removalAfterASlowEditStays()
{
    const Connection connection = addConnection("scripted", "Edited", true, {{"folder", "old"}});
    makeCenter();
    std::atomic<bool> storing = false;
    // The hook holds up the store for 400 ms and reports that it has begun, which gives the test a
    // window to ask for the removal while the edit is half done.
    keyring->beforeStore = [&] {
        storing = true;
        QThread::msleep(400);
    };
    bool finished = false;
    center->connect(scripted, "Edited", {{"token", "new-token"}, {"folder", "new"}}, connection,
                    [&](const std::optional<QString> &) { finished = true; });
    QTRY_VERIFY(storing);
    center->remove(connection);
    QTRY_VERIFY(finished);
    QTRY_VERIFY(center->connections().isEmpty());
    QTest::qWait(100);
    // If the edit's write landed after the removal, the row or its new sign-in would be back. Both
    // have to be gone, and the sync that normally follows an edit must not run.
    QCOMPARE(stored(connection.id), std::nullopt);
    QCOMPARE(keyring->count(), 0);
    QCOMPARE(scripted->fetches(), 0);
}

void ConnectorCenterTest::connectWithoutConnectorFails()
{
    makeCenter();
    // A null connector must end in an error passed to the callback, not in a crash or a call that
    // never reports.
    const auto error = connectAndWait(nullptr, "Nothing", {});
    QCOMPARE(error, std::optional<QString>(ConnectorCenter::missingConnectorText()));
    QVERIFY(db->connections().isEmpty());
}

void ConnectorCenterTest::shutdownStopsRunningSyncs()
{
    const Connection connection = addConnection("scripted", "Slow");
    scripted->entries = {linkEntry("1", "https://example.com/1")};
    scripted->hold = true;
    makeCenter();
    center->start();
    QTRY_COMPARE(scripted->fetches(), 1);
    QElapsedTimer clock;
    clock.start();
    // The fetch is at the gate and gets no permit, so only cancellation can end it. The gate
    // notices that within about 20 ms, far below the limit.
    center->shutdown();
    QVERIFY(clock.elapsed() < 5000);
    // After shutdown a request to sync must be ignored, which leaves the fetch count at 1.
    center->sync(connection.id);
    QTest::qWait(50);
    QCOMPARE(scripted->fetches(), 1);
    QVERIFY(db->items(ItemFilter::all, QString(), 10).isEmpty());
    // A sync that was cut off leaves no trace: no items and no sync time.
    QCOMPARE(stored(connection.id)->lastSync, std::nullopt);
}

void ConnectorCenterTest::endOfSyncNeverWaitsForTheDatabase()
{
    // As the sync's end reaches the UI thread, another thread holds the
    // database, as a long import of another connection does.
    const Connection connection = addConnection("plain", "Feed");
    plain->entries = {linkEntry("1", "https://example.com/1")};
    // One semaphore says that the holder has the database, and the other tells it to let go.
    QSemaphore held, release;
    std::atomic<bool> waitedOut = false;
    std::unique_ptr<QThread> holder;
    // Whatever happens below, the holder lets go before these go away.
    const auto letGo = qScopeGuard([&] {
        // The guard is declared after the locals it uses, so it runs before they are destroyed,
        // even when a check fails and returns early. The holder is freed first, since a center
        // still waiting for the database could not be torn down.
        release.release();
        if (holder)
            holder->wait();
        center.reset();
    });
    // Built by hand and not with makeCenter(), because the reload callback has to seize the
    // database just as the sync ends.
    center = std::make_unique<ConnectorCenter>(
        *db,
        [&] {
            holder.reset(QThread::create([&] {
                // The database stays locked while this function runs, so waiting inside it keeps
                // all other users out.
                db->newItemID([&] {
                    held.release();
                    // Gives up after 5 seconds. The flag ends up true if the test thread did not
                    // get to release() in that time, as would happen if it were stuck waiting for
                    // the database.
                    waitedOut = !release.tryAcquire(1, 5000);
                    return Item::newID();
                });
            }));
            holder->start();
            // Does not return until the holder has the database, so whatever the center does next
            // at the end of the sync runs against a locked one.
            held.acquire();
        },
        [this](const QString &) -> std::shared_ptr<const Connector> { return plain; });
    center->sync(connection.id);
    QTRY_VERIFY(center->syncing().isEmpty());
    release.release();
    QVERIFY(holder);
    // The thread has to be finished before its verdict in waitedOut is read. Only then does the
    // test ask for the counts the sync left.
    holder->wait();
    QVERIFY(!waitedOut);
    QCOMPARE(center->connections().size(), 1);
    QCOMPARE(center->connections()[0].imported, 1);
    QVERIFY(center->connections()[0].lastSync.has_value());
}

// Runs with a core application and no GUI. The event loop it provides is what delivers the
// center's results to the waiting tests.
QTEST_GUILESS_MAIN(ConnectorCenterTest)
#include "tst_connector_center.moc"
