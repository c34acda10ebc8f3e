#include "ConnectorHTTP.h"
#include "ConnectorFailure.h"
#include "TestHTTPServer.h"

#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <functional>

namespace {

// The location goes into the header as given, so a test can pass a path such as "/new?page=1" as
// well as a full address.
ScriptedReply redirectTo(const QByteArray &location, int status = 302)
{
    ScriptedReply reply;
    reply.status = status;
    reply.headers = {{"Location", location}};
    return reply;
}

} // namespace

// Qt Test calls the private slots by itself, in the order declared. A slot whose name ends in
// _data fills a table, and the slot of the same name without that ending runs once for each row. A
// renamed test therefore needs its _data slot renamed with it, or QFETCH finds no columns.
class ConnectorHTTPTest : public QObject {
    Q_OBJECT

private slots:
    void statusTable_data();
    void statusTable();
    void requestHeaders();
    void emptyReply();
    void undecodableCompressedReply();
    void unreadableJSON_data();
    void unreadableJSON();
    void crossOriginRedirectWithSignInFails();
    void crossOriginRedirectWithoutSignInIsFollowed();
    void sameOriginRedirectKeepsAuthorization();
    void badRedirects_data();
    void badRedirects();
    void oversizedReply_data();
    void oversizedReply();
    void timeouts_data();
    void timeouts();
    void controlCharactersRefused_data();
    void controlCharactersRefused();
    void onlyWebAddresses_data();
    void onlyWebAddresses();
    void connectionRefused();
    void cancelStopsRequest();
    void apiURL_data();
    void apiURL();
};

void ConnectorHTTPTest::statusTable_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("expected");

    // Taken from the class and not spelled out, because statusTable() also compares with this text
    // to decide which error kind a row must have.
    const QString rejected = ConnectorError::signInRejectedText();
    const QString limited = "127.0.0.1 is rate limiting Trovella. It will try again later.";
    QTest::newRow("401") << 401 << QByteArray() << rejected;
    // A 403 has two meanings, told apart by the remaining-requests header: 0 is a rate limit,
    // while 10 or no header at all is a rejected sign-in. The next row proves that the header name
    // is matched without regard to case.
    QTest::newRow("403, no requests left") << 403 << QByteArray("x-ratelimit-remaining: 0") << limited;
    QTest::newRow("403, header in other case") << 403 << QByteArray("X-RateLimit-Remaining: 0") << limited;
    QTest::newRow("403, requests left") << 403 << QByteArray("x-ratelimit-remaining: 10") << rejected;
    QTest::newRow("403, no header") << 403 << QByteArray() << rejected;
    // The server's address is known only once it runs, so %BASE% holds its place until
    // statusTable() fills it in. The query has to appear in the text too.
    QTest::newRow("404") << 404 << QByteArray() << "Nothing was found at %BASE%/feed.xml?page=2.";
    QTest::newRow("429") << 429 << QByteArray() << limited;
    QTest::newRow("500") << 500 << QByteArray() << "127.0.0.1 answered with an error (500).";
    // Without a Location there is nothing to follow, so the redirect status is reported like any
    // other unexpected one.
    QTest::newRow("302 without Location") << 302 << QByteArray() << "127.0.0.1 answered with an error (302).";
    QTest::newRow("304") << 304 << QByteArray() << "127.0.0.1 answered with an error (304).";
    QTest::newRow("418") << 418 << QByteArray() << "127.0.0.1 answered with an error (418).";
}

void ConnectorHTTPTest::statusTable()
{
    QFETCH(int, status);
    QFETCH(QByteArray, header);
    QFETCH(QString, expected);

    TestHTTPServer server([&](const RecordedRequest &) {
        ScriptedReply reply;
        reply.status = status;
        // The body carries a message of its own to prove that the error text is built from the
        // status and not from what the server says.
        reply.body = "{\"message\":\"ignored\"}";
        if (!header.isEmpty()) {
            // "x-ratelimit-remaining: 10" splits into the name and " 10", which is trimmed to
            // "10". Only the first two parts are used, so a header value in the table must not
            // contain a colon.
            const auto parts = header.split(':');
            reply.headers.append({parts[0], parts[1].trimmed()});
        }
        return reply;
    });
    ConnectorHTTP http;
    const QUrl url(server.base() + "/feed.xml?page=2");
    QString text;
    // Starts as the plain kind, with an empty text. If get() throws nothing, the text comparison
    // below fails, since every row expects some text.
    ConnectorError::Kind kind = ConnectorError::message;
    try {
        http.get(url, {}, 1024);
    } catch (const ConnectorError &error) {
        text = error.description();
        kind = error.kind();
    }
    QCOMPARE(text, expected.replace("%BASE%", server.base()));
    // The kind must be signInRejected exactly when the row expects the rejected text, so a
    // rate-limited 403 must not carry it.
    QCOMPARE(kind == ConnectorError::signInRejected, expected == ConnectorError::signInRejectedText());
    // One request means that no status in the table causes a second try.
    QCOMPARE(server.requests().size(), 1);
}

