/*
 * Feeds documents held in memory or read from disk to FeedParser and checks whether it takes them
 * for a feed, and which title, keys, links and dates come out. Each document passes through
 * parsed(), which resolves links against a base address, and keys() and links() flatten the
 * entries for comparison as whole lists. Table-driven tests get their rows from the slot of the
 * same name ending in _data, one run per row. Tests share no state but the constant base address,
 * so they can run alone or in any order. The corpus test is skipped when its folder is absent.
 */
#include "ConnectorDates.h"
#include "FeedParser.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

const QUrl base("https://example.com/feeds/main.xml");

// Runs one complete parse and hands the parser back by value, so callers can keep it as a const
// local. The whole document goes in with a single parse() call. The result of that call is not
// looked at here; tests judge by isFeed() and entries().
FeedParser parsed(const QByteArray &document, const QUrl &from = base)
{
    FeedParser parser(from);
    parser.parse(document);
    return parser;
}

// Keeps the order of entries(), so comparing the list checks count, values and order at once.
QStringList keys(const FeedParser &parser)
{
    QStringList list;
    for (const auto &entry : parser.entries())
        list << entry.key;
    return list;
}

QStringList links(const FeedParser &parser)
{
    QStringList list;
    for (const auto &entry : parser.entries())
        list << entry.content.value;
    return list;
}

// Numbers items from 1 on every call, so two calls in one document repeat the same titles and
// links. Items carry no guid, which leaves the link as their key. A count of 0 gives an empty
// array.
QByteArray rssItems(int count)
{
    QByteArray items;
    for (int i = 1; i <= count; ++i)
        items += "<item><title>Entry " + QByteArray::number(i) + "</title><link>https://example.com/" +
                 QByteArray::number(i) + "</link></item>\n";
    return items;
}

} // namespace

// Qt Test finds the private slots by name at run time. A slot ending in _data is not run as a
// test; it fills the table for its partner, so the two names must be changed together.
class FeedParserTest : public QObject {
    Q_OBJECT

private slots:
    void rss2();
    void atomLinks();
    void rdf();
    void guidAndLinks_data();
    void guidAndLinks();
    void brokenDocuments_data();
    void brokenDocuments();
    void notFeeds_data();
    void notFeeds();
    void characters_data();
    void characters();
    void corpus_data();
    void corpus();
};

void FeedParserTest::rss2()
{
    // The logo title stands before the channel title and another title is nested in source, so
    // taking the first or last title element at any depth would fail here. The second item has
    // CDATA with surrounding line breaks, and neither guid nor date.
    const auto parser = parsed(R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0">
<channel>
  <image><title>Logo title</title><url>https://example.com/logo.png</url></image>
  <title>Channel title</title>
  <item>
    <title>First</title>
    <link>https://example.com/1</link>
    <guid>guid-1</guid>
    <pubDate>Wed, 01 May 2024 10:20:30 +0000</pubDate>
    <source><title>Nested, ignored</title></source>
  </item>
  <item><title><![CDATA[
      Second & more
  ]]></title><link>https://example.com/2</link></item>
</channel>
</rss>)");
    QVERIFY(parser.isFeed());
    QCOMPARE(parser.title(), QString("Channel title"));
    QCOMPARE(parser.entries().size(), 2);
    const RemoteItem &first = parser.entries()[0];
    QCOMPARE(first.key, QString("guid-1"));
    // The extra parentheses keep the comma inside the braces from splitting the macro arguments.
    QCOMPARE(first.content, (RemoteItem::Content{RemoteItem::Content::link, "https://example.com/1"}));
    QCOMPARE(first.title, std::optional<QString>("First"));
    // 1714558830 is 1 May 2024, 10:20:30 UTC, in seconds since 1970. The Atom and RDF tests write
    // the same moment in ISO form and expect the same number.
    QCOMPARE(first.date, std::optional<double>(1714558830));
    const RemoteItem &second = parser.entries()[1];
    // Without a guid the link serves as the key.
    QCOMPARE(second.key, QString("https://example.com/2"));
    // The white space around the CDATA text is trimmed, and the bare ampersand is kept as it is.
    QCOMPARE(second.title, std::optional<QString>("Second & more"));
    // A missing date stays unset and does not become 0, which would read as 1970.
    QCOMPARE(second.date, std::nullopt);
}

