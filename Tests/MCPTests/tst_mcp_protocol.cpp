/*
 * Feeds single lines and parsed messages to the JSON-RPC server code and checks the exact replies,
 * then checks the helpers that read arguments and write JSON, ages and times. Slots ending in
 * _data fill a table, and Qt Test runs the slot of the same name once per row, so most new cases
 * need only a new row. Cases about raw input go through reply(), which hands one line to
 * replyLine(), while cases about content call handle() or a helper directly. The cases do not
 * build on each other, but the environment set in initTestCase() must be in place before the first
 * of them.
 */
#include "Arguments.h"
#include "JsonTestSupport.h"
#include "ItemDescription.h"
#include "JsonText.h"
#include "Prompts.h"
#include "Protocol.h"
#include "Tools.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace AgentServer;

namespace {

// Returns the reply parsed again, so callers compare members rather than text. An empty optional
// means the server stays silent, which differs from an error reply. A reply that is not valid JSON
// makes json::parse throw and so fails the case.
std::optional<json> reply(const QByteArray &line)
{
    // The length is passed along, so a zero byte would not cut the line short. The view borrows
    // the bytes of line, which outlives the call.
    const std::optional<std::string> out = replyLine(std::string_view(line.constData(), size_t(line.size())));
    if (!out)
        return std::nullopt;
    return json::parse(*out);
}

// Builds a message with the fixed id 1; without an id it would count as a notification and get no
// reply to inspect. Params default to an empty object.
json request(const char *method, json params = json::object())
{
    return {{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", std::move(params)}};
}

} // namespace

class TestProtocol : public QObject {
    Q_OBJECT

    QTemporaryDir home;

private slots:
    // Qt Test runs this once before the first case. If the temporary folder could not be made, the
    // check fails here and the cases are skipped, so none runs with the variable unset.
    void initTestCase()
    {
        // Nothing here may reach a real library.
        QVERIFY(home.isValid());
        // Only the path is formed; the "library" folder itself is not created here.
        qputenv("TROVELLA_HOME", home.filePath("library").toUtf8());
    }

    // The expected column is written by hand in any member order, because lines() compares the
    // parsed form. Rows without "jsonrpc" also show that a request is accepted without it.
    void lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("expected"); // empty: no reply at all

        // Both shared errors carry a null id, as there is no usable id to send back.
        const QByteArray parseError = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";
        const QByteArray invalid = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})";