void ConnectorHTTPTest::requestHeaders()
{
    TestHTTPServer server([](const RecordedRequest &) { return ScriptedReply::json("{\"ok\":true}"); });
    ConnectorHTTP http;

    const auto reply = http.get(QUrl(server.base() + "/user?x=1"),
                                {{"Authorization", "Bearer abc"}, {"X-GitHub-Api-Version", "2022-11-28"}}, 1024);
    QCOMPARE(reply.body, QByteArray("{\"ok\":true}"));
    QCOMPARE(reply.url, QUrl(server.base() + "/user?x=1"));
    // A header from the caller takes the place of the default User-Agent. The same client object
    // is used again on purpose, so the last check can show that the first call's Authorization
    // does not stay behind for later requests.
    http.get(QUrl(server.base() + "/other"), {{"User-Agent", "Replaced"}}, 1024);

    const auto requests = server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].target, QByteArray("/user?x=1"));
    QCOMPARE(requests[0].header("User-Agent"), QByteArray("Trovella"));
    QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer abc"));
    QCOMPARE(requests[0].header("X-GitHub-Api-Version"), QByteArray("2022-11-28"));
    QVERIFY(!requests[0].hasHeader("Cookie"));
    QCOMPARE(requests[1].header("User-Agent"), QByteArray("Replaced"));
    QVERIFY(!requests[1].hasHeader("Authorization"));
}

void ConnectorHTTPTest::emptyReply()
{
    // A 204 with no body is a success for get(), which returns empty bytes. For json() the same
    // reply is an error, because empty bytes are not a JSON document.
    TestHTTPServer server([](const RecordedRequest &) { return ScriptedReply{204, {}, {}, true, 0}; });
    ConnectorHTTP http;
    const QUrl url(server.base() + "/empty");
    QCOMPARE(http.get(url, {}, 1024).body, QByteArray());
    QCOMPARE(failure([&] { http.json(url, {}); }), QString("127.0.0.1 sent a reply Trovella could not read."));
}

// Qt's text for a body that does not decompress can end in an empty reason.
void ConnectorHTTPTest::undecodableCompressedReply()
{
    TestHTTPServer server([](const RecordedRequest &) {
        ScriptedReply reply = ScriptedReply::json("this is not gzip data at all");
        reply.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        return reply;
    });
    ConnectorHTTP http;
    // The body is plain text labelled as gzip, so the request fails while decoding. The expected
    // text stops right after Qt's message, with no colon or blank left over from an empty reason.
    QCOMPARE(failure([&] { http.get(QUrl(server.base() + "/feed"), {}, 1024); }),
             QString("Could not reach 127.0.0.1: Decompression failed"));
}

void ConnectorHTTPTest::unreadableJSON_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("readable");

    QTest::newRow("object") << QByteArray(R"({"a":[1,2]})") << true;
    QTest::newRow("array") << QByteArray("[]") << true;
    // A bare number or string is valid JSON by the standard, yet json() accepts only an object or
    // an array at the top level.
    QTest::newRow("number at top level") << QByteArray("42") << false;
    QTest::newRow("string at top level") << QByteArray(R"("text")") << false;
    QTest::newRow("HTML") << QByteArray("<html><body>Sign in</body></html>") << false;
    QTest::newRow("cut off") << QByteArray(R"({"items":[{"_id":1)") << false;
    // The byte 0xFF can never occur in UTF-8, so this body is refused although its JSON structure
    // is complete.
    QTest::newRow("invalid UTF-8 in a string") << QByteArray("{\"a\":\"\xff\"}") << false;
}