void FeedParserTest::atomLinks()
{
    // The three entries cover the choice of link: a self link before the alternate one, a self
    // link after a link with no rel, and an entry with neither, where the enclosure stands in. The
    // first entry has two different dates, so the test can tell which one was used.
    const auto parser = parsed(R"(<feed xmlns="http://www.w3.org/2005/Atom">
  <title type="text">Atom title</title>
  <entry>
    <title>Self first</title><id>urn:a</id>
    <link rel="self" href="https://example.com/a.atom"/>
    <link rel="alternate" href="https://example.com/a"/>
    <updated>2024-06-01T00:00:00Z</updated>
    <published>2024-05-01T10:20:30Z</published>
  </entry>
  <entry>
    <title>Self after</title><id>urn:b</id>
    <link href="https://example.com/b"/>
    <link rel="self" href="https://example.com/b.atom"/>
    <updated>2024-05-01T10:20:30Z</updated>
  </entry>
  <entry>
    <id>urn:c</id>
    <link rel="enclosure" href="https://example.com/c.mp3"/>
    <link rel="related" href="https://example.com/c-related"/>
  </entry>
</feed>)");
    QVERIFY(parser.isFeed());
    QCOMPARE(parser.title(), QString("Atom title"));
    QCOMPARE(keys(parser), QStringList({"urn:a", "urn:b", "urn:c"}));
    // A link without rel counts as alternate, and a later self link does not replace it. For urn:c
    // the first of the two remaining links wins, the enclosure over the related one.
    QCOMPARE(links(parser), QStringList({"https://example.com/a", "https://example.com/b", "https://example.com/c.mp3"}));
    // The published date of 1 May is taken, although updated stands before it in the document and
    // says 1 June.
    QCOMPARE(parser.entries()[0].date, std::optional<double>(1714558830));
    // With no published date, updated is used instead.
    QCOMPARE(parser.entries()[1].date, std::optional<double>(1714558830));
    QCOMPARE(parser.entries()[2].title, std::nullopt);
}

void FeedParserTest::rdf()
{
    // In this format the items are siblings of the channel, not children of it. The channel also
    // holds a list of references to them, which must not produce entries of its own; the single
    // key below checks that.
    const auto parser = parsed(R"(<?xml version="1.0"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://purl.org/rss/1.0/"
         xmlns:dc="http://purl.org/dc/elements/1.1/">
  <channel rdf:about="https://example.org/">
    <title>RDF title</title>
    <items><rdf:Seq><rdf:li rdf:resource="https://example.org/1"/></rdf:Seq></items>
  </channel>
  <item rdf:about="https://example.org/1">
    <title>One</title><link>https://example.org/1</link><dc:date>2024-05-01T10:20:30Z</dc:date>
  </item>
</rdf:RDF>)");
    QVERIFY(parser.isFeed());
    QCOMPARE(parser.title(), QString("RDF title"));
    QCOMPARE(keys(parser), QStringList{"https://example.org/1"});
    // The date comes from dc:date, an element in another namespace than the item around it.
    QCOMPARE(parser.entries()[0].date, std::optional<double>(1714558830));
}

void FeedParserTest::guidAndLinks_data()
{
    // Each value is the inside of one item element; guidAndLinks() puts the feed around it.
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("key");  // empty: the entry is dropped
    QTest::addColumn<QString>("link");

    // A guid without isPermaLink counts as a permalink, so a web address there serves as both key
    // and link.
    QTest::newRow("guid only, a web address") << QByteArray("<guid>https://example.com/g</guid>")
                                              << "https://example.com/g" << "https://example.com/g";
    // The attribute is compared without regard to case or surrounding white space. The guid is
    // then no link, and an item without a link is dropped even though it has an identifier.
    QTest::newRow("guid not a permalink, no link") << QByteArray("<guid isPermaLink=\" FALSE\t\">https://example.com/g</guid>")
                                                   << "" << "";
    // Here the guid still supplies the key, while the address comes from the link element.
    QTest::newRow("guid not a permalink, with link")
        << QByteArray("<guid isPermaLink=\"false\">tag:1</guid><link>https://example.com/l</link>") << "tag:1"
        << "https://example.com/l";
    // The key is the resolved address, not the text in the document. The &amp;amp; of the XML has
    // become a plain ampersand by then.
    QTest::newRow("relative path") << QByteArray("<link>../story/4?a=1&amp;b=2</link>")
                                   << "https://example.com/story/4?a=1&b=2" << "https://example.com/story/4?a=1&b=2";
    QTest::newRow("absolute path") << QByteArray("<link>/top</link>") << "https://example.com/top"
                                   << "https://example.com/top";
    // This and the next three rows are addresses that do not lead to a web page: another scheme,
    // or http and https without a host. The item has no other link, so it vanishes as a whole.
    QTest::newRow("mailto dropped") << QByteArray("<link>mailto:editor@example.com</link>") << "" << "";
    QTest::newRow("javascript dropped") << QByteArray("<link>javascript:alert(1)</link>") << "" << "";
    QTest::newRow("web scheme without host dropped") << QByteArray("<link>https:</link>") << "" << "";
    QTest::newRow("empty authority dropped") << QByteArray("<link>http:///story</link>") << "" << "";
    QTest::newRow("scheme-relative link") << QByteArray("<link>//other.example.org/p</link>")
                                          << "https://other.example.org/p" << "https://other.example.org/p";
    QTest::newRow("no link at all") << QByteArray("<title>Lonely</title>") << "" << "";
    // An id element is used as the key when there is no guid, and it goes before the link.
    QTest::newRow("id before guid is second choice") << QByteArray("<id>id-1</id><link>https://example.com/x</link>")
                                                     << "id-1" << "https://example.com/x";
    // A second link element does not overwrite the first, for the link or for the key that falls
    // back on it.
    QTest::newRow("first text link wins") << QByteArray("<link>https://example.com/1</link><link>https://example.com/2</link>")
                                          << "https://example.com/1" << "https://example.com/1";
}

