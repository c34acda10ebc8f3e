/*
 * Tests the registry's GitHub, Raindrop.io and feed connectors by running them against a local
 * HTTP server that plays scripted replies and records what it was asked. The helpers at the top
 * build numbered pages of fake records, so a test can work out which ids each request returns and
 * mark some of them as already seen. The data-driven tests take a row, start their own server,
 * hand its base address to a connector, and then compare the result or failure text with the row
 * and with the recorded requests. One server is shared instead: it is set up before the other
 * tests, because registry connectors take their API bases from the environment.
 */
#include "ConnectorRegistry.h"
#include "FeedConnector.h"
#include "GitHubStarsConnector.h"
#include "RaindropConnector.h"
#include "ConnectorFailure.h"
#include "TestHTTPServer.h"

#include <QTest>
#include <QUrlQuery>

#include <functional>

namespace {

// The fallback applies only when the query has no page value. Callers pass the number of their
// service's first page, 1 for GitHub and 0 for Raindrop.io. Text that is not a number turns into
// 0.
int pageOf(const RecordedRequest &request, int fallback)
{
    const QString page = QUrlQuery(QString::fromUtf8(request.query())).queryItemValue("page");
    return page.isEmpty() ? fallback : page.toInt();
}

// Keeps the order in which requests arrived, so comparing the list also checks the sequence of
// calls.
QStringList targets(const TestHTTPServer &server)
{
    QStringList list;
    for (const auto &request : server.requests())
        list << QString::fromUtf8(request.target);
    return list;
}

// `total` stars, newest (id `total`) first, as the star media type wraps them.
QByteArray starPage(int total, int page)
{
    // Starts as an explicit array so that a page past the end is sent as [] and not as null.
    nlohmann::json array = nlohmann::json::array();
    // Pages count from 1. With a total of 250, page 3 covers i = 200 to 249, which are ids 50 down
    // to 1. With a total of 100, page 2 starts at 100, the loop body never runs and the page is
    // empty.
    for (int i = (page - 1) * 100; i < std::min(total, page * 100); ++i) {
        const int id = total - i;
        array.push_back({{"starred_at", "2024-05-01T10:20:30Z"},
                         {"repo",
                          {{"id", id},
                           {"html_url", "https://github.com/owner/repo" + std::to_string(id)},
                           {"full_name", "owner/repo" + std::to_string(id)},
                           {"description", nullptr}}}});
    }
    return QByteArray::fromStdString(array.dump());
}

// Same newest-first numbering as starPage, but with 50 records a page, pages counted from 0, and
// the array wrapped in an object under "items". With a total of 120, page 2 covers i = 100 to 119,
// which are ids 20 down to 1.
QByteArray bookmarkPage(int total, int page)
{
    nlohmann::json items = nlohmann::json::array();
    for (int i = page * 50; i < std::min(total, (page + 1) * 50); ++i) {
        const int id = total - i;
        items.push_back({{"_id", id}, {"link", "https://example.com/b" + std::to_string(id)}, {"title", "B"}});
    }
    return QByteArray::fromStdString(nlohmann::json{{"result", true}, {"items", items}}.dump());
}

// Both ends are included: 151 to 250 gives 100 keys, exactly the first star page of 250. The keys
// are text because entries carry their ids as strings.
QSet<QString> keyRange(int from, int to)
{
    QSet<QString> keys;
    for (int id = from; id <= to; ++id)
        keys.insert(QString::number(id));
    return keys;
}

// The token goes into the second map, the sign-in values, and the first map stays empty. The seen
// keys are the ones a fetch treats as already imported.
ConnectorContext tokenContext(const QString &token = "tok", const QSet<QString> &seen = {})
{
    return ConnectorContext::make({}, {{"token", token}}, seen);
}

// The entry link is relative on purpose, so its final address depends on where the document was
// served from. %TITLE% is replaced as raw bytes before sending, so a title put there must already
// be escaped for XML.
const char *feedDocument = R"(<?xml version="1.0"?>
<rss version="2.0"><channel><title>%TITLE%</title>
<item><title>One</title><link>entry.html</link><guid>g1</guid></item>
</channel></rss>)";

} // namespace

class ConnectorsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot by name once, before the test functions, and for each test it first
    // runs the slot of the same name ending in _data to collect its rows. Renaming one of a pair
    // breaks that link.
    void initTestCase();

    void registry();
    void lookup_data();
    void lookup();
    void contextValues();
    void errorTexts();
    void apiBasesFromEnvironment();

    void githubPaging_data();
    void githubPaging();
    void githubItems_data();
    void githubItems();
    void githubVerify();
    void githubUnreadable_data();
    void githubUnreadable();

    void raindropPaging_data();
    void raindropPaging();
    void raindropItems_data();
    void raindropItems();
    void raindropVerify_data();
    void raindropVerify();
    void raindropUnreadable();

    void feedAddresses_data();
    void feedAddresses();
    void feedFailures_data();
    void feedFailures();
    void feedAfterRedirect();
    void feedNaming_data();
    void feedNaming();

private:
    // Kept as a member so that it outlives initTestCase: the environment variables hold its
    // address, and registry connectors may call it in later tests.
    std::unique_ptr<TestHTTPServer> envServer;
};

void ConnectorsTest::initTestCase()
{
    // The API bases are read once, on first use: point them here before that.
    envServer = std::make_unique<TestHTTPServer>([](const RecordedRequest &request) {
        // Tells the two services apart by path alone: "/user" gets the GitHub account reply, and
        // any other path gets the Raindrop.io one.
        if (request.path() == "/user")
            return ScriptedReply::json(R"({"login":"env"})");
        return ScriptedReply::json(R"({"user":{"fullName":"Env"}})");
    });
    qputenv("TROVELLA_GITHUB_API", envServer->base().toUtf8());
    // The extra "/raindrop" makes the two bases differ on one server. It also shows that a path in
    // the base is kept, since the request is later expected at /raindrop/rest/v1/user.
    qputenv("TROVELLA_RAINDROP_API", (envServer->base() + "/raindrop").toUtf8());
}

void ConnectorsTest::registry()
{
    const auto &all = ConnectorRegistry::all();
    QCOMPARE(all.size(), 3);
    // Compares addresses, not contents: repeated calls must return the same list. The lookup test
    // relies on this when it compares connector pointers.
    QCOMPARE(&ConnectorRegistry::all(), &all);
    QCOMPARE(ConnectorRegistry::all()[0].get(), all[0].get());

    const auto &github = *all[0];
    QCOMPARE(github.id(), QString("github-stars"));
    QCOMPARE(github.name(), QString("GitHub Stars"));
    QVERIFY(github.icon() == TrovellaIcon::githubLogo);
    QCOMPARE(github.summary(), QString("Repositories you star on GitHub, saved as links."));
    // The last value marks the field as secret, which agrees with the hasSecretFields check below.
    // The feed's only field is not secret, and there the same check must be false.
    QCOMPARE(github.fields(), (QList<ConnectorField>{{"token", "Access token", "github_pat_…", true}}));
    QCOMPARE(github.help()->title, QString("Create a token on GitHub"));
    QCOMPARE(github.help()->url.path(), QString("/settings/personal-access-tokens/new"));
    QCOMPARE(github.help()->note, std::optional<QString>("A fine-grained token with read-only access to Starring is enough."));
    QVERIFY(github.hasSecretFields());

    const auto &raindrop = *all[1];
    QCOMPARE(raindrop.id(), QString("raindrop"));
    QCOMPARE(raindrop.name(), QString("Raindrop.io"));
    QVERIFY(raindrop.icon() == TrovellaIcon::drop);
    QCOMPARE(raindrop.summary(), QString("Bookmarks from your Raindrop.io collections, saved as links."));
    QCOMPARE(raindrop.fields(), (QList<ConnectorField>{{"token", "Test token", "Paste the token", true}}));
    QCOMPARE(raindrop.help()->title, QString("Open Raindrop.io integrations"));
    QCOMPARE(raindrop.help()->url.path(), QString("/settings/integrations"));
    QCOMPARE(raindrop.help()->note, std::optional<QString>(QString::fromUtf8(
                                        "Create an app under “For Developers”, open it, and choose “Create test token”.")));

    const auto &feed = *all[2];
    QCOMPARE(feed.id(), QString("feed"));
    QCOMPARE(feed.name(), QString("RSS or Atom Feed"));
    QVERIFY(feed.icon() == TrovellaIcon::rss);
    QCOMPARE(feed.summary(), QString("New entries from a feed, saved as links. No sign-in needed."));
    QCOMPARE(feed.fields().size(), 1);
    QCOMPARE(feed.fields()[0].key, QString("url"));
    QCOMPARE(feed.fields()[0].label, QString("Feed address"));
    QVERIFY(feed.fields()[0].placeholder.startsWith("https://example.com/"));
    QVERIFY(!feed.fields()[0].isSecret);
    // The feed connector offers no help at all, so help() must be tested before it is
    // dereferenced, unlike for the two connectors above.
    QVERIFY(!feed.help());
    QVERIFY(!feed.hasSecretFields());
}