void ConnectorHTTPTest::unreadableJSON()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, readable);

    TestHTTPServer server([&](const RecordedRequest &) { return ScriptedReply::json(body); });
    ConnectorHTTP http;
    const QString text = failure([&] { http.json(QUrl(server.base() + "/x"), {}); });
    QCOMPARE(text, readable ? QString() : QString("127.0.0.1 sent a reply Trovella could not read."));
}

void ConnectorHTTPTest::crossOriginRedirectWithSignInFails()
{
    // Another port is another origin; its answer must not count as the
    // service's, and it never sees the token.
    TestHTTPServer other([](const RecordedRequest &) { return ScriptedReply::json("{\"login\":\"stolen\"}"); });
    // The handler reads other.base() at request time, and other is declared first so that it
    // outlives this server.
    TestHTTPServer server([&](const RecordedRequest &) { return redirectTo((other.base() + "/user").toUtf8()); });

    ConnectorHTTP http;
    // The header name is in lower case here to prove that a sign-in is recognised however its name
    // is written. If only "Authorization" were matched, the redirect would be followed.
    QCOMPARE(failure([&] { http.json(QUrl(server.base() + "/user"), {{"authorization", "Bearer secret"}}); }),
             QString("Could not reach 127.0.0.1: it redirected to another address."));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests()[0].header("Authorization"), QByteArray("Bearer secret"));
    // No request at all may arrive, not even one without the token: the redirect is refused before
    // the second server is contacted.
    QCOMPARE(other.requests().size(), 0);
}

void ConnectorHTTPTest::crossOriginRedirectWithoutSignInIsFollowed()
{
    // A feed that moved to another host: the chain runs there and back.
    TestHTTPServer other;
    // The chain is /start here, /elsewhere on the other server, then /back here again, which makes
    // two requests on this server and one on the other.
    TestHTTPServer server([&](const RecordedRequest &request) {
        if (request.path() == "/start")
            return redirectTo((other.base() + "/elsewhere").toUtf8());
        return ScriptedReply::json("[\"final\"]");
    });
    // Set only now because each handler needs the other server's address, so one of the two
    // servers has to exist before its handler does.
    other.setHandler([&](const RecordedRequest &) { return redirectTo((server.base() + "/back").toUtf8(), 307); });

    ConnectorHTTP http;
    const auto reply = http.get(QUrl(server.base() + "/start"), {{"Accept", "application/json"}}, 1024);
    QCOMPARE(reply.body, QByteArray("[\"final\"]"));
    // The reply reports the address that finally answered, not the one asked for.
    QCOMPARE(reply.url, QUrl(server.base() + "/back"));

    const auto first = server.requests();
    const auto second = other.requests();
    QCOMPARE(first.size(), 2);
    QCOMPARE(second.size(), 1);
    // Headers that are not a sign-in travel along to the other origin, as does the default
    // User-Agent.
    QCOMPARE(second[0].header("Accept"), QByteArray("application/json"));
    QCOMPARE(second[0].header("User-Agent"), QByteArray("Trovella"));
    QCOMPARE(first[1].target, QByteArray("/back"));
}

void ConnectorHTTPTest::sameOriginRedirectKeepsAuthorization()
{
    // The Location is a bare path, so it has to be resolved against the address of the request.
    // That keeps host and port the same, and the token may go along.
    TestHTTPServer server([](const RecordedRequest &request) {
        if (request.path() == "/old")
            return redirectTo("/new?page=1", 301);
        return ScriptedReply::json("{}");
    });
    ConnectorHTTP http;
    const auto reply = http.get(QUrl(server.base() + "/old"), {{"Authorization", "Bearer secret"}}, 1024);
    QCOMPARE(reply.url, QUrl(server.base() + "/new?page=1"));
    const auto requests = server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[1].target, QByteArray("/new?page=1"));
    QCOMPARE(requests[1].header("Authorization"), QByteArray("Bearer secret"));
}

void ConnectorHTTPTest::badRedirects_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("expected");

    QTest::newRow("to a file") << QByteArray("file:///etc/passwd")
                               << "Could not reach 127.0.0.1: it redirected to an address that is not http or https.";
    // Every request is answered with a redirect to /loop, the very address asked for, so only a
    // limit on the number of redirects ends the chain.
    QTest::newRow("endless") << QByteArray("/loop") << "Could not reach 127.0.0.1: too many redirects.";
}