void FeedParserTest::guidAndLinks()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, key);
    QFETCH(QString, link);

    // The string has no XML declaration, so the rows also rely on the parser accepting a document
    // without one.
    const auto parser = parsed("<rss><channel><title>T</title><item>" + item + "</item></channel></rss>");
    QVERIFY(parser.isFeed());
    // An empty key stands for a dropped item. The feed itself must still be recognised, which is
    // why isFeed() is checked before this.
    if (key.isEmpty()) {
        QCOMPARE(parser.entries().size(), 0);
        return;
    }
    QCOMPARE(keys(parser), QStringList{key});
    QCOMPARE(links(parser), QStringList{link});
}

void FeedParserTest::brokenDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    // The number of entries expected to survive the fault. It must be at least 1, because
    // brokenDocuments() reads the last entry.
    QTest::addColumn<int>("entries");

    const QByteArray five = "<?xml version=\"1.0\"?><rss><channel><title>T</title>" + rssItems(5) + "</channel></rss>";
    const qsizetype fifth = five.indexOf("<item><title>Entry 5");
    // The search text is 20 characters long and the closing title tag adds 8, so 30 characters end
    // two into the link tag. Item 5 has a title but no link at that point and is not counted.
    QTest::newRow("cut off in the fifth item") << five.left(fifth + 30) << 4;
    // Reading ends at the fault, so the two good items behind it are lost. They are titled Entry 1
    // and Entry 2 again, so only the count shows that they were not read.
    QTest::newRow("mismatched tag after two items")
        << QByteArray("<rss><channel>" + rssItems(2) + "<item><title>x</bad></item>" + rssItems(2) + "</channel></rss>") << 2;
    // XML treats an undeclared entity as an error. The name is not an HTML entity either, so
    // nothing can replace it and the item is lost with all that follows.
    QTest::newRow("unknown entity after one item")
        << QByteArray("<rss><channel>" + rssItems(1) + "<item><title>&bogus;</title></item>" + rssItems(3)) << 1;
    // Each entity holds ten references to the one before it. lol0 is 3 characters, lol1 is 30, and
    // lol9 would be 3,000,000,000, so the document is tiny until it is expanded.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY lol" + QByteArray::number(i) + " \"" +
                  QByteArray("&lol" + QByteArray::number(i - 1) + ";").repeated(10) + "\">\n";
    laughs += "]>\n<rss><channel><title>T</title>";
    // The fault comes in the title, before this item has a link, so the item does not count.
    QTest::newRow("entity expanding past the limit after one item")
        << QByteArray(laughs + rssItems(1) + "<item><title>&lol9;</title></item>" + rssItems(2)) << 1;
    // Title and link are complete before the description fails, so the unfinished item is kept.
    // Together with the row above this fixes the rule: an open item survives a fault if it already
    // has its link.
    QTest::newRow("entity expanding past the limit inside the only item")
        << QByteArray(laughs + "<item><title>Entry 1</title><link>https://example.com/1</link>"
                               "<description>&lol9;</description></item></channel></rss>")
        << 1;
    // The same rule for a document that simply ends: the second item is never closed, but its link
    // was read.
    QTest::newRow("cut off after the link of the second item")
        << QByteArray("<rss><channel>" + rssItems(1) + "<item><title>Entry 2</title><link>https://example.com/2</link><desc")
        << 2;
    // More than one chunk of the reader before the fault.
    QTest::newRow("bad byte after many items")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel>" + rssItems(2000) +
                      "<item><title>\xff\xfe</title></item>" + rssItems(5))
        << 2000;
}