void ConnectorsTest::lookup_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("index"); // -1: none

    QTest::newRow("feed") << "feed" << 2;
    QTest::newRow("github-stars") << "github-stars" << 0;
    // Ids match by exact case: "Feed" finds nothing although "feed" is registered.
    QTest::newRow("capital letter") << "Feed" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("retired connector") << "pocket" << -1;
}

void ConnectorsTest::lookup()
{
    QFETCH(QString, id);
    QFETCH(int, index);
    const auto connector = ConnectorRegistry::connector(id);
    // An unknown id must give a null pointer, not an error. A known id must give the very object
    // held in the list, not a new connector of the same type.
    QCOMPARE(connector.get(), index < 0 ? nullptr : ConnectorRegistry::all()[index].get());
}

void ConnectorsTest::contextValues()
{
    // The same key is put in both maps to show which one wins: the second, holding the sign-in
    // values. Surrounding spaces and line breaks are removed from values of either map.
    const auto context = ConnectorContext::make({{"url", "https://config.example/"}, {"name", "  abc\n"}},
                                                {{"url", " https://signin.example/ "}});
    QCOMPARE(context.value("name"), QString("abc"));
    // A missing key reads as an empty string. QString treats null and empty as equal, so this
    // check accepts either.
    QCOMPARE(context.value("missing"), QString());
    QCOMPARE(context.value("url"), QString("https://signin.example/"));
    QVERIFY(context.seen.isEmpty());
}

void ConnectorsTest::errorTexts()
{
    QCOMPARE(ConnectorError::rejectedSignIn().description(),
             QString("Sign-in was rejected. Check the token and connect again."));
    QCOMPARE(ConnectorError::rejectedSignIn().kind(), ConnectorError::signInRejected);
    QCOMPARE(ConnectorError::withMessage("Exactly this.").description(), QString("Exactly this."));
    QCOMPARE(ConnectorError::withMessage("Exactly this.").kind(), ConnectorError::message);
}

void ConnectorsTest::apiBasesFromEnvironment()
{
    // The server is shared by the whole run, so earlier requests are dropped to leave just the two
    // made here for the comparison of targets.
    envServer->clearRequests();
    const auto context = tokenContext();
    // These connectors come from the registry and get no base address here, so reaching the shared
    // server proves that the environment variables were used. The GitHub account is the login with
    // "@" in front.
    QCOMPARE(ConnectorRegistry::connector("github-stars")->verify(context), std::optional<QString>("@env"));
    QCOMPARE(ConnectorRegistry::connector("raindrop")->verify(context), std::optional<QString>("Env"));
    QCOMPARE(targets(*envServer), QStringList({"/user", "/raindrop/rest/v1/user"}));
}