void ConnectorHTTPTest::badRedirects()
{
    QFETCH(QByteArray, location);
    QFETCH(QString, expected);

    TestHTTPServer server([&](const RecordedRequest &) { return redirectTo(location); });
    ConnectorHTTP http;
    QCOMPARE(failure([&] { http.get(QUrl(server.base() + "/loop"), {}, 1024); }), expected);
    // Eleven requests are the first one plus ten followed redirects. The row with the file address
    // stays far below that, since its target is never fetched.
    QVERIFY(server.requests().size() <= 11);
}

void ConnectorHTTPTest::oversizedReply_data()
{
    QTest::addColumn<qint64>("bodySize");
    QTest::addColumn<bool>("sendLength");
    QTest::addColumn<bool>("asJSON");

    // The first two rows send 2000 bytes against the cap of 1000 that oversizedReply() passes to
    // get(). The last goes through json(), which takes no cap from the caller, and exceeds
    // jsonLimit by a single byte.
    QTest::newRow("declared length over the cap") << qint64(2000) << true << false;
    QTest::newRow("streamed past the cap") << qint64(2000) << false << false;
    QTest::newRow("JSON page over 8 MiB") << qint64(ConnectorHTTP::jsonLimit + 1) << false << true;
}

void ConnectorHTTPTest::oversizedReply()
{
    QFETCH(qint64, bodySize);
    QFETCH(bool, sendLength);
    QFETCH(bool, asJSON);

    // A bracket, blanks and a closing bracket form a valid empty array of any length, so the size
    // is the only thing json() can object to.
    QByteArray body(bodySize, ' ');
    body[0] = '[';
    body[body.size() - 1] = ']';
    TestHTTPServer server([&](const RecordedRequest &) {
        ScriptedReply reply = ScriptedReply::json(body);
        // Without a declared length the client cannot refuse the reply from its headers and has to
        // count the bytes as they arrive.
        reply.sendLength = sendLength;
        return reply;
    });
    ConnectorHTTP http;
    const QUrl url(server.base() + "/big");
    const QString text = failure([&] {
        if (asJSON)
            http.json(url, {});
        else
            http.get(url, {}, 1000);
    });
    QCOMPARE(text, QString("127.0.0.1 sent a reply that is too large."));
}

void ConnectorHTTPTest::timeouts_data()
{
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<int>("totalMs");

    // The server waits 3000 ms before it answers. Each row puts just one limit below that, 200 ms
    // without progress or 300 ms in all, and the other at 20000 ms, so it is clear which limit
    // ended the request. Both give the same text.
    QTest::newRow("no progress") << 200 << 20000;
    QTest::newRow("too long in all") << 20000 << 300;
}

void ConnectorHTTPTest::timeouts()
{
    QFETCH(int, stallMs);
    QFETCH(int, totalMs);

    TestHTTPServer server([](const RecordedRequest &) {
        ScriptedReply reply = ScriptedReply::json("{}");
        reply.delayMs = 3000;
        return reply;
    });
    ConnectorHTTP::Options options;
    options.stallTimeout = std::chrono::milliseconds(stallMs);
    options.totalTimeout = std::chrono::milliseconds(totalMs);
    ConnectorHTTP http(options);
    QCOMPARE(failure([&] { http.get(QUrl(server.base() + "/slow"), {}, 1024); }),
             QString("Could not reach 127.0.0.1: The request timed out."));
}

void ConnectorHTTPTest::controlCharactersRefused_data()
{
    QTest::addColumn<QString>("value");

    // Sent as it stands, this value would end the Authorization line and add a second header,
    // X-Injected, to the request.
    QTest::newRow("CR LF") << "Bearer abc\r\nX-Injected: 1";
    QTest::newRow("LF") << "Bearer abc\ndef";
    // Joined from pieces because a C string literal would end at the NUL, and the row would then
    // test a harmless value.
    QTest::newRow("NUL") << QString("Bearer abc") + QChar(0) + "def";
    QTest::newRow("DEL") << "Bearer abc\x7f";
}