void FeedParserTest::brokenDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(int, entries);

    const auto parser = parsed(document);
    // A fault after the feed's root element does not take back the verdict that this is a feed.
    QVERIFY(parser.isFeed());
    QCOMPARE(parser.entries().size(), entries);
    // rssItems() numbers from 1, so the last survivor must be titled with the expected count. That
    // shows the start of the list was kept, in order.
    QCOMPARE(parser.entries().last().title, std::optional<QString>(QString("Entry %1").arg(entries)));
}

void FeedParserTest::notFeeds_data()
{
    QTest::addColumn<QByteArray>("document");

    // The body contains an item with a valid link, so finding item elements is not enough to make
    // a feed; the root element has to fit.
    QTest::newRow("HTML page") << QByteArray("<!DOCTYPE html>\n<html><head><title>Home</title></head>"
                                             "<body><item><link>https://example.com/</link></item></body></html>");
    QTest::newRow("XHTML") << QByteArray("<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"/>");
    // This is not XML at all, so it fails at the first character, yet it must end in the same
    // quiet result as the rows with a foreign root.
    QTest::newRow("JSON") << QByteArray(R"({"items":[{"link":"https://example.com/"}]})");
    QTest::newRow("empty body") << QByteArray();
    QTest::newRow("other XML") << QByteArray("<opml version=\"2.0\"><body/></opml>");
}

void FeedParserTest::notFeeds()
{
    QFETCH(QByteArray, document);

    const auto parser = parsed(document);
    QVERIFY(!parser.isFeed());
    QVERIFY(parser.entries().isEmpty());
}

void FeedParserTest::characters_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("entryTitle");

    // XML itself knows five named entities and numeric ones; eacute, nbsp, copy and mdash come
    // from HTML and must be resolved as well. The no-break space stays U+00A0 and is not turned
    // into an ordinary space.
    QTest::newRow("HTML entities") << QByteArray("<rss><channel><title>Caf&eacute;&nbsp;News &copy; &mdash;</title>"
                                                 "<item><title>A&amp;B &lt;c&gt; &#233;</title><link>https://e.com/1</link></item></channel></rss>")
                                   << QString::fromUtf8("Café\u00a0News © —") << "A&B <c> é";
    // A document type that points to an external DTD must not stop the HTML entities from being
    // resolved.
    QTest::newRow("entities with a document type")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE rss PUBLIC \"-//Netscape Communications//DTD RSS 0.91//EN\" "
                      "\"http://my.netscape.com/publish/formats/rss-0.91.dtd\">\n"
                      "<rss version=\"0.91\"><channel><title>Fran&ccedil;ais</title>"
                      "<item><title>&laquo;Oui&raquo;</title><link>https://e.com/1</link></item></channel></rss>")
        << QString::fromUtf8("Français") << QString::fromUtf8("«Oui»");
    // XML allows nothing before the declaration, so a strict reader would reject this document at
    // once. The leading blank lines have to be tolerated.
    QTest::newRow("white space before the declaration")
        << QByteArray("\n\r\n  <?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><title>Spaced</title>"
                      "<item><title>x</title><link>https://e.com/1</link></item></channel></rss>")
        << "Spaced" << "x";
    // One byte per letter: 0xCD is the first letter of the title. These bytes are not valid UTF-8,
    // so the declared encoding has to be used.
    QTest::newRow("windows-1251 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><rss><channel><title>\xcd\xee\xe2\xee\xf1\xf2\xe8</title>"
                      "<item><title>\xcf\xf0\xe8\xe2\xe5\xf2</title><link>https://e.com/1</link></item></channel></rss>")
        << QString::fromUtf8("Новости") << QString::fromUtf8("Привет");
    // Two bytes per character here, so the four bytes of the title give two characters.
    QTest::newRow("GB2312 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?><rss><channel><title>\xd0\xc2\xce\xc5</title>"
                      "<item><title>\xc4\xe3\xba\xc3</title><link>https://e.com/1</link></item></channel></rss>")
        << QString::fromUtf8("新闻") << QString::fromUtf8("你好");
    // The literal is split after \xed because the c that follows is a hexadecimal digit and would
    // become part of the escape.
    QTest::newRow("ISO-8859-1 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel><title>Not\xed" "cias</title>"
                      "<item><title>\xc9 isso</title><link>https://e.com/1</link></item></channel></rss>")
        << QString::fromUtf8("Notícias") << QString::fromUtf8("É isso");
    // Without a declaration XML means UTF-8, which these bytes are not. The fallback is
    // windows-1252 rather than strict Latin-1: 0x93 and 0x94 are curly quotes there, but control
    // codes in ISO-8859-1.
    QTest::newRow("Latin-1 without a declaration")
        << QByteArray("<rss><channel><title>Not\xed" "cias</title>"
                      "<item><title>\xc9 isso \x93quoted\x94</title><link>https://e.com/1</link></item></channel></rss>")
        << QString::fromUtf8("Notícias") << QString::fromUtf8("É isso “quoted”");
    // A declaration that names no encoding leads to the same fallback.
    QTest::newRow("Latin-1 with a declaration lacking the encoding")
        << QByteArray("<?xml version=\"1.0\"?><rss><channel><title>Not\xed" "cias</title>"
                      "<item><title>ok</title><link>https://e.com/1</link></item></channel></rss>")
        << QString::fromUtf8("Notícias") << "ok";
}