void ConnectorsTest::githubPaging_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QSet<QString>>("seen");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("entries");

    // Ids 250 to 151, 150 to 51 and 50 to 1 arrive on three pages. The third holds only 50
    // records, which is less than a full page, so no fourth is requested.
    QTest::newRow("first sync, 250 stars") << 250 << QSet<QString>() << 3 << 250;
    // Each key on page 1 has been seen, so paging stops after one request. The 100 entries of that
    // page are still returned: fetch does not filter out seen ones.
    QTest::newRow("newest 100 all imported") << 250 << keyRange(151, 250) << 1 << 100;
    // Id 250 is new, so page 1 is not wholly seen and paging goes on to the end. A single seen
    // entry must not stop it, and the 99 seen ones are counted in the result.
    QTest::newRow("one new among 99 imported") << 250 << keyRange(151, 249) << 3 << 250;
    // A full page does not reveal that it is the last, so a second request is made and gets an
    // empty array. That ends the fetch normally, without an error.
    QTest::newRow("exactly one full page") << 100 << QSet<QString>() << 2 << 100;
    // Fifteen pages would be needed, but fetch stops after 10 requests, so 10 × 100 = 1000 entries
    // come back and the oldest 500 are left out.
    QTest::newRow("1500 stars, page limit") << 1500 << QSet<QString>() << 10 << 1000;
}