        // Only a line of zero length is passed over in silence; two spaces already count as text
        // that fails to parse.
        QTest::newRow("empty line") << QByteArray() << QByteArray();
        QTest::newRow("two spaces") << QByteArray("  ") << parseError;
        // A number, a text or null is valid JSON, yet at the top level it gets the parse error
        // -32700. The same kind of value inside a batch gets -32600 instead, as the batch rows
        // below show.
        QTest::newRow("bare number") << QByteArray("7") << parseError;
        QTest::newRow("bare text") << QByteArray(R"("ping")") << parseError;
        QTest::newRow("bare null") << QByteArray("null") << parseError;
        QTest::newRow("trailing garbage") << QByteArray(R"({"id":1,"method":"ping"} x)") << parseError;
        QTest::newRow("unclosed object") << QByteArray(R"({"id":1,"method":"ping")") << parseError;
        // The number is too large for a double, so the whole line is refused and the id cannot be
        // sent back.
        QTest::newRow("number beyond double") << QByteArray(R"({"id":1e400,"method":"ping"})") << parseError;
        QTest::newRow("lone surrogate escape") << QByteArray("{\"id\":\"\\ud800\",\"method\":\"ping\"}") << parseError;
        // The answer is a single error object, not an array holding one.
        QTest::newRow("empty batch") << QByteArray("[]")
                                     << QByteArray(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request: empty batch"}})");
        QTest::newRow("non-object message") << QByteArray("[[]]") << QByteArray("[" + invalid + "]");
        // Three entries give two replies: the ping is answered, the notification adds nothing, and
        // the 7 gets its own error without spoiling the others. Replies keep the order of the
        // entries.
        QTest::newRow("mixed batch")
            << QByteArray(R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","method":"notifications/initialized"},7])")
            << QByteArray(R"([{"jsonrpc":"2.0","id":1,"result":{}},)" + invalid + "]");
        // When no entry calls for an answer, nothing is sent at all, not even an empty array.
        QTest::newRow("batch of notifications and responses")
            << QByteArray(R"([{"method":"notifications/cancelled","params":{"requestId":3}},{"id":9,"result":{}}])")
            << QByteArray();
        QTest::newRow("notification") << QByteArray(R"({"method":"ping"})") << QByteArray();
        QTest::newRow("null id is a notification") << QByteArray(R"({"id":null,"method":"ping"})") << QByteArray();
        // With an id, an unknown tool name is answered with -32602, as a later row shows; without
        // one even that error is held back.
        QTest::newRow("tool call without id is not run")
            << QByteArray(R"({"method":"tools/call","params":{"name":"nope"}})") << QByteArray();
        QTest::newRow("missing method")
            << QByteArray(R"({"id":5})")
            << QByteArray(R"({"jsonrpc":"2.0","id":5,"error":{"code":-32600,"message":"Invalid request: missing method"}})");
        QTest::newRow("method not text")
            << QByteArray(R"({"id":"x","method":3})")
            << QByteArray(R"({"jsonrpc":"2.0","id":"x","error":{"code":-32600,"message":"Invalid request: missing method"}})");
        // An id is a text or a number; an object or an array is not echoed.
        QTest::newRow("object id") << QByteArray(R"({"id":{"a":[1,{"b":null}]},"method":"ping"})") << invalid;
        QTest::newRow("array id") << QByteArray(R"({"id":[1,"two",false],"method":"ping"})") << invalid;
        // list_recent is a known tool, so the refusal here comes from the id alone.
        QTest::newRow("array id of a tool call")
            << QByteArray(R"({"id":[1],"method":"tools/call","params":{"name":"list_recent"}})") << invalid;
        // With both faults present the missing method is reported, not the id. The object is still
        // not echoed, so the id is null.
        QTest::newRow("object id without method")
            << QByteArray(R"({"id":{}})")
            << QByteArray(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request: missing method"}})");
        // A missing id alone does not make a notification: without a method the message is
        // answered with an error.
        QTest::newRow("missing method without id")
            << QByteArray(R"({"params":{}})")
            << QByteArray(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request: missing method"}})");
        // A message with "result" or "error" and no method is taken as the client's answer to a
        // request and dropped. Without either member, the same id 5 gets the "missing method"
        // error above.
        QTest::newRow("client result") << QByteArray(R"({"id":5,"result":{}})") << QByteArray();
        QTest::newRow("client error") << QByteArray(R"({"id":5,"error":{"code":1,"message":"m"}})") << QByteArray();
        // Method names are matched by exact case, and the error repeats the name as it was sent.
        // Tool names follow the same rule, as "Search_library" shows further down.
        QTest::newRow("method in other case")
            << QByteArray(R"({"id":2,"method":"Ping"})")
            << QByteArray(R"({"jsonrpc":"2.0","id":2,"error":{"code":-32601,"message":"Method not found: Ping"}})");
        QTest::newRow("resources not offered")
            << QByteArray(R"({"id":2,"method":"resources/list"})")
            << QByteArray(R"({"jsonrpc":"2.0","id":2,"error":{"code":-32601,"message":"Method not found: resources/list"}})");
        QTest::newRow("params of another type are ignored")
            << QByteArray(R"({"id":3,"method":"ping","params":[1,2]})") << QByteArray(R"({"jsonrpc":"2.0","id":3,"result":{}})");
        QTest::newRow("jsonrpc member not looked at")
            << QByteArray(R"({"jsonrpc":"1.0","id":3,"method":"ping"})") << QByteArray(R"({"jsonrpc":"2.0","id":3,"result":{}})");
        QTest::newRow("tools/call without name")
            << QByteArray(R"({"id":4,"method":"tools/call","params":{"arguments":{}}})")
            << QByteArray(R"({"jsonrpc":"2.0","id":4,"error":{"code":-32602,"message":"Missing tool name."}})");
        QTest::newRow("unknown tool")
            << QByteArray(R"({"id":4,"method":"tools/call","params":{"name":"Search_library"}})")
            << QByteArray(R"({"jsonrpc":"2.0","id":4,"error":{"code":-32602,"message":"Unknown tool: Search_library"}})");
        // A name that is not text is treated like a missing one, so the 7 is not turned into "7".
        QTest::newRow("prompts/get without name")
            << QByteArray(R"({"id":4,"method":"prompts/get","params":{"name":7}})")
            << QByteArray(R"({"jsonrpc":"2.0","id":4,"error":{"code":-32602,"message":"Missing prompt name."}})");
        QTest::newRow("unknown prompt")
            << QByteArray(R"({"id":4,"method":"prompts/get","params":{"name":"Fix"}})")
            << QByteArray(R"({"jsonrpc":"2.0","id":4,"error":{"code":-32602,"message":"Unknown prompt: Fix"}})");
        // The stray byte 0xFF does not make the line unreadable. It is replaced before the id is
        // echoed, so the client gets back the three bytes EF BF BD in its place.
        QTest::newRow("invalid UTF-8 becomes U+FFFD")
            << QByteArray("{\"id\":\"a\xff\",\"method\":\"ping\"}") << QByteArray("{\"jsonrpc\":\"2.0\",\"id\":\"a\xef\xbf\xbd\",\"result\":{}}");
    }

    void lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, expected);
        const std::optional<json> out = reply(line);
        if (expected.isEmpty()) {
            // The conditional keeps a missing reply from being dereferenced; an unexpected one is
            // shown as the failure message.
            QVERIFY2(!out, out ? out->dump().c_str() : "");
            return;
        }
        QVERIFY(out);
        // Both sides are parsed and dumped again, so spacing and member order do not count, while
        // number formats and values still do.
        QCOMPARE(QString::fromStdString(out->dump()), QString::fromStdString(parsed(expected).dump()));
    }

    void idsEchoed_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::newRow("integer") << QByteArray("42");
        QTest::newRow("negative") << QByteArray("-7");
        QTest::newRow("fraction") << QByteArray("1.5");
        // This is 2^64 - 1, which fits only an unsigned 64-bit integer. Passing through a double
        // would change its digits.
        QTest::newRow("beyond 64 bits signed") << QByteArray("18446744073709551615");
        QTest::newRow("text") << QByteArray(R"("req-1")");
        // An empty text is still an id, so the request must be answered and not taken for a
        // notification.
        QTest::newRow("empty text") << QByteArray(R"("")");
        QTest::newRow("boolean") << QByteArray("true");
    }

    void idsEchoed()
    {
        QFETCH(QByteArray, id);
        const std::optional<json> out = reply(R"({"jsonrpc":"2.0","method":"ping","id":)" + id + "}");
        QVERIFY(out);
        // Compares dumped text, because json values of different number types can be equal: 42 and
        // 42.0 would pass as the same id.
        QCOMPARE(QString::fromStdString(out->at("id").dump()), QString::fromStdString(parsed(id).dump()));
        QCOMPARE(out->at("result"), json::object());
    }

    void replyTextIsPlain()
    {
        // "/" is not escaped and non-ASCII goes out as UTF-8, on one line.
        const std::optional<std::string> out = replyLine(R"({"id":"a/b é ✓","method":"ping"})");
        QVERIFY(out);
        // Compares the raw line, since parsing it first would hide any escaping. Members come out
        // in alphabetical order and without spaces, so "id" precedes "jsonrpc".
        QCOMPARE(QString::fromStdString(*out), QString::fromUtf8(R"({"id":"a/b é ✓","jsonrpc":"2.0","result":{}})"));
    }

    // The limit is 512 levels, counting the message object itself. The last row makes sure that
    // extreme depth ends in an error reply and not in an exhausted stack.
    void nesting_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("readable");
        QTest::newRow("512 levels") << 512 << true;
        QTest::newRow("513 levels") << 513 << false;
        QTest::newRow("a million levels") << 1000000 << false;
    }

    // For depth 512 the line holds 511 nested arrays inside the one object. Ping ignores params
    // that are not an object, so a readable line gives a plain result and only the depth decides
    // the outcome.
    void nesting()
    {
        QFETCH(int, depth);
        QFETCH(bool, readable);
        // The message object is the first level; the params hold the rest.
        const QByteArray line =
            R"({"method":"ping","id":1,"params":)" + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + "}";
        const std::optional<json> out = reply(line);
        QVERIFY(out);
        if (readable)
            QVERIFY(out->contains("result"));
        else
            QCOMPARE(out->at("error").at("code"), -32700);
    }

    // The id holds 2000 opening brackets, far past the 512 levels, then an escaped quote and a
    // brace. The escaped quote does not end the text, so a depth count that took it for the end
    // would also count the brace after it.
    void bracketsInsideTextDoNotCount()
    {
        const QByteArray line = QByteArray("{\"method\":\"ping\",\"id\":\"") + QByteArray(2000, '[') + "\\\"{\"}";
        const std::optional<json> out = reply(line);
        QVERIFY(out);
        QVERIFY(out->contains("result"));
    }

    // A known protocol version is returned as asked. An unknown one, one of the wrong type or none
    // at all gets the newest, 2025-06-18.
    void initialize_data()
    {
        QTest::addColumn<QByteArray>("params");
        QTest::addColumn<QString>("version");
        QTest::newRow("newest") << QByteArray(R"({"protocolVersion":"2025-06-18"})") << "2025-06-18";
        QTest::newRow("middle") << QByteArray(R"({"protocolVersion":"2025-03-26"})") << "2025-03-26";
        QTest::newRow("oldest") << QByteArray(R"({"protocolVersion":"2024-11-05"})") << "2024-11-05";
        QTest::newRow("unknown") << QByteArray(R"({"protocolVersion":"2099-01-01"})") << "2025-06-18";
        QTest::newRow("number") << QByteArray(R"({"protocolVersion":20241105})") << "2025-06-18";
        // Empty here means that the message has no "params" member, not that it has an empty one.
        QTest::newRow("no params") << QByteArray() << "2025-06-18";
    }

    void initialize()
    {
        QFETCH(QByteArray, params);
        QFETCH(QString, version);
        json message = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}};
        if (!params.isEmpty())
            message["params"] = parsed(params);
        // An error reply has no "result", so at() throws and fails the case there.
        const json result = handle(message)->at("result");
        QCOMPARE(QString::fromStdString(result.at("protocolVersion").get<std::string>()), version);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(result.at("capabilities"), (json{{"tools", json::object()}, {"prompts", json::object()}}));
        QCOMPARE(result.at("serverInfo"), (json{{"name", "trovella"}, {"title", "Trovella"}, {"version", "0.2.2"}}));
        const QString instructions = QString::fromStdString(result.at("instructions").get<std::string>());
        QVERIFY(instructions.startsWith("Trovella is the user's local library of things they saved on this computer:"));
        QVERIFY(instructions.contains(R"(("Trovella fix last 4", "use my last two screenshots", "what did I just save"))"));
        QVERIFY(instructions.endsWith("Access is read-only."));
        // Protocol version, capabilities, server info and instructions are the whole result; a
        // further member has to be added here as well.
        QCOMPARE(result.size(), size_t(4));
    }

    void toolTable()
    {
        // Answered without initialize, and without a library.
        const json list = handle(request("tools/list", {{"cursor", "x"}}))->at("result").at("tools");
        // The unknown cursor "x" is ignored, and the full list comes in one answer.
        QCOMPARE(list.size(), size_t(4));
        // The order is checked too, and the lookups by index further down rely on it.
        const char *names[] = {"search_library", "get_item", "get_latest", "list_recent"};
        for (size_t i = 0; i < 4; ++i) {
            const json &tool = list.at(i);
            QCOMPARE(tool.at("name"), names[i]);
            QCOMPARE(tool.size(), size_t(4));
            QCOMPARE(tool.at("annotations").at("readOnlyHint"), true);
            QCOMPARE(tool.at("inputSchema").at("type"), "object");
        }
        const json kind = list.at(0).at("inputSchema").at("properties").at("kind");
        QCOMPARE(kind.at("enum"), (json{"any", "image", "link", "text", "snip", "favorite"}));
        // json{"query"} is an array with one element, which is the form a schema's "required"
        // needs, and not the bare text.
        QCOMPARE(list.at(0).at("inputSchema").at("required"), json{"query"});
        // The prompts cap their count at the same 10, so a prompt does not ask get_latest for more
        // than its schema allows.
        QCOMPARE(list.at(2).at("inputSchema").at("properties").at("count").at("maximum"), 10);
        QCOMPARE(list.at(2).at("inputSchema").at("properties").at("count").at("description"),
                 "How many of the latest items to return, for example 4 for \"last 4\".");
        QVERIFY(!list.at(3).at("inputSchema").contains("required"));
        QCOMPARE(list.at(3).at("annotations").at("title"), "List recent Trovella items");
        const std::string search = list.at(0).at("description").get<std::string>();
        QVERIFY(QString::fromStdString(search).startsWith("Full-text search over the user's Trovella library on this computer:"));
    }

    // The count is read as a whole number and held between 1 and 10, with 1 when it is missing or
    // unreadable. A count of 1 has its own wording: "my latest Trovella item shows" and "do with
    // it", against "my last 3 Trovella items show" and "do with them".
    void promptTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QString>("text");

        const QString lastOne = "Call Trovella's get_latest tool with count 1. Look closely at what my latest Trovella item "
                                "shows, including my notes (user_note), then tell me in a line or two per item what you "
                                "see, with its open_in_trovella link. I will say what to do with it next.";
        const QString lastThree = "Call Trovella's get_latest tool with count 3. Look closely at what my last 3 Trovella "
                                  "items show, including my notes (user_note), then tell me in a line or two per item what "
                                  "you see, with its open_in_trovella link. I will say what to do with them next.";
        // replace() changes the string in place, so it works on a copy. Both the tool count and
        // the wording must change from 3 to 10.
        const QString lastTen = QString(lastThree).replace("count 3", "count 10").replace("last 3", "last 10");
        QTest::newRow("last without count") << "last" << QByteArray("{}") << lastOne;
        QTest::newRow("last 3") << "last" << QByteArray(R"({"count":3})") << lastThree;
        QTest::newRow("spaced text") << "last" << QByteArray(R"({"count":" 3 "})") << lastThree;
        QTest::newRow("zero") << "last" << QByteArray(R"({"count":0})") << lastOne;
        QTest::newRow("negative") << "last" << QByteArray(R"({"count":-4})") << lastOne;
        QTest::newRow("not a number") << "last" << QByteArray(R"({"count":"abc"})") << lastOne;
        // 1.9 is cut to 1 before the wording is chosen, so the text is the singular one.
        QTest::newRow("fraction below 2") << "last" << QByteArray(R"({"count":1.9})") << lastOne;
        QTest::newRow("25") << "last" << QByteArray(R"({"count":25})") << lastTen;
        QTest::newRow("text 25") << "last" << QByteArray(R"({"count":"25"})") << lastTen;
        // The value first saturates at the largest 64-bit integer and is then capped at 10, rather
        // than overflowing into a negative count that would end up as 1.
        QTest::newRow("huge") << "last" << QByteArray(R"({"count":1e300})") << lastTen;

        // These steps do not depend on the count. They start at step 2 because step 1 names the
        // count and is written out in each row.
        const QString steps =
            "\n2. Each item is something I captured to show you a problem: a screenshot or snip of a bug, an error "
            "message, a link, or copied text. My note on an item (user_note) says what I want done. Without a note, "
            "work the problem out from the picture and the text in it.\n3. Find the code responsible in this project "
            "and fix each one. If an item is unclear, or has nothing to do with this project, say so rather than "
            "guessing.\n4. Finish with one line per item: what it showed, what you changed, and its open_in_trovella "
            "link.";
        QTest::newRow("fix without count")
            << "fix" << QByteArray("{}")
            << "Fix what my latest Trovella item shows.\n\n1. Call Trovella's get_latest tool with count 1." + steps;
        QTest::newRow("fix 2")
            << "fix" << QByteArray(R"({"count":2})")
            << "Fix what my last 2 Trovella items show.\n\n1. Call Trovella's get_latest tool with count 2." + steps;
    }

    void promptTexts()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, arguments);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(promptText(name.toStdString(), parsed(arguments))), text);
    }

    void promptsGet()
    {
        const json list = handle(request("prompts/list"))->at("result").at("prompts");
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(list.at(0).at("name"), "fix");
        QCOMPARE(list.at(1).at("name"), "last");
        QCOMPARE(list.at(1).at("arguments"),
                 json::parse(R"([{"name":"count","description":"How many of your latest items to bring in. Default 1.","required":false}])"));

        // Arguments of another type are read as none.
        const json result = handle(request("prompts/get", {{"name", "last"}, {"arguments", "5"}}))->at("result");
        // The description must match the one in prompts/list, so the two answers cannot drift
        // apart.
        QCOMPARE(result.at("description"), list.at(1).at("description"));
        QCOMPARE(result.at("messages").size(), size_t(1));
        const json &message = result.at("messages").at(0);
        QCOMPARE(message.at("role"), "user");
        QCOMPARE(message.at("content").at("type"), "text");
        // The arguments were the text "5", not an object with a count, so the default of 1
        // applies.
        QVERIFY(QString::fromStdString(message.at("content").at("text").get<std::string>()).startsWith("Call Trovella's get_latest tool with count 1."));
    }

    // Numbers are cut toward zero and saturate at the 64-bit ends; true and false read as 1 and 0.
    // Text is stricter: after trimming it must be a whole decimal number that fits, or there is no
    // value at all.
    void wholeNumbers_data()
    {
        QTest::addColumn<QByteArray>("value"); // empty: member missing
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("number");

        const qint64 maximum = std::numeric_limits<qint64>::max();
        const qint64 minimum = std::numeric_limits<qint64>::min();
        QTest::newRow("missing") << QByteArray() << false << qint64(0);
        QTest::newRow("integer") << QByteArray("3") << true << qint64(3);
        QTest::newRow("fraction") << QByteArray("2.9") << true << qint64(2);
        QTest::newRow("negative fraction") << QByteArray("-2.9") << true << qint64(-2);
        QTest::newRow("true") << QByteArray("true") << true << qint64(1);
        QTest::newRow("false") << QByteArray("false") << true << qint64(0);
        QTest::newRow("1e300 saturates") << QByteArray("1e300") << true << maximum;
        QTest::newRow("-1e300 saturates") << QByteArray("-1e300") << true << minimum;
        // 2^64 - 1 is stored as an unsigned integer. A plain cast to a signed one would give -1,
        // so it has to be capped at the maximum.
        QTest::newRow("beyond signed 64 bits") << QByteArray("18446744073709551615") << true << maximum;
        QTest::newRow("text") << QByteArray(R"("3")") << true << qint64(3);
        QTest::newRow("signed text with spaces") << QByteArray(R"(" +3 ")") << true << qint64(3);
        QTest::newRow("tab and unicode spaces") << QByteArray("\"\\t\\u00a03\\u3000\"") << true << qint64(3);
        QTest::newRow("negative text") << QByteArray(R"("-4")") << true << qint64(-4);
        QTest::newRow("largest text") << QByteArray(R"("9223372036854775807")") << true << maximum;
        QTest::newRow("smallest text") << QByteArray(R"("-9223372036854775808")") << true << minimum;
        // One more than the largest value. As text it gives no value, whereas a JSON number of
        // that size saturates.
        QTest::newRow("text beyond 64 bits") << QByteArray(R"("9223372036854775808")") << false << qint64(0);
        QTest::newRow("decimal text") << QByteArray(R"("3.0")") << false << qint64(0);
        QTest::newRow("empty text") << QByteArray(R"("")") << false << qint64(0);
        QTest::newRow("sign only") << QByteArray(R"("+")") << false << qint64(0);
        // Tabs and Unicode spaces around the number are trimmed, as the row with U+00A0 and U+3000
        // shows, but a line break makes the text unreadable.
        QTest::newRow("line break not trimmed") << QByteArray("\"3\\n\"") << false << qint64(0);
        // U+0663 is a decimal digit in Unicode, the Arabic-Indic three, but only ASCII digits are
        // read.
        QTest::newRow("non-ASCII digit") << QByteArray("\"\\u0663\"") << false << qint64(0);
        QTest::newRow("null") << QByteArray("null") << false << qint64(0);
        QTest::newRow("array") << QByteArray("[3]") << false << qint64(0);
    }

    void wholeNumbers()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, present);
        QFETCH(qint64, number);
        // An empty row value leaves the member out, which keeps "missing" apart from an explicit
        // null. Both must come out as no value.
        const json arguments = value.isEmpty() ? json::object() : json{{"count", parsed(value)}};
        const std::optional<int64_t> result = wholeNumber(member(arguments, "count"));
        QCOMPARE(result.has_value(), present);
        // In rows without a value the number column is only a filler, and the empty optional must
        // not be dereferenced.
        if (present)
            QCOMPARE(qint64(*result), number);
    }

    // The limit is held between 1 and 50. The caller's default, 10 in limits(), stands in for a
    // missing, null or text value.
    void limits_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("missing") << QByteArray() << qint64(10);
        QTest::newRow("zero") << QByteArray("0") << qint64(1);
        QTest::newRow("500") << QByteArray("500") << qint64(50);
        // Unlike wholeNumber(), limit() does not read digits in a text, so "5" gives the default
        // 10 and not 5.
        QTest::newRow("text is not read") << QByteArray(R"("5")") << qint64(10);
        QTest::newRow("fraction") << QByteArray("7.9") << qint64(7);
        QTest::newRow("true") << QByteArray("true") << qint64(1);
        QTest::newRow("1e300") << QByteArray("1e300") << qint64(50);
        QTest::newRow("-1e300") << QByteArray("-1e300") << qint64(1);
        QTest::newRow("null") << QByteArray("null") << qint64(10);
    }

    void limits()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        const json arguments = value.isEmpty() ? json::object() : json{{"limit", parsed(value)}};
        QCOMPARE(qint64(limit(arguments, 10)), expected);
    }

    void prettyText()
    {
        // The members are given unsorted, so the expected order shows the sorting.
        // "capture_method" comes before "captured_ago" because an underscore has a lower byte
        // value than "d".
        const json value = json::parse(R"({"title":"a/b ü","captured_at":"x","capture_method":"snip","captured_ago":"now",
                                          "items":[1,{"z":true,"a":null}],"empty":[],"none":{}})");
        // The layout uses two spaces per level and a space on both sides of the colon; empty
        // arrays and objects stay on one line.
        const std::string expected = "{\n"
                                     "  \"capture_method\" : \"snip\",\n"
                                     "  \"captured_ago\" : \"now\",\n"
                                     "  \"captured_at\" : \"x\",\n"
                                     "  \"empty\" : [],\n"
                                     "  \"items\" : [\n"
                                     "    1,\n"
                                     "    {\n"
                                     "      \"a\" : null,\n"
                                     "      \"z\" : true\n"
                                     "    }\n"
                                     "  ],\n"
                                     "  \"none\" : {},\n"
                                     "  \"title\" : \"a/b ü\"\n"
                                     "}";
        QCOMPARE(QString::fromStdString(jsonText(value)), QString::fromStdString(expected));
        // Invalid UTF-8 cannot be written.
        QCOMPARE(jsonText(json{{"a", std::string("\xff")}}), std::string());
        // compactJson() reports the failure through a result that tests false, where jsonText()
        // returns an empty string. Text placed directly in a json value is not checked for UTF-8
        // until it is written out.
        QVERIFY(!compactJson(json{{"a", std::string("\xff")}}));
    }

    // Ages are cut down to the largest full unit, never rounded up: 3599 s is 59 minutes, and
    // 86399 s is 23 hours. Days are the largest unit, so 400 days are not turned into years.
    void ages_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("future") << -5.0 << "just now";
        QTest::newRow("59.9 s") << 59.9 << "just now";
        QTest::newRow("60 s") << 60.0 << "1 minute ago";
        QTest::newRow("119 s") << 119.0 << "1 minute ago";
        QTest::newRow("120 s") << 120.0 << "2 minutes ago";
        QTest::newRow("3599 s") << 3599.0 << "59 minutes ago";
        QTest::newRow("3600 s") << 3600.0 << "1 hour ago";
        QTest::newRow("7200 s") << 7200.0 << "2 hours ago";
        QTest::newRow("86399 s") << 86399.0 << "23 hours ago";
        QTest::newRow("86400 s") << 86400.0 << "1 day ago";
        QTest::newRow("400 days") << 400 * 86400.0 << "400 days ago";
        // The seconds are capped at the largest 64-bit integer before dividing:
        // 9223372036854775807 / 86400 gives 106751991167300 full days.
        QTest::newRow("far past saturates") << 1e300 << "106751991167300 days ago";
    }

    void ages()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        // A fixed present makes the rows independent of the clock. Subtracting -5 puts the date
        // five seconds ahead of it, which is the "future" row.
        const double now = 1750237500;
        QCOMPARE(age(now - seconds, now), text);
    }

    void isoTimes_data()
    {
        QTest::addColumn<double>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch") << 0.0 << "1970-01-01T00:00:00Z";
        QTest::newRow("fraction dropped") << 1750237500.9 << "2025-06-18T09:05:00Z";
        // Rounds down and not toward zero: -0.5 becomes second -1, the last one of 1969. Cutting
        // toward zero would give the epoch itself.
        QTest::newRow("before 1970") << -0.5 << "1969-12-31T23:59:59Z";
    }

    void isoTimes()
    {
        QFETCH(double, date);
        QFETCH(QString, text);
        QCOMPARE(isoTime(date), text);
    }
};

// Runs the cases without creating an application object, so code tested here must not need one or
// an event loop. The include after it brings in the generated code that Q_OBJECT needs for a class
// defined in a source file.
QTEST_APPLESS_MAIN(TestProtocol)
#include "tst_mcp_protocol.moc"