void FeedParserTest::characters()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, title);
    QFETCH(QString, entryTitle);

    const auto parser = parsed(document);
    QVERIFY(parser.isFeed());
    QCOMPARE(parser.title(), title);
    QCOMPARE(parser.entries().size(), 1);
    QCOMPARE(parser.entries()[0].title, std::optional<QString>(entryTitle));
}

void FeedParserTest::corpus_data()
{
    // The title column is that of the feed; the three columns starting with first describe only
    // the first entry.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstLink");
    QTest::addColumn<QString>("firstKey");
    QTest::addColumn<double>("firstDate"); // -1: none

    QTest::newRow("RSS 1.0, &nbsp; in the text") << "craigslist.rss" << 25
        << "craigslist SF bay area | apts/housing for rent search"
        << "http://sfbay.craigslist.org/eby/apa/6186664607.html" << "http://sfbay.craigslist.org/eby/apa/6186664607.html"
        << 1498066390.0;
    QTest::newRow("RSS 1.0") << "rss-1.rss" << 69 << "Science twis"
        << "http://science.sciencemag.org/cgi/content/short/356/6343/1134-a?rss=1"
        << "http://science.sciencemag.org/cgi/content/short/356/6343/1134-a?rss=1" << 1497547787.0;
    QTest::newRow("ISO-8859-1 declared") << "encoding.rss" << 40 << QString::fromUtf8("Jornal de Notícias - Últimas Notícias")
        << "http://feeds.jn.pt/~r/JN-ULTIMAS/~3/UBnb8Ra3Q1U/sonia-laig-e-a-nova-presidente-da-rarissimas-9021600.html"
        << "http://feeds.jn.pt/~r/JN-ULTIMAS/~3/UBnb8Ra3Q1U/sonia-laig-e-a-nova-presidente-da-rarissimas-9021600.html"
        << 1514987220.0;
    // A date that cannot be read leaves the entry without one; all 15 entries are still expected.
    QTest::newRow("ISO-8859-1, no declaration, dates in Portuguese") << "uolNoticias.rss" << 15 << "UOL Noticias"
        << "https://noticias.uol.com.br/politica/eleicoes/2018/noticias/2018/09/24/"
           "ibope-bolsonaro-perde-de-haddad-ciro-e-alckmin-em-simulacoes-de-2-turno.htm"
        << "https://noticias.uol.com.br/politica/eleicoes/2018/noticias/2018/09/24/"
           "ibope-bolsonaro-perde-de-haddad-ciro-e-alckmin-em-simulacoes-de-2-turno.htm"
        << -1.0;
    // Key and link differ: the key is the Atom id, which is not a web address.
    QTest::newRow("Atom, one long line") << "feedburner.atom" << 25 << "Google Ads Developer Blog"
        << "http://feedproxy.google.com/~r/blogspot/lQlzL/~3/Zjf41PDVLAc/adwords-and-dfp-java-client-library.html"
        << "tag:blogger.com,1999:blog-7815614485808579332.post-8394866751819460570" << 1464964680.0;
    // The expected host is that of the base address which corpus() builds from the file name, so
    // this row fails if relative links are not resolved.
    QTest::newRow("Atom, relative links") << "gulp-atom.atom" << 10 << "Release notes from gulp"
        << "https://feeds.example.net/gulpjs/gulp/releases/tag/v3.9.0"
        << "tag:github.com,2008:Repository/11167738/v3.9.0" << 1433195381.0;
    QTest::newRow("Atom, published before updated") << "heise.atom" << 15 << "heise developer neueste Meldungen"
        << "http://www.heise.de/developer/meldung/Java-Anwendungsserver-Red-Hat-gibt-WildFly-10-frei-3088438.html"
           "?wt_mc=rss.developer.beitrag.atom"
        << "http://heise.de/-3088438" << 1454343720.0;
    // The key is a plain identifier that shares nothing with the link.
    QTest::newRow("podcast, 730 items, PST dates") << "giantbomb-podcast.rss" << 730 << "Giant Bombcast"
        << "https://www.giantbomb.com/shows/603-call-of-tuesday/2970-19653/free-podcast" << "1600-2823" << 1569969000.0;
    QTest::newRow("RSS 2.0") << "guardian.rss" << 55 << "The Guardian"
        << "https://www.theguardian.com/us-news/2018/jan/31/donald-trump-state-of-the-union-address-unity-discord"
        << "https://www.theguardian.com/us-news/2018/jan/31/donald-trump-state-of-the-union-address-unity-discord"
        << 1517383565.0;
    QTest::newRow("RSS 0.92, unreadable date") << "heraldsun.rss" << 2 << "RSS0.92 Example"
        << "http://www.oreilly.com/example/001.html" << "http://www.oreilly.com/example/001.html" << -1.0;
    // The address has no path, and none is added: a trailing slash would fail the comparison.
    QTest::newRow("content module") << "instant-article.rss" << 1 << "Instant Article Test" << "https://localhost:8000"
        << "https://localhost:8000" << 1462344825.0;
    QTest::newRow("podcast namespaces") << "narro.rss" << 1 << "foobar on Narro"
        << "https://www.narro.co/article/54e703933058540300000069"
        << "https://www.narro.co/article/54e703933058540300000069" << 1424425875.0;
    QTest::newRow("RSS 2.0 with Atom links") << "reddit-atom.rss" << 24 << "reddit: the front page of the internet"
        << "https://www.reddit.com/r/space/comments/42babr/the_difficulties_in_space/"
        << "https://www.reddit.com/r/space/comments/42babr/the_difficulties_in_space/" << 1453563637.0;
    QTest::newRow("RSS 2.0, one line") << "reddit.rss" << 24 << "reddit: the front page of the internet"
        << "https://www.reddit.com/r/funny/comments/3skxqc/the_water_is_too_deep_so_he_improvises/"
        << "https://www.reddit.com/r/funny/comments/3skxqc/the_water_is_too_deep_so_he_improvises/" << 1447362999.0;
}