void ConnectorsTest::githubPaging()
{
    QFETCH(int, total);
    QFETCH(QSet<QString>, seen);
    QFETCH(int, pages);
    QFETCH(int, entries);

    TestHTTPServer server([&](const RecordedRequest &request) {
        return ScriptedReply::json(starPage(total, pageOf(request, 1)));
    });
    GitHubStarsConnector github(server.base());
    const auto result = github.fetch(tokenContext("tok", seen));
    QCOMPARE(result.size(), entries);
    // The server sends the highest id first, so this fails if fetch reorders the entries.
    QCOMPARE(result.first().key, QString::number(total));

    const auto requests = server.requests();
    QCOMPARE(requests.size(), pages);
    for (int i = 0; i < pages; ++i) {
        // The whole target is compared, so the order of the query parameters counts too. Pages
        // start at 1, hence i + 1.
        QCOMPARE(requests[i].target, "/user/starred?per_page=100&page=" + QByteArray::number(i + 1));
        QCOMPARE(requests[i].header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(requests[i].header("Accept"), QByteArray("application/vnd.github.star+json"));
        QCOMPARE(requests[i].header("X-GitHub-Api-Version"), QByteArray("2022-11-28"));
        QCOMPARE(requests[i].header("User-Agent"), QByteArray("Trovella"));
    }
}

void ConnectorsTest::githubItems_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("key"); // empty: no entry
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("date"); // -1: none

    // The title joins full name and description with a colon. The description loses its outer
    // whitespace but keeps the line break inside. The time 10:20:30 UTC on that day is 1714558830
    // seconds since 1970.
    QTest::newRow("star with description")
        << QByteArray(R"({"starred_at":"2024-05-01T10:20:30Z","repo":{"id":7,"html_url":"https://github.com/o/r",
                         "full_name":"o/r","description":"  Fast\n thing \n"}})")
        << "7" << "o/r: Fast\n thing" << 1714558830.0;
    QTest::newRow("null description") << QByteArray(R"({"repo":{"id":7,"html_url":"https://github.com/o/r","full_name":"o/r","description":null}})")
                                      << "7" << "o/r" << -1.0;
    // A description of only whitespace counts as none, so the title must not end in a dangling
    // colon.
    QTest::newRow("blank description") << QByteArray(R"({"repo":{"id":7,"html_url":"https://github.com/o/r","full_name":"o/r","description":" \n"}})")
                                       << "7" << "o/r" << -1.0;
    // Without an id, the repository's address becomes the key, so the entry can still be
    // recognised on a later fetch.
    QTest::newRow("no id") << QByteArray(R"({"repo":{"html_url":"https://github.com/o/r","full_name":"o/r"}})")
                           << "https://github.com/o/r" << "o/r" << -1.0;
    // A record without the "repo" wrapper is read as the repository itself. It carries no
    // starred_at, so it has no date.
    QTest::newRow("bare repository") << QByteArray(R"({"id":9,"html_url":"https://github.com/o/s","full_name":"o/s"})")
                                     << "9" << "o/s" << -1.0;
    // Both a full name and a usable address are required. An id alone does not make an entry, and
    // a bad record is skipped without an error.
    QTest::newRow("no full name") << QByteArray(R"({"repo":{"id":7,"html_url":"https://github.com/o/r"}})") << "" << "" << -1.0;
    QTest::newRow("address not a text") << QByteArray(R"({"repo":{"id":7,"html_url":5,"full_name":"o/r"}})") << "" << "" << -1.0;
    // The J delimiter is needed because the text contains a closing bracket followed by a quote,
    // which would end a plain raw string too early.
    QTest::newRow("address not http") << QByteArray(R"J({"repo":{"id":7,"html_url":"javascript:alert(1)","full_name":"o/r"}})J")
                                      << "" << "" << -1.0;
}

void ConnectorsTest::githubItems()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, key);
    QFETCH(QString, title);
    QFETCH(double, date);

    const auto item = GitHubStarsConnector::item(nlohmann::json::parse(record.toStdString()));
    // An empty key in the row means that no item is expected. The test must then return before it
    // dereferences the optional.
    QCOMPARE(item.has_value(), !key.isEmpty());
    if (!item)
        return;
    QCOMPARE(item->key, key);
    QCOMPARE(item->title, std::optional<QString>(title));
    QCOMPARE(item->date.value_or(-1), date);
    QCOMPARE(item->content.kind, RemoteItem::Content::link);
    QVERIFY(item->content.value.startsWith("https://github.com/o/"));
}

void ConnectorsTest::githubVerify()
{
    // The server's lambda holds this by reference, so assigning a new body later changes the next
    // reply without a new server.
    QByteArray body = R"({"login":"octocat","id":1})";
    TestHTTPServer server([&](const RecordedRequest &) { return ScriptedReply::json(body); });
    GitHubStarsConnector github(server.base());

    // A token of only whitespace is rejected before anything is sent, which the request count of 0
    // confirms.
    QCOMPARE(failure([&] { github.verify(tokenContext(" \n ")); }), QString("Paste an access token."));
    QCOMPARE(server.requests().size(), 0);

    QCOMPARE(github.verify(tokenContext(" tok\n")), std::optional<QString>("@octocat"));
    // value(0) gives a default request when the list is empty, so a missing request shows up as a
    // failed comparison and not as an out-of-range access.
    const auto request = server.requests().value(0);
    QCOMPARE(request.target, QByteArray("/user"));
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
    QCOMPARE(request.header("Accept"), QByteArray("application/vnd.github+json"));
    QCOMPARE(request.header("X-GitHub-Api-Version"), QByteArray("2022-11-28"));

    body = R"({"id":1})";
    // A reply without a login still counts as a successful sign-in; only the account name is
    // missing.
    QCOMPARE(github.verify(tokenContext()), std::nullopt);
    // The account does not affect the suggested name here. The feed connector differs: it uses the
    // account as the name.
    QCOMPARE(github.defaultName(QString("@octocat")), QString("GitHub Stars"));

    // Plain http to another host is refused for sign-ins, while the same connector type accepts
    // the local test server on 127.0.0.1.
    GitHubStarsConnector plain("http://api.example.com");
    QVERIFY(failure([&] { plain.verify(tokenContext()); }).startsWith("Trovella sends sign-ins only over https"));
}

void ConnectorsTest::githubUnreadable_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("object") << QByteArray(R"({"message":"Moved"})");
    // An array whose elements are not objects counts as an unreadable reply, not as a list with no
    // entries. An empty array is fine, as the paging test shows.
    QTest::newRow("array of numbers") << QByteArray("[1,2,3]");
}

void ConnectorsTest::githubUnreadable()
{
    QFETCH(QByteArray, body);
    TestHTTPServer server([&](const RecordedRequest &) { return ScriptedReply::json(body); });
    GitHubStarsConnector github(server.base());
    QCOMPARE(failure([&] { github.fetch(tokenContext()); }), QString("GitHub sent a reply Trovella could not read."));
}

void ConnectorsTest::raindropPaging_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QSet<QString>>("seen");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("entries");

    QTest::newRow("first sync, 120 bookmarks") << 120 << QSet<QString>() << 3 << 120;
    // Ids 71 to 120 are exactly page 0, so one request is enough, and its 50 entries are still
    // returned.
    QTest::newRow("newest 50 all imported") << 120 << keyRange(71, 120) << 1 << 50;
    // The limit is 20 pages of 50, so the total of 1000 entries matches GitHub's 10 pages of 100.
    // All 1200 would take 24 pages.
    QTest::newRow("1200 bookmarks, page limit") << 1200 << QSet<QString>() << 20 << 1000;
}