void ConnectorHTTPTest::controlCharactersRefused()
{
    QFETCH(QString, value);

    TestHTTPServer server([](const RecordedRequest &) { return ScriptedReply::json("{}"); });
    ConnectorHTTP http;
    // The text names the host but does not repeat the header's value, which may be a sign-in.
    QCOMPARE(failure([&] { http.get(QUrl(server.base() + "/x"), {{"Authorization", value}}, 1024); }),
             QString("Trovella did not send the request to 127.0.0.1: a header holds a line break or another "
                     "control character."));
    // The refusal has to come before anything is sent, so the server sees no request.
    QCOMPARE(server.requests().size(), 0);
}

void ConnectorHTTPTest::onlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    // An address without a host is called "the service" in the text, while the ftp row has a host
    // to name. The last row has a permitted scheme but no host, and is refused with the same
    // words.
    QTest::newRow("file") << "file:///etc/passwd"
                          << "Could not reach the service: only http and https addresses can be fetched.";
    QTest::newRow("ftp") << "ftp://example.com/feed"
                         << "Could not reach example.com: only http and https addresses can be fetched.";
    QTest::newRow("no host") << "https:///feed"
                             << "Could not reach the service: only http and https addresses can be fetched.";
}

void ConnectorHTTPTest::onlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);

    ConnectorHTTP http;
    QCOMPARE(failure([&] { http.get(QUrl(address), {}, 1024); }), expected);
}

void ConnectorHTTPTest::connectionRefused()
{
    quint16 port = 0;
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of this block, so
        // nothing listens there when the request is made.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    ConnectorHTTP http;
    const QString text = failure([&] { http.get(QUrl(QString("http://127.0.0.1:%1/x").arg(port)), {}, 1024); });
    // The fixed beginning is 27 characters long, so a longer text proves that some reason follows
    // it. The wording of that reason is left open.
    QVERIFY2(text.startsWith("Could not reach 127.0.0.1: ") && text.size() > 27, qPrintable(text));
}

void ConnectorHTTPTest::cancelStopsRequest()
{
    TestHTTPServer server([](const RecordedRequest &) {
        ScriptedReply reply = ScriptedReply::json("{}");
        reply.delayMs = 10000;
        return reply;
    });
    ConnectorHTTP http;
    // The flag is shared between this thread and the one that sets it, hence the atomic. The
    // setter's lambda copies the shared pointer and so keeps the flag alive for itself.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<QThread> setter(QThread::create([cancel] {
        QThread::msleep(100);
        cancel->store(true);
    }));
    setter->start();
    bool cancelled = false;
    QElapsedTimer clock;
    clock.start();
    try {
        http.get(QUrl(server.base() + "/slow"), {}, 1024, cancel);
    } catch (const ConnectorCancelled &) {
        cancelled = true;
    }
    // The thread must have ended before the unique_ptr deletes it.
    setter->wait();
    QVERIFY(cancelled);
    // The flag is set after 100 ms and the reply would come after 10000 ms. Ending within 5000 ms
    // shows that the flag stopped the request, not the answer.
    QVERIFY(clock.elapsed() < 5000);
}

void ConnectorHTTPTest::apiURL_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("https") << "https://api.github.com" << true;
    // Plain http is allowed for the machine itself, by either loopback address or by the name
    // localhost. Any other host needs https, because a sign-in goes with these requests.
    QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:8080" << true;
    QTest::newRow("http on localhost") << "http://localhost:8080" << true;
    QTest::newRow("http on ::1") << "http://[::1]:8080" << true;
    QTest::newRow("http elsewhere") << "http://api.example.com" << false;
    QTest::newRow("file") << "file:///tmp" << false;
    QTest::newRow("empty") << "" << false;
}

void ConnectorHTTPTest::apiURL()
{
    QFETCH(QString, base);
    QFETCH(bool, allowed);

    // For an allowed base the path is appended and nothing is thrown, so the text is empty. For a
    // refused one apiURL() throws before the comparison is reached.
    const QString text = failure([&] { QCOMPARE(ConnectorHTTP::apiURL(base, "/user"), QUrl(base + "/user")); });
    QCOMPARE(text.isEmpty(), allowed);
    if (!allowed)
        QCOMPARE(text, QString("Trovella sends sign-ins only over https; \"%1\" is not an https address.").arg(base));
}

// Network requests need an application object but no display, so this main creates a
// QCoreApplication. The moc include after it is required because the Q_OBJECT class is defined in
// a .cpp file.
QTEST_GUILESS_MAIN(ConnectorHTTPTest)
#include "tst_connector_http.moc"
