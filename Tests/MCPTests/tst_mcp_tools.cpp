/*
 * Sends tool calls to the server's request handler and compares the JSON, error texts and pictures
 * that come back with a library built in a temporary directory. initTestCase fills that library
 * once and the tests share it, so a test that adds an item or moves the database file must restore
 * things before the next one starts. The ages given to the items set their order, and the expected
 * counts, picture numbers and hints all depend on it. Requests go out through call; resultJSON
 * then takes the successful answers and errorText the failed ones.
 */
#include "Database.h"
#include "Hashing.h"
#include "JsonTestSupport.h"
#include "Protocol.h"
#include "Tools.h"
#include "TrovellaPaths.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace AgentServer;

namespace {

const char *const missingLibraryText = "The Trovella library does not exist yet. Open the Trovella app once to create it.";

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 1x1 GIF padded after its trailer; readers stop at the trailer.
QByteArray gifBytes(qsizetype size)
{
    const unsigned char pixel[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
                                   0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    // The length is passed because the table contains zero bytes, at which a plain C string would
    // end.
    QByteArray bytes(reinterpret_cast<const char *>(pixel), sizeof pixel);
    // Pads to exactly the size asked for: 250000 in initTestCase. A size below that of the table
    // would add nothing.
    bytes.append(size - bytes.size(), '\0');
    return bytes;
}

// Noise does not compress, so the PNG is large.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A constant seed gives the same picture on each run, so the PNG size tested in initTestCase
    // does not vary.
    QRandomGenerator random(7);
    // Format_RGB32 wants the top byte of a pixel to be 0xFF, so the random value is only used for
    // the lower 24 bits: 0x12345678 becomes 0xFF345678.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    return image;
}

// Returns the result member for successes and tool failures alike, since a failing tool also
// answers with a result, marked by isError. An answer without a result makes at() throw.
json call(const char *tool, const json &arguments)
{
    // The id makes this a request. JSON-RPC gives no reply to a message without one, and the reply
    // is dereferenced below.
    const json message = {{"jsonrpc", "2.0"},
                          {"id", 1},
                          {"method", "tools/call"},
                          {"params", {{"name", tool}, {"arguments", arguments}}}};
    return handle(message)->at("result");
}

// The JSON of a successful tool result's first text item.
json resultJSON(const json &result)
{
    // The QtTest macros return from a void function and cannot be used in a helper that returns a
    // value, so an unexpected failure is thrown, with the whole answer as its text.
    if (result.at("isError") != false)
        throw std::runtime_error(result.dump());
    // Only the first content item is JSON. Labels and pictures, if there are some, follow it.
    return json::parse(result.at("content").at(0).at("text").get<std::string>());
}

// Gives the message of a failed call, which must be its only content item. Otherwise it returns
// the whole answer behind a prefix, so that the comparison in the test fails and prints what
// really came.
QString errorText(const json &result)
{
    if (result.at("isError") != true || result.at("content").size() != 1)
        return QStringLiteral("not an error: ") + QString::fromStdString(result.dump());
    return QString::fromStdString(result.at("content").at(0).at("text").get<std::string>());
}

// Also tests the type: get throws when the value is not a JSON string.
QString text(const json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

// QtTest runs the private slots in the order they are declared, with initTestCase before the
// others. A slot whose name ends in _data supplies the rows for the slot it is named after, which
// then runs once per row.
class TestTools : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    // The stored bytes are kept so that pictures can be compared byte for byte after base64
    // decoding.
    QByteArray smallPNG, bigPNG, gif, jpegAsset;
    QString linkText, note, emojiText;

    // Writes the asset file, if bytes are given, and then the row. An asset name without bytes
    // gives a row whose file does not exist, which kmissing01 and kfifo00001 rely on.
    void add(Database &database, const QString &id, ItemKind kind, double age, const QString &title, const QString &body,
             std::optional<QString> asset = std::nullopt, const QByteArray &assetBytes = {}, qint64 width = 0,
             qint64 height = 0)
    {
        Item item;
        item.id = id;
        item.kind = kind;
        item.method = kind == ItemKind::link ? CaptureMethod::connector : CaptureMethod::clipboard;
        // The time is in seconds since the epoch and age is counted back from now, so a larger age
        // means an older item. Each call reads the clock again; the named items are 10 seconds
        // apart, so a few milliseconds between calls do not change their order.
        item.createdAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - age;
        item.title = title;
        item.text = body;
        item.assetName = asset;
        item.width = width;
        item.height = height;
        // Hashing the id instead of the content gives each item its own hash, even where contents
        // are alike, such as the empty texts of the images.
        item.hash = Hashing::sha256(id);
        item.ocrDone = true;
        if (asset && !assetBytes.isEmpty()) {
            QFile file(TrovellaPaths::assets() + "/" + *asset);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(assetBytes);
        }
        // The file object has gone out of scope by now, which closes and flushes it, so the bytes
        // are on disk before a row names them.
        QVERIFY(database.insert(item));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // Must come before the first use of TrovellaPaths, so that the folders and the database
        // are made in the temporary directory.
        qputenv("TROVELLA_HOME", home.path().toUtf8());
        TrovellaPaths::ensure();

        smallPNG = encoded(noise(40, 30), "PNG");
        bigPNG = encoded(noise(400, 400), "PNG");
        // The tests need a size between two limits: above 300000 bytes get_latest reduces the
        // picture, while get_item must still send it unchanged. If the noise or its dimensions
        // change, this line shows whether the size still fits.
        QVERIFY(bigPNG.size() > 300000 && bigPNG.size() <= 1200000);
        // Below the 300000 bytes at which get_latest starts to reduce, so the GIF must arrive
        // unchanged.
        gif = gifBytes(250000);
        jpegAsset = encoded(noise(50, 50), "JPG");
        // 20 characters plus 25000, far beyond the 400 at which list_recent cuts other texts. This
        // shows that addresses are exempt from the cut.
        linkText = "https://example.com/" + QString(25000, 'a');
        // One character more than the short description keeps, the smallest length that gets cut.
        note = QString(401, 'n');
        // Each thumb with its skin tone is one character to the reader but two code points and
        // four UTF-16 units. The 401 thumbs are thus 1604 units, and a cut that counted units
        // would stop after 100 of them.
        emojiText = QString("👍🏽").repeated(401);

        Database database(TrovellaPaths::database());
        // Newest first: a link, then six images, then two favourite texts, then old bulk texts.
        add(database, "klink00001", ItemKind::link, 10, "Example docs", linkText);
        add(database, "kpngsmall1", ItemKind::image, 20, "Small snip", "", "kpngsmall1.png", smallPNG, 40, 30);
        add(database, "kgif000001", ItemKind::image, 30, "Animation", "", "kgif000001.gif", gif, 1, 1);
        add(database, "kbigpng001", ItemKind::image, 40, "Big picture", "", "kbigpng001.png", bigPNG, 400, 400);
        add(database, "kjpegasset", ItemKind::image, 50, "Stray JPEG", "", "kjpegasset.png", jpegAsset, 50, 50);
        // Without bytes no file is written, and the width and height stay 0, which get_item later
        // reports as 0x0.
        add(database, "kmissing01", ItemKind::image, 60, "Deleted file", "", "kmissing01.png");
        add(database, "kfifo00001", ItemKind::image, 70, "Not a file", "", "kfifo00001.png");
        // mkfifo fails if the name is taken, so it depends on add having written no file for this
        // item. A plain read of a FIFO without a writer would block, which is what the picture
        // tests must not run into.
        QCOMPARE(::mkfifo(QFile::encodeName(TrovellaPaths::assets() + "/kfifo00001.png").constData(), 0600), 0);
        add(database, "knote00001", ItemKind::text, 80, "Notes", "alpha quick brown");
        add(database, "kemoji0001", ItemKind::text, 90, "Thumbs", emojiText);
        // 55 is more than the search maximum of 50, so the limits can be seen to work. Ages from
        // 1000 seconds up place these behind the nine named items, for 64 items in all.
        for (int i = 0; i < 55; ++i)
            add(database, QString("kbulk%1").arg(i, 5, 10, QChar('0')), ItemKind::text, 1000 + i,
                QString("Bulk %1").arg(i), QString("bulk entry %1").arg(i));
        // The insert above carries no note, favourite mark or source app, so these are set on the
        // stored rows.
        database.setNote("knote00001", note);
        database.setFavorite("knote00001", true);
        database.setFavorite("kemoji0001", true);
        // This makes the picture searchable by a word that appears only in its recognised text.
        database.setOCR("kpngsmall1", "Error: connection refused");
        database.run("UPDATE items SET source_app='Feeds' WHERE id='klink00001'");
    }

    void searchFindsWithExcerpt()
    {
        // The stored word is lower case and has no slash, so a hit shows that case and punctuation
        // do not matter. The answer must still repeat the query as it was typed.
        const json result = resultJSON(call("search_library", {{"query", "Refused/"}}));
        QCOMPARE(result.at("query"), "Refused/");
        QCOMPARE(result.at("count"), 1);
        QCOMPARE(result.at("hint"), "Call get_item with an id for full content and the image itself.");
        const json &item = result.at("items").at(0);
        QCOMPARE(item.at("id"), "kpngsmall1");
        // The excerpt puts brackets around the matched word, in its stored spelling.
        QVERIFY(text(item.at("matching_excerpt")).contains("[refused]"));
        QCOMPARE(item.at("text_in_image"), "Error: connection refused");
        QCOMPARE(text(item.at("file_path")), TrovellaPaths::assets() + "/kpngsmall1.png");
        // The item has a size of 40x30, but search results use the short description, which leaves
        // it out; get_item reports it.
        QVERIFY(!item.contains("pixel_size"));
    }

    // The word bulk matches 55 items, so the count in each row comes from the limit and the kind,
    // not from the size of the library.
    void searchLimits_data()
    {
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<int>("count");
        QTest::newRow("default") << QByteArray(R"({"query":"bulk"})") << 10;
        // A limit out of range is moved to the nearest end of 1 to 50 and not refused. A count of
        // 0 in get_latest is an error instead.
        QTest::newRow("limit 0") << QByteArray(R"({"query":"bulk","limit":0})") << 1;
        QTest::newRow("limit 500") << QByteArray(R"({"query":"bulk","limit":500})") << 50;
        // Text is not accepted as a limit, so the default of 10 applies, although get_latest does
        // take its count as text.
        QTest::newRow("limit as text ignored") << QByteArray(R"({"query":"bulk","limit":"5"})") << 10;
        // Larger than an integer type can hold. It has to be limited while still a floating-point
        // number, because converting it first is undefined in C++.
        QTest::newRow("limit 1e300") << QByteArray(R"({"query":"bulk","limit":1e300})") << 50;
        QTest::newRow("kind text") << QByteArray(R"({"query":"bulk","kind":"text","limit":3})") << 3;
        // A kind of the wrong JSON type counts as not given, while an unknown kind given as text
        // is an error; see toolErrors_data.
        QTest::newRow("kind as number ignored") << QByteArray(R"({"query":"bulk","kind":4})") << 10;
        QTest::newRow("kind link") << QByteArray(R"({"query":"bulk","kind":"link"})") << 0;
        QTest::newRow("no such word") << QByteArray(R"({"query":"zzqx"})") << 0;
    }

    void searchLimits()
    {
        // The arguments travel as raw JSON bytes so that a row can hold values of the wrong type.
        // The type named here must match that of the column.
        QFETCH(QByteArray, arguments);
        QFETCH(int, count);
        const json result = resultJSON(call("search_library", parsed(arguments)));
        QCOMPARE(result.at("count"), count);
        // QCOMPARE wants the same type on both sides, hence the cast.
        QCOMPARE(result.at("items").size(), size_t(count));
        if (count == 0)
            QCOMPARE(result.at("hint"), "No matches. All words must match; try fewer or different keywords.");
    }

    void runawayCallIsStoppedAndTheNextAnswers()
    {
        // A limit already past stops the search at the library's first check.
        const json arguments = {{"query", "bulk entry"}, {"limit", 50}};
        try {
            // Calls the tool directly, since call has no way to pass a time limit. On this path a
            // failure arrives as a ToolError and not as a result with isError.
            callTool("search_library", arguments, std::chrono::milliseconds(0));
            QFAIL("the search was not stopped");
        } catch (const ToolError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).startsWith("Trovella stopped this call after 0 seconds"),
                     error.what());
        }
        // The same search without the short limit must find its full 50 items, so nothing of the
        // stopped call may linger.
        const json result = resultJSON(call("search_library", arguments));
        QCOMPARE(result.at("count"), 50);
    }

    void repeatedWordsAnswerAsOne()
    {
        const json once = resultJSON(call("search_library", {{"query", "bulk"}, {"limit", 50}}));
        // 5000 repetitions make a query of 25000 characters. Only the items are compared, because
        // the answer also repeats the query, and that differs.
        const json repeated =
            resultJSON(call("search_library", {{"query", QString("bulk ").repeated(5000).toStdString()}, {"limit", 50}}));
        QCOMPARE(repeated.at("items"), once.at("items"));
    }

    void toolErrors_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QString>("message");

        const QString query = "Provide a non-empty 'query'.";
        const QString count = "Provide 'count': how many of the latest items to return, from 1 to 10.";
        QTest::newRow("search without query") << "search_library" << QByteArray("{}") << query;
        QTest::newRow("search query not text") << "search_library" << QByteArray(R"({"query":5})") << query;
        // The query is not empty as a string but contains no letter or digit to search for, so it
        // gets the same message as a missing one.
        QTest::newRow("search punctuation only") << "search_library" << QByteArray("{\"query\":\" ?! \\\"\\\" \"}") << query;
        QTest::newRow("kind in other case") << "search_library" << QByteArray(R"({"query":"bulk","kind":"Image"})")
                                            << "Unknown kind 'Image'. Use image, link, text, snip, favorite or any.";
        QTest::newRow("unknown kind") << "list_recent" << QByteArray(R"({"kind":"videos"})")
                                      << "Unknown kind 'videos'. Use image, link, text, snip, favorite or any.";
        QTest::newRow("count missing") << "get_latest" << QByteArray("{}") << count;
        QTest::newRow("count 0") << "get_latest" << QByteArray(R"({"count":0})") << count;
        QTest::newRow("count negative") << "get_latest" << QByteArray(R"({"count":-2})") << count;
        QTest::newRow("count -1e300") << "get_latest" << QByteArray(R"({"count":-1e300})") << count;
        // Text must be a whole number: "3.0" is refused, though the JSON number 2.9 is accepted
        // and cut to 2.
        QTest::newRow("count decimal text") << "get_latest" << QByteArray(R"({"count":"3.0"})") << count;
        // False is refused just as 0 is, while true counts as 1 in latestCounts_data.
        QTest::newRow("count false") << "get_latest" << QByteArray(R"({"count":false})") << count;
        QTest::newRow("id missing") << "get_item" << QByteArray("{}") << "Provide the item 'id'.";
        QTest::newRow("id number") << "get_item" << QByteArray(R"({"id":7})") << "Provide the item 'id'.";
        // An empty id is still text, so it passes the argument test and fails only when the item
        // is looked up.
        QTest::newRow("id empty") << "get_item" << QByteArray(R"({"id":""})") << "No item with id ''.";
        // The quote must be treated as part of the id: the answer repeats it unchanged and is not
        // an SQL error.
        QTest::newRow("id unknown") << "get_item" << QByteArray("{\"id\":\"k'; DROP\"}") << "No item with id 'k'; DROP'.";
    }

    void toolErrors()
    {
        QFETCH(QString, tool);
        QFETCH(QByteArray, arguments);
        QFETCH(QString, message);
        QCOMPARE(errorText(call(tool.toUtf8().constData(), parsed(arguments))), message);
    }

    void latestCounts_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<int>("n");
        QTest::newRow("number") << QByteArray("3") << 3;
        QTest::newRow("text") << QByteArray(R"("3")") << 3;
        // Spaces around the number and a plus sign are accepted.
        QTest::newRow("signed text with spaces") << QByteArray(R"(" +3 ")") << 3;
        // Fractions are cut off, not rounded.
        QTest::newRow("fraction") << QByteArray("2.9") << 2;
        QTest::newRow("true") << QByteArray("true") << 1;
        // More than 10 is reduced to 10, not refused, and the hint then says so.
        QTest::newRow("25") << QByteArray("25") << 10;
        QTest::newRow("1e300") << QByteArray("1e300") << 10;
    }

    void latestCounts()
    {
        QFETCH(QByteArray, count);
        QFETCH(int, n);
        const json result = resultJSON(call("get_latest", {{"count", parsed(count)}}));
        QCOMPARE(result.at("count"), n);
        QCOMPARE(result.at("items").size(), size_t(n));
        QCOMPARE(result.at("items").at(0).at("id"), "klink00001");
        QString hint = "Items are newest first. A user_note says why the user saved an item or what they want done with it.";
        // The rows that reach 10 both asked for more, 25 and 1e300, and so both expect the extra
        // sentence.
        if (n == 10)
            hint += " Only the 10 newest come back at once; use list_recent and get_item for older ones.";
        QCOMPARE(text(result.at("hint")), hint);
    }

    void latestNumbersPicturesByItem()
    {
        // The link comes first and has no picture, but keeps its number.
        const json result = call("get_latest", {{"count", 3}});
        const json &content = result.at("content");
        // One description, then a label and a picture for each of the two images: 1 + 2 * 2 = 5.
        QCOMPARE(content.size(), size_t(5));
        const json description = resultJSON(result);
        QCOMPARE(description.at("count"), 3);
        QCOMPARE(description.at("attached_images"), 2);
        QCOMPARE(content.at(1).at("text"), "Image for item kpngsmall1 (2 of 3, newest first):");
        QCOMPARE(content.at(2).at("mimeType"), "image/png");
        QCOMPARE(content.at(3).at("text"), "Image for item kgif000001 (3 of 3, newest first):");
        QCOMPARE(content.at(4).at("mimeType"), "image/gif");
        QCOMPARE(text(description.at("hint")),
                 "Items are newest first. A user_note says why the user saved an item or what they want done with it.");
    }

    void latestPictures()
    {
        const json result = call("get_latest", {{"count", 10}, {"kind", "image"}});
        const json description = resultJSON(result);
        // All six images are described, but the deleted file and the FIFO give no picture, which
        // leaves four attached.
        QCOMPARE(description.at("count"), 6);
        QCOMPARE(description.at("attached_images"), 4);
        QVERIFY(text(description.at("hint")).endsWith(". The library holds only 6 matching items."));

        QMap<QString, json> pictures;
        const json &content = result.at("content");
        // Skips the description and then steps over pairs of label and picture. Writing i + 1 <
        // size avoids subtracting from an unsigned size, which would wrap around at zero.
        for (size_t i = 1; i + 1 < content.size(); i += 2) {
            const QString label = text(content.at(i).at("text"));
            // A label reads "Image for item kpngsmall1 (1 of ...", so the part with index 3
            // between spaces is the id.
            pictures.insert(label.section(' ', 3, 3), content.at(i + 1));
        }
        // QMap sorts its keys, so the expected ids are in alphabetical order and not by age.
        QCOMPARE(pictures.keys(), (QStringList{"kbigpng001", "kgif000001", "kjpegasset", "kpngsmall1"}));
        auto bytes = [&](const char *id) {
            return QByteArray::fromBase64(QByteArray::fromStdString(pictures.value(id).at("data").get<std::string>()));
        };
        QCOMPARE(pictures.value("kpngsmall1").at("mimeType"), "image/png");
        QCOMPARE(bytes("kpngsmall1"), smallPNG);
        QCOMPARE(pictures.value("kgif000001").at("mimeType"), "image/gif");
        QCOMPARE(bytes("kgif000001"), gif);
        // Over the budget of 300000 bytes: reduced to a JPEG.
        QCOMPARE(pictures.value("kbigpng001").at("mimeType"), "image/jpeg");
        QVERIFY(bytes("kbigpng001").startsWith("\xFF\xD8"));
        // The picture keeps its dimensions; only the encoding has changed.
        QCOMPARE(QImage::fromData(bytes("kbigpng001")).size(), QSize(400, 400));
        // A stored file that is not PNG is never sent labelled as PNG.
        QCOMPARE(pictures.value("kjpegasset").at("mimeType"), "image/jpeg");
        // Naming the format makes the decoding fail if the bytes are something other than a JPEG.
        QCOMPARE(QImage::fromData(bytes("kjpegasset"), "JPG").size(), QSize(50, 50));
    }

    void latestOnFewItems_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("ending");
        QTest::newRow("one link") << "link" << 1 << " The library holds only 1 matching item.";
        QTest::newRow("two favourites") << "favorite" << 2 << " The library holds only 2 matching items.";
        // An empty result is an answer with a count of 0, not an error, and takes the plural.
        QTest::newRow("no snips") << "snip" << 0 << " The library holds only 0 matching items.";
    }

    void latestOnFewItems()
    {
        QFETCH(QString, kind);
        QFETCH(int, n);
        QFETCH(QString, ending);
        // Each row has fewer than four matches, so each must get the sentence about how many the
        // library holds.
        const json result = call("get_latest", {{"count", 4}, {"kind", kind.toStdString()}});
        QCOMPARE(result.at("content").size(), size_t(1));
        const json description = resultJSON(result);
        QCOMPARE(description.at("count"), n);
        QCOMPARE(description.at("attached_images"), 0);
        QVERIFY2(text(description.at("hint")).endsWith(ending), description.at("hint").dump().c_str());
    }

    void itemPictures_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("includeImage"); // empty: not given
        QTest::addColumn<QString>("mimeType");        // empty: no picture
        // The same picture that get_latest reduces is sent unchanged here, because a single item
        // has a larger budget.
        QTest::newRow("PNG within budget") << "kbigpng001" << QByteArray() << "image/png";
        QTest::newRow("false") << "kbigpng001" << QByteArray("false") << "";
        QTest::newRow("number 0") << "kbigpng001" << QByteArray("0") << "";
        QTest::newRow("number 1") << "kbigpng001" << QByteArray("1") << "image/png";
        // Only booleans and numbers switch the picture off. Text and null count as not given, and
        // the default is to include it.
        QTest::newRow("text false") << "kbigpng001" << QByteArray(R"("false")") << "image/png";
        QTest::newRow("null") << "kbigpng001" << QByteArray("null") << "image/png";
        QTest::newRow("deleted file") << "kmissing01" << QByteArray() << "";
        QTest::newRow("FIFO in place of the file") << "kfifo00001" << QByteArray() << "";
        QTest::newRow("link") << "klink00001" << QByteArray("true") << "";
    }

    void itemPictures()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, includeImage);
        QFETCH(QString, mimeType);
        json arguments = {{"id", id.toStdString()}};
        // Leaving the key out is a different case from the null row, where the key is present with
        // a null value.
        if (!includeImage.isEmpty())
            arguments["include_image"] = parsed(includeImage);
        const json result = call("get_item", arguments);
        const json description = resultJSON(result);
        QCOMPARE(text(description.at("id")), id);
        const json &content = result.at("content");
        // get_item adds the picture straight after the description, with no label between them, so
        // it is at index 1.
        QCOMPARE(content.size(), size_t(mimeType.isEmpty() ? 1 : 2));
        if (mimeType.isEmpty())
            return;
        QCOMPARE(text(content.at(1).at("mimeType")), mimeType);
        // Comparing with bigPNG is right for each row that gets here, as the rows expecting a
        // picture all use kbigpng001.
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(content.at(1).at("data").get<std::string>())), bigPNG);
    }

    // Bytes that pass the signature test but do not decode are no picture.
    void undecodablePicturesAreLeftOut_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // initTestCase has already run when the rows are built, so its pictures can be cut up
        // here. The first half still has the signature but lacks the end of the image data.
        QTest::newRow("PNG cut off") << smallPNG.left(smallPNG.size() / 2);
        QTest::newRow("PNG signature on other bytes") << QByteArray("\x89PNG\r\n\x1a\n").append(QByteArray(600, 'x'));
        QTest::newRow("GIF header alone") << gif.left(13);
    }

    void undecodablePicturesAreLeftOut()
    {
        QFETCH(QByteArray, bytes);
        {
            // The block closes this connection before the tool opens the library. The large age
            // makes the item the oldest one.
            Database database(TrovellaPaths::database());
            add(database, "kdamaged01", ItemKind::image, 99999, "Damaged", "", "kdamaged01.png", bytes, 40, 30);
        }
        // Runs even when a comparison fails and returns early. Each row inserts the same id again,
        // and later tests expect the library as initTestCase left it.
        const auto removeItem = qScopeGuard([] {
            Database(TrovellaPaths::database()).run("DELETE FROM items WHERE id = 'kdamaged01'");
            QFile::remove(TrovellaPaths::assets() + "/kdamaged01.png");
        });
        const json result = call("get_item", {{"id", "kdamaged01"}});
        QCOMPARE(text(resultJSON(result).at("id")), QString("kdamaged01"));
        QCOMPARE(result.at("content").size(), size_t(1));
    }

    void descriptions()
    {
        // Short descriptions cut long texts by user-perceived characters; full ones keep them.
        const json recent = resultJSON(call("list_recent", json::object()));
        // 20 is the default length of the list: the nine named items and the 11 newest bulk texts.
        QCOMPARE(recent.at("count"), 20);
        QCOMPARE(text(recent.at("hint")), "This is a summary. To act on the newest items, call get_latest with a count: it "
                                          "returns them in full with the images attached.");
        QMap<QString, json> listed;
        for (const json &item : recent.at("items"))
            listed.insert(text(item.at("id")), item);
        QCOMPARE(text(listed.value("knote00001").at("user_note")), QString(400, 'n') + "…");
        QCOMPARE(text(listed.value("kemoji0001").at("text")), QString("👍🏽").repeated(400) + "…");
        QCOMPARE(text(listed.value("klink00001").at("url")), linkText);
        QVERIFY(!listed.value("kmissing01").contains("pixel_size"));
        QVERIFY(!listed.value("knote00001").contains("source_app"));

        const json noteItem = resultJSON(call("get_item", {{"id", "knote00001"}}));
        QCOMPARE(text(noteItem.at("user_note")), note);
        QCOMPARE(noteItem.at("text"), "alpha quick brown");
        QCOMPARE(noteItem.at("kind"), "text");
        QCOMPARE(noteItem.at("capture_method"), "clipboard");
        // The item was 80 seconds old when inserted. With the time the tests have taken so far,
        // that is still one whole minute.
        QCOMPARE(noteItem.at("captured_ago"), "1 minute ago");
        QCOMPARE(noteItem.at("open_in_trovella"), "trovella://item/knote00001");
        QVERIFY(QDateTime::fromString(text(noteItem.at("captured_at")), Qt::ISODate).isValid());
        // The pattern yyyy-MM-ddTHH:mm:ssZ has 20 characters, so fractions of a second or a
        // numeric offset would fail here.
        QCOMPARE(text(noteItem.at("captured_at")).size(), 20);
        QVERIFY(!noteItem.contains("generated_description"));

        const json emoji = resultJSON(call("get_item", {{"id", "kemoji0001"}}));
        QCOMPARE(text(emoji.at("text")), emojiText);

        const json link = resultJSON(call("get_item", {{"id", "klink00001"}}));
        QCOMPARE(text(link.at("url")), linkText);
        QCOMPARE(link.at("source_app"), "Feeds");
        QCOMPARE(link.at("captured_ago"), "just now");
        // A link carries its address under url and has no text member at all.
        QVERIFY(!link.contains("text"));

        const json deleted = resultJSON(call("get_item", {{"id", "kmissing01"}}));
        QCOMPARE(deleted.at("pixel_size"), "0x0");
        QCOMPARE(text(deleted.at("file_path")), TrovellaPaths::assets() + "/kmissing01.png");
        QCOMPARE(resultJSON(call("get_item", {{"id", "kpngsmall1"}})).at("pixel_size"), "40x30");

        // The text is pretty-printed with sorted keys.
        const QString written =
            QString::fromStdString(call("get_item", {{"id", "kpngsmall1"}}).at("content").at(0).at("text").get<std::string>());
        // Pins the layout itself: two spaces of indentation and a space on both sides of the
        // colon.
        QVERIFY(written.startsWith("{\n  \"capture_method\" : \"clipboard\",\n  \"captured_ago\" : "));
        QVERIFY(written.indexOf("\"captured_at\"") < written.indexOf("\"file_path\""));
        QVERIFY(written.contains(QString("\"file_path\" : \"%1/kpngsmall1.png\"").arg(TrovellaPaths::assets())));
        QVERIFY(!written.endsWith('\n'));
    }

    void missingLibrary()
    {
        const QString path = TrovellaPaths::database();
        // Moving the file away makes the library look as if it had not been created yet.
        QVERIFY(QFile::rename(path, path + ".away"));
        const json list = call("list_recent", json::object());
        const json item = call("get_item", {{"id", "knote00001"}});
        const json query = call("search_library", {{"query", "..."}});
        const json count = call("get_latest", {{"count", 0}});
        // Listing the tools must work without a library, and gives all four.
        const json tools = handle({{"id", 2}, {"method", "tools/list"}})->at("result");
        // The answers are collected first and compared only after the file is back. A failing
        // comparison returns at once and would otherwise leave the later tests without a library.
        QVERIFY(QFile::rename(path + ".away", path));

        QCOMPARE(errorText(list), missingLibraryText);
        QCOMPARE(errorText(item), missingLibraryText);
        // Argument tests come before the library is looked for.
        QCOMPARE(errorText(query), "Provide a non-empty 'query'.");
        QCOMPARE(errorText(count), "Provide 'count': how many of the latest items to return, from 1 to 10.");
        QCOMPARE(tools.at("tools").size(), size_t(4));
    }

    void unreadableLibrary()
    {
        const QString path = TrovellaPaths::database();
        QVERIFY(QFile::rename(path, path + ".away"));
        {
            // The inner block closes the file, so the 4096 bytes are on disk before the tool opens
            // it.
            QFile garbage(path);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(4096, 'x'));
        }
        const json result = call("list_recent", json::object());
        // QFile::rename does not overwrite an existing file, so the garbage has to go before the
        // real library can return.
        QFile::remove(path);
        QVERIFY(QFile::rename(path + ".away", path));
        // The part after the prefix is SQLite's own message for a file without its header.
        QCOMPARE(errorText(result), "Trovella error: file is not a database");
    }
};

// Starts a QCoreApplication, so no display is needed; QImage works without one. The moc include
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTools)
#include "tst_mcp_tools.moc"