void ConnectorsTest::raindropPaging()
{
    QFETCH(int, total);
    QFETCH(QSet<QString>, seen);
    QFETCH(int, pages);
    QFETCH(int, entries);

    TestHTTPServer server([&](const RecordedRequest &request) {
        return ScriptedReply::json(bookmarkPage(total, pageOf(request, 0)));
    });
    RaindropConnector raindrop(server.base());
    const auto result = raindrop.fetch(tokenContext("tok", seen));
    QCOMPARE(result.size(), entries);

    const auto requests = server.requests();
    QCOMPARE(requests.size(), pages);
    for (int i = 0; i < pages; ++i) {
        // Pages start at 0 here, so i is used as it is. The request asks for the newest first,
        // which is what makes it sensible to stop at a page that is wholly seen.
        QCOMPARE(requests[i].target, "/rest/v1/raindrops/0?perpage=50&sort=-created&page=" + QByteArray::number(i));
        QCOMPARE(requests[i].header("Authorization"), QByteArray("Bearer tok"));
        QVERIFY(!requests[i].hasHeader("X-GitHub-Api-Version"));
    }
}

void ConnectorsTest::raindropItems_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("key"); // empty: no entry
    QTest::addColumn<QString>("title"); // empty: none
    QTest::addColumn<double>("date");

    // The time has fractional seconds, unlike GitHub's, and must give the same number of seconds.
    QTest::newRow("full") << QByteArray(R"({"_id":42,"link":"https://e.com/a","title":" A \n","created":"2024-05-01T10:20:30.000Z"})")
                          << "42" << "A" << 1714558830.0;
    // A title that is blank after trimming becomes no title at all, not an empty one.
    QTest::newRow("title of spaces") << QByteArray(R"({"_id":42,"link":"https://e.com/a","title":"   "})") << "42" << "" << -1.0;
    QTest::newRow("no id") << QByteArray(R"({"link":"https://e.com/a"})") << "https://e.com/a" << "" << -1.0;
    QTest::newRow("no link") << QByteArray(R"({"_id":42,"title":"A"})") << "" << "" << -1.0;
    QTest::newRow("link not http") << QByteArray(R"({"_id":42,"link":"file:///etc/passwd"})") << "" << "" << -1.0;
}

void ConnectorsTest::raindropItems()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, key);
    QFETCH(QString, title);
    QFETCH(double, date);

    const auto item = RaindropConnector::item(nlohmann::json::parse(record.toStdString()));
    QCOMPARE(item.has_value(), !key.isEmpty());
    if (!item)
        return;
    QCOMPARE(item->key, key);
    QCOMPARE(item->title, title.isEmpty() ? std::nullopt : std::optional<QString>(title));
    QCOMPARE(item->date.value_or(-1), date);
    QCOMPARE(item->content, (RemoteItem::Content{RemoteItem::Content::link, "https://e.com/a"}));
}

void ConnectorsTest::raindropVerify_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("account");
    // A separate column is needed because an empty account is a valid result and must stay
    // distinct from having no account.
    QTest::addColumn<bool>("hasAccount");

    QTest::newRow("full name") << QByteArray(R"({"user":{"fullName":"Ann","email":"a@e.com"}})") << "Ann" << true;
    // The presence of fullName decides, not its content: the e-mail is used only when fullName is
    // absent.
    QTest::newRow("empty full name wins over the e-mail") << QByteArray(R"({"user":{"fullName":"","email":"a@e.com"}})") << "" << true;
    QTest::newRow("e-mail only") << QByteArray(R"({"user":{"email":"a@e.com"}})") << "a@e.com" << true;
    QTest::newRow("no user") << QByteArray(R"({"result":true})") << "" << false;
    // A user of the wrong type gives no account instead of an error, the same as when user is
    // missing.
    QTest::newRow("user not an object") << QByteArray(R"({"user":"Ann"})") << "" << false;
}