void FeedParserTest::corpus()
{
    QFETCH(QString, file);
    QFETCH(int, entries);
    QFETCH(QString, title);
    QFETCH(QString, firstLink);
    QFETCH(QString, firstKey);
    QFETCH(double, firstDate);

    // The corpus sits beside the checkout, not in it.
    const QString folder = QStringLiteral(TROVELLA_SOURCE_DIR "/../shared/corpus/feeds/");
    // A missing folder skips the test, but a missing file in an existing folder fails at the open
    // below.
    if (!QFileInfo(folder).isDir())
        QSKIP(qPrintable(QStringLiteral("no feed corpus at %1").arg(folder)));
    QFile input(folder + file);
    QVERIFY2(input.open(QIODevice::ReadOnly), qPrintable(input.fileName()));
    const auto parser = parsed(input.readAll(), QUrl("https://feeds.example.net/" + file));
    QVERIFY(parser.isFeed());
    QCOMPARE(parser.entries().size(), entries);
    QCOMPARE(parser.title(), title);
    const RemoteItem &first = parser.entries().first();
    QCOMPARE(first.content.value, firstLink);
    QCOMPARE(first.key, firstKey);
    // QCOMPARE allows a relative difference of about 1e-12 between doubles, a few milliseconds at
    // these values, so a date wrong by one second still fails.
    QCOMPARE(first.date.value_or(-1), firstDate);
    // The row describes the first entry; this loop checks that the others also have absolute web
    // links.
    for (const auto &entry : parser.entries())
        QVERIFY2(entry.content.value.startsWith("http"), qPrintable(entry.content.value));
}

// Supplies a main() without a GUI application. The include below it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(FeedParserTest)
#include "tst_feed_parser.moc"