void ConnectorsTest::raindropVerify()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, account);
    QFETCH(bool, hasAccount);

    TestHTTPServer server([&](const RecordedRequest &) { return ScriptedReply::json(body); });
    RaindropConnector raindrop(server.base());
    QCOMPARE(failure([&] { raindrop.verify(tokenContext("")); }), QString("Paste a test token."));
    // The empty token must not have caused a request, so the first request recorded after this
    // point belongs to the successful verify.
    QCOMPARE(server.requests().size(), 0);
    QCOMPARE(raindrop.verify(tokenContext()), hasAccount ? std::optional<QString>(account) : std::nullopt);
    QCOMPARE(server.requests().value(0).target, QByteArray("/rest/v1/user"));
    QCOMPARE(server.requests().value(0).header("Authorization"), QByteArray("Bearer tok"));
}

void ConnectorsTest::raindropUnreadable()
{
    // The reply is valid JSON, but items is an object where an array is expected. That must be
    // reported, not taken as an empty collection.
    TestHTTPServer server([](const RecordedRequest &) { return ScriptedReply::json(R"({"items":{"a":1}})"); });
    RaindropConnector raindrop(server.base());
    QCOMPARE(failure([&] { raindrop.fetch(tokenContext()); }), QString("Raindrop.io sent a reply Trovella could not read."));
}

void ConnectorsTest::feedAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("no scheme") << "127.0.0.1/feed.xml" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/feed.xml" << false;
    QTest::newRow("no host") << "https:///feed.xml" << false;
    QTest::newRow("empty") << "" << false;
    // The port is known only once the server runs, so the rows carry a placeholder that the test
    // fills in.
    QTest::newRow("upper-case scheme") << "HTTP://127.0.0.1:%PORT%/feed.xml" << true;
    QTest::newRow("surrounded by spaces") << "  http://127.0.0.1:%PORT%/feed.xml\n" << true;
}

void ConnectorsTest::feedAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);

    TestHTTPServer server([](const RecordedRequest &) {
        ScriptedReply reply;
        reply.body = QByteArray(feedDocument).replace("%TITLE%", "Feed");
        return reply;
    });
    FeedConnector feed;
    const auto context = ConnectorContext::make({{"url", address.replace("%PORT%", QString::number(server.port()))}}, {});
    const QString text = failure([&] { feed.fetch(context); });
    // The helper returns an empty text when nothing fails, so one comparison covers accepted and
    // rejected addresses.
    QCOMPARE(text, accepted ? QString() : QString("Enter the feed's full web address, starting with https://."));
    // A rejected address must fail before any request is sent, and an accepted one needs exactly
    // one.
    QCOMPARE(server.requests().size(), accepted ? 1 : 0);
    if (accepted) {
        const auto request = server.requests()[0];
        QCOMPARE(request.header("Accept"),
                 QByteArray("application/atom+xml, application/rss+xml, application/xml;q=0.9, */*;q=0.5"));
        QVERIFY(!request.hasHeader("Authorization"));
    }
}

void ConnectorsTest::feedFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Holds the value for X-RateLimit-Remaining. When it is empty, the header is not sent.
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("expected");

    const QString refused = "127.0.0.1 refused to share this feed. It may be private or block feed readers.";
    QTest::newRow("401") << 401 << QByteArray() << QByteArray() << refused;
    QTest::newRow("403") << 403 << QByteArray() << QByteArray() << refused;
    // The same 403 status reads differently when the header says 0 requests remain: it is then a
    // temporary limit, not a refusal.
    QTest::newRow("403 rate limited") << 403 << QByteArray() << QByteArray("0")
                                      << "127.0.0.1 is rate limiting Trovella. It will try again later.";
    QTest::newRow("404") << 404 << QByteArray() << QByteArray() << "Nothing was found at %BASE%/feed.xml.";
    QTest::newRow("HTML page") << 200 << QByteArray("<!DOCTYPE html><html><body>Hi</body></html>") << QByteArray()
                               << "That address did not return an RSS or Atom feed.";
    QTest::newRow("JSON") << 200 << QByteArray(R"({"feed":[]})") << QByteArray()
                          << "That address did not return an RSS or Atom feed.";
    QTest::newRow("empty body") << 200 << QByteArray() << QByteArray() << "That address did not return an RSS or Atom feed.";
    // One byte over the limit. The body is no feed either, but the size must be the failure that
    // is reported.
    QTest::newRow("over 16 MiB") << 200 << QByteArray(FeedConnector::sizeLimit + 1, ' ') << QByteArray()
                                 << "127.0.0.1 sent a reply that is too large.";
}

void ConnectorsTest::feedFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, header);
    QFETCH(QString, expected);

    TestHTTPServer server([&](const RecordedRequest &) {
        ScriptedReply reply;
        reply.status = status;
        reply.body = body;
        if (!header.isEmpty())
            reply.headers = {{"X-RateLimit-Remaining", header}};
        return reply;
    });
    FeedConnector feed;
    const auto context = ConnectorContext::make({{"url", server.base() + "/feed.xml"}}, {});
    // Calls verify, not fetch, so these rows show that verifying a feed address really downloads
    // and parses the document.
    QCOMPARE(failure([&] { feed.verify(context); }), expected.replace("%BASE%", server.base()));
}

void ConnectorsTest::feedAfterRedirect()
{
    TestHTTPServer server([](const RecordedRequest &request) {
        if (request.path() == "/old.xml") {
            ScriptedReply moved;
            moved.status = 301;
            moved.headers = {{"Location", "/new/feed.xml"}};
            return moved;
        }
        ScriptedReply reply;
        reply.body = QByteArray(feedDocument).replace("%TITLE%", "Moved feed");
        return reply;
    });
    FeedConnector feed;
    const auto entries = feed.fetch(ConnectorContext::make({{"url", server.base() + "/old.xml"}}, {}));
    QCOMPARE(entries.size(), 1);
    // The relative link entry.html resolves against the address after the redirect, /new/feed.xml.
    // Resolved against the configured /old.xml, it would give /entry.html.
    QCOMPARE(entries[0].content.value, server.base() + "/new/entry.html");
    // The entry's guid is preferred over its link as the key, so the key does not depend on where
    // the feed is served.
    QCOMPARE(entries[0].key, QString("g1"));
}

void ConnectorsTest::feedNaming_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("name");

    // The title goes into the XML escaped, so &amp; must come back as a plain & with the outer
    // spaces trimmed.
    QTest::newRow("titled feed") << "127.0.0.1" << QByteArray(" Daily &amp; Weekly ") << "Daily & Weekly"
                                 << "Daily & Weekly";
    // A title of only spaces counts as missing, and the host, without its port, takes its place.
    QTest::newRow("feed without title") << "127.0.0.1" << QByteArray("  ") << "127.0.0.1" << "127.0.0.1";
    // The host as the address was typed, not lowercased.
    QTest::newRow("host in capitals") << "LocalHost" << QByteArray("") << "LocalHost" << "LocalHost";
}

void ConnectorsTest::feedNaming()
{
    QFETCH(QString, host);
    QFETCH(QByteArray, title);
    QFETCH(QString, account);
    QFETCH(QString, name);

    TestHTTPServer server([&](const RecordedRequest &) {
        ScriptedReply reply;
        reply.body = QByteArray(feedDocument).replace("%TITLE%", title);
        return reply;
    });
    FeedConnector feed;
    // Only the host part changes; the port stays. Since "LocalHost" still has to reach the server,
    // that row needs the name to resolve to this machine.
    const QString address = server.base().replace(QStringLiteral("127.0.0.1"), host) + "/feed.xml";
    const auto verified = feed.verify(ConnectorContext::make({{"url", address}}, {}));
    QCOMPARE(verified, std::optional<QString>(account));
    QCOMPARE(feed.defaultName(verified), name);
    // With no account, or an empty one, the name falls back to the connector's own, so a
    // connection is never left nameless.
    QCOMPARE(feed.defaultName(std::nullopt), QString("RSS or Atom Feed"));
    QCOMPARE(feed.defaultName(QString()), QString("RSS or Atom Feed"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The include below is required
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(ConnectorsTest)
#include "tst_connectors.moc"
