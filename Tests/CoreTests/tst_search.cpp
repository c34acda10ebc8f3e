/*
 * Tests full-text search at two levels: FTSQuery::make() turning typed text into a match
 * expression, and a Database answering searches through hits(), items() and listing(). The
 * database tests each fill a temporary library with items whose words and times are chosen so that
 * only one order is right, then compare the ids that come back. rankedIDs() runs a search through
 * all three calls, so a ranking test also checks that they agree. The tests on many connections
 * open a second Database on the same path, write through the library's own one, and compare the
 * two.
 */
#include "CoreFixtures.h"
#include "FTSQuery.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

// Qt Test runs the private slots that take no parameters and feeds each from the slot of the same
// name plus _data, so both names must change together. fillWithLookalikes() takes parameters and
// is therefore not run as a test, though it stands among them.
class SearchTest : public QObject {
    Q_OBJECT

    QStringList ids(const QList<SearchHit> &hits)
    {
        QStringList result;
        for (const SearchHit &hit : hits)
            result << hit.item.id;
        return result;
    }
    QStringList ids(const QList<Item> &items)
    {
        QStringList result;
        for (const Item &item : items)
            result << item.id;
        return result;
    }
    // The ids of the hits, once items() and listing(), which rank by a
    // statement of their own, have given the same order.
    QStringList rankedIDs(Database &db, ItemFilter filter, const QString &search, int limit)
    {
        const QStringList hits = ids(db.hits(filter, search, limit));
        // QCOMPARE cannot be used in a function that returns a value, as it leaves with a bare
        // return. A mismatch gives a list holding this message instead of ids, so the caller's own
        // comparison fails and prints it.
        if (ids(db.items(filter, search, limit)) != hits || ids(db.listing(filter, search, limit)) != hits)
            return {QStringLiteral("items() or listing() ranked differently")};
        return hits;
    }

private slots:
    // The rows spell out the rules: words end at white space or a NUL, quotes are removed, and a
    // word without a letter or digit is dropped. What is left is quoted, so that nothing in it
    // acts as an operator, and given a * to match as a prefix.
    void make_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expression"); // empty: no expression
        QTest::newRow("two words") << "foo bar" << "\"foo\"* \"bar\"*";
        QTest::newRow("blanks only") << "  \t \n" << "";
        QTest::newRow("quotes only") << "\"\"\" \"" << "";
        QTest::newRow("punctuation only") << "!!! -- ..." << "";
        // A quote does not split a word: the two halves close up into one term.
        QTest::newRow("quote inside word") << "say\"hi" << "\"sayhi\"*";
        // The NUL is added as a QChar because a string converted from a plain literal would end at
        // it.
        QTest::newRow("nul separates") << QStringLiteral("foo") + QChar(0) + QStringLiteral("bar") << "\"foo\"* \"bar\"*";
        QTest::newRow("line breaks and tabs") << "a\tb\nc\r\nd" << "\"a\"* \"b\"* \"c\"* \"d\"*";
        QTest::newRow("no-break space separates") << QStringLiteral("a\u00A0b") << "\"a\"* \"b\"*";
        QTest::newRow("operators stay words") << "NOT OR near" << "\"NOT\"* \"OR\"* \"near\"*";
        QTest::newRow("punctuation kept inside word") << "c++ -x" << "\"c++\"* \"-x\"*";
        QTest::newRow("letters beyond ascii") << QStringLiteral("日本語 Ünïcode") << QStringLiteral("\"日本語\"* \"Ünïcode\"*");
        QTest::newRow("digit only word") << "42" << "\"42\"*";
        QTest::newRow("emoji is no word") << QStringLiteral("\U0001F44D ok") << "\"ok\"*";
        QTest::newRow("repeated word used once") << "kernel kernel\tkernel" << "\"kernel\"*";
        QTest::newRow("repeats keep the first order") << "b a b c a" << "\"b\"* \"a\"* \"c\"*";
        // Repeats are looked for after the quotes are gone: all three words here have become ab by
        // then.
        QTest::newRow("same after quotes removed") << "\"ab\" a\"b ab" << "\"ab\"*";
        // Repeats are told by exact spelling, so both terms stay, although the index itself
        // ignores case.
        QTest::newRow("case variants are distinct") << "Kernel kernel" << "\"Kernel\"* \"kernel\"*";
        // Words w0 to w69 are all distinct, and only those below FTSQuery::maxTerms are expected
        // back. The 70 must stay above that limit, or the row no longer tests the cut.
        QStringList many, used;
        for (int i = 0; i < 70; ++i) {
            many << QStringLiteral("w%1").arg(i);
            if (i < FTSQuery::maxTerms)
                used << QStringLiteral("\"w%1\"*").arg(i);
        }
        QTest::newRow("first 64 distinct words") << many.join(u' ') << used.join(u' ');
        // Repeats do not use up the limit on terms; 5000 copies still give a single term.
        QTest::newRow("5000 repeats of one word") << QStringLiteral("kernel ").repeated(5000) << "\"kernel\"*";
    }
    void make()
    {
        QFETCH(QString, text);
        QFETCH(QString, expression);
        const std::optional<QString> made = FTSQuery::make(text);
        // Text without a usable word must give no expression at all, which is not the same as an
        // empty one.
        if (expression.isEmpty())
            QCOMPARE(made, std::nullopt);
        else
            QCOMPARE(made, std::optional<QString>(expression));
    }

    void repeatedWordsFindWhatOneFinds()
    {
        TempLibrary library;
        // The older item carries the word in two places, so it leads by score; newest first would
        // give the opposite order.
        const Item first = makeItem(ItemKind::text, QStringLiteral("kernel panic"), 1000, QStringLiteral("kernel"));
        const Item second = makeItem(ItemKind::text, QStringLiteral("the kernel"), 2000);
        QVERIFY(library.db->insert(first));
        QVERIFY(library.db->insert(second));
        QVERIFY(library.db->insert(makeItem(ItemKind::text, QStringLiteral("unrelated"))));
        const QStringList once = ids(library.db->hits(ItemFilter::all, QStringLiteral("kernel"), 10));
        QCOMPARE(once, (QStringList{first.id, second.id}));
        // The order has to match as well as the set, so repeating a word may not shift the
        // ranking.
        QCOMPARE(ids(library.db->hits(ItemFilter::all, QStringLiteral("kernel ").repeated(5000), 10)), once);
    }

    void wordsMatchCaseAccentsAndPrefixes_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("found");
        QTest::newRow("exact") << QStringLiteral("Crème Brûlée") << true;
        QTest::newRow("case and accents folded") << "CREME brulee" << true;
        // Folding works in both directions: an accent in the search is dropped too, so this finds
        // "recipe".
        QTest::newRow("accent typed where none stored") << QStringLiteral("récipé") << true;
        QTest::newRow("prefixes") << "cr bru" << true;
        // Each word has to be found somewhere in the item, but not all in the same column.
        QTest::newRow("words in different columns") << "creme torch" << true;
        QTest::newRow("every word must match") << "creme zebra" << false;
        QTest::newRow("word in recognised text") << "invoice" << true;
        QTest::newRow("word in description") << "dessert" << true;
        // NOT is looked for as an ordinary word, and since no column has a word beginning with it,
        // the item is not found.
        QTest::newRow("operators inert") << "creme NOT" << false;
        QTest::newRow("unbalanced quote") << QStringLiteral("\"creme") << true;
        QTest::newRow("punctuation only") << "?!" << false;
    }
    void wordsMatchCaseAccentsAndPrefixes()
    {
        QFETCH(QString, search);
        QFETCH(bool, found);
        TempLibrary library;
        Item item = makeItem(ItemKind::text, QStringLiteral("the recipe needs a torch"), 1000, QStringLiteral("Crème Brûlée"));
        item.ocrText = QStringLiteral("INVOICE 42");
        item.aiDescription = QStringLiteral("a dessert");
        QVERIFY(library.db->insert(item));
        // A second item that no row should find, so a search that returned everything would fail.
        QVERIFY(library.db->insert(makeItem(ItemKind::text, QStringLiteral("unrelated"))));
        QCOMPARE(ids(library.db->hits(ItemFilter::all, search, 10)), found ? QStringList{item.id} : QStringList{});
    }

    // Each row names two columns; the same word in the first must outrank it in the second.
    // Together they put note and title above the body, and description above recognised text.
    void columnWeightsRankMatches_data()
    {
        QTest::addColumn<QString>("better"); // column holding the word in the better-ranked item
        QTest::addColumn<QString>("worse");
        QTest::newRow("note over body") << "note" << "text";
        QTest::newRow("title over description") << "title" << "description";
        QTest::newRow("title over body") << "title" << "text";
        QTest::newRow("description over recognised text") << "description" << "ocr";
    }
    void columnWeightsRankMatches()
    {
        QFETCH(QString, better);
        QFETCH(QString, worse);
        auto withWordIn = [](const QString &column, double createdAt) {
            // The text given here differs between the two items, as in note100 and text200, and is
            // then overwritten by the filler.
            Item item = makeItem(ItemKind::text, column + QString::number(createdAt), createdAt);
            // Every column holds one token, so only the weights differ.
            item.title = item.text = item.note = item.ocrText = item.aiDescription = QStringLiteral("filler");
            // A name not listed here stands for the text column, which is how the "text" rows
            // reach it.
            QString *field = column == QLatin1String("note")    ? &item.note
                             : column == QLatin1String("title") ? &item.title
                             : column == QLatin1String("ocr")   ? &item.ocrText
                             : column == QLatin1String("description") ? &item.aiDescription
                                                                       : &item.text;
            *field = QStringLiteral("walrus");
            return item;
        };
        TempLibrary library;
        // The better match is the older one, so recency cannot explain the order.
        const Item good = withWordIn(better, 100);
        const Item weak = withWordIn(worse, 200);
        QVERIFY(library.db->insert(weak));
        QVERIFY(library.db->insert(good));
        QCOMPARE(rankedIDs(*library.db, ItemFilter::all, QStringLiteral("walrus"), 10), (QStringList{good.id, weak.id}));
    }

    void equalScoresGoNewestFirst()
    {
        TempLibrary library;
        const Item older = makeItem(ItemKind::text, QStringLiteral("same words"), 100);
        Item newer = makeItem(ItemKind::text, QStringLiteral("same words"), 200);
        // The two texts are equal, which makes the scores equal; the hash is set by hand so the
        // items still differ in it.
        newer.hash = Hashing::sha256(QStringLiteral("other"));
        QVERIFY(library.db->insert(older));
        QVERIFY(library.db->insert(newer));
        QCOMPARE(rankedIDs(*library.db, ItemFilter::all, QStringLiteral("same"), 10), (QStringList{newer.id, older.id}));
        // The tie has to be settled before the limit cuts, or the older item could be the one that
        // is kept.
        QCOMPARE(rankedIDs(*library.db, ItemFilter::all, QStringLiteral("same"), 1), QStringList{newer.id});
    }

    // A library where many matches score alike: few words, and half the
    // items made in the same second.
    static void fillWithLookalikes(Database &db, int count)
    {
        // alpha and alpine share a prefix, so one search word can match both, and foo-bar is one
        // word to FTSQuery but two tokens to the index.
        const QStringList words{QStringLiteral("alpha"), QStringLiteral("alpine"), QStringLiteral("beta"),
                                QStringLiteral("gamma"), QStringLiteral("foo-bar"), QStringLiteral("delta")};
        // A fixed seed gives repeatable numbers without a random source. The unsigned arithmetic
        // wraps by design, and the shift drops the low bits, which repeat after few steps in a
        // generator of this kind.
        quint32 seed = 7;
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
        // Picks n words, repeats allowed; n of 0 gives an empty string, which leaves some images
        // without recognised text.
        auto words_ = [&](int n) {
            QStringList picked;
            for (int i = 0; i < n; ++i)
                picked << words[int(next() % quint32(words.size()))];
            return picked.join(u' ');
        };
        const ItemKind kinds[] = {ItemKind::text, ItemKind::link, ItemKind::image};
        for (int i = 0; i < count; ++i) {
            // Odd items all get time 5000 and even ones 1000 + i, so item 1 is at 5000 and item 2
            // at 1002. With the counts used here the even ones stay below 5000, which leaves the
            // tied half the newest.
            Item item = makeItem(kinds[next() % 3], words_(1 + int(next() % 6)), i % 2 ? 5000 : 1000 + i,
                                 next() % 4 ? QString() : words_(2));
            // So few words make equal texts likely, so each hash comes from the item's number
            // instead.
            item.hash = Hashing::sha256(QStringLiteral("lookalike %1").arg(i));
            if (item.kind == ItemKind::image)
                item.ocrText = words_(int(next() % 5));
            if (next() % 5 == 0)
                item.note = words_(1);
            item.favorite = next() % 3 == 0;
            item.method = next() % 2 ? CaptureMethod::snip : CaptureMethod::clipboard;
            // On failure this marks the running test as failed and returns from here only; the
            // calling test carries on.
            QVERIFY(db.insert(item));
        }
    }

    // A limit of 1000 is above the 600 items, so those rows compare every match. The small limits
    // check that the best matches of the whole library are kept, not those of a single part.
    void rankingOnManyConnectionsKeepsTheOrder_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("limit");
        QTest::newRow("one word, all") << int(ItemFilter::all) << "alpha" << 1000;
        QTest::newRow("prefix of two words") << int(ItemFilter::all) << "alp" << 1000;
        QTest::newRow("two words") << int(ItemFilter::all) << "alp beta" << 1000;
        // The quoted foo-bar has to match as foo followed by bar, so this row mixes a phrase with
        // a plain prefix.
        QTest::newRow("a phrase of two tokens") << int(ItemFilter::all) << "foo-bar gam" << 1000;
        QTest::newRow("cut among equal scores") << int(ItemFilter::all) << "delta" << 17;
        QTest::newRow("limit 1") << int(ItemFilter::all) << "gamma" << 1;
        QTest::newRow("snips") << int(ItemFilter::snips) << "alpha beta" << 1000;
        QTest::newRow("images") << int(ItemFilter::images) << "be" << 40;
        QTest::newRow("links") << int(ItemFilter::links) << "delta" << 1000;
        QTest::newRow("text") << int(ItemFilter::text) << "gamma alpine" << 1000;
        QTest::newRow("favorites") << int(ItemFilter::favorites) << "alpha" << 5;
        QTest::newRow("a word of one letter") << int(ItemFilter::all) << "b alpha" << 1000;
        // With no match, or a limit of 0, there are no rows to merge, and the result must still be
        // an empty list.
        QTest::newRow("nothing matches") << int(ItemFilter::all) << "omega" << 1000;
        QTest::newRow("limit 0") << int(ItemFilter::all) << "alpha" << 0;
    }
    void rankingOnManyConnectionsKeepsTheOrder()
    {
        QFETCH(int, filter);
        QFETCH(QString, search);
        QFETCH(int, limit);
        TempLibrary library;
        fillWithLookalikes(*library.db, 600);
        // The reference comes from the library's own connection, on which rankInParallel() is not
        // called here.
        const QStringList expected = rankedIDs(*library.db, ItemFilter(filter), search, limit);
        const QList<Item> whole = library.db->items(ItemFilter(filter), search, limit);
        const QList<Item> listed = library.db->listing(ItemFilter(filter), search, limit);
        // Ranked in parts, or all on one of the connections.
        for (auto [connections, fewMatches] : {std::pair(2, 0), std::pair(3, 0), std::pair(7, 0), std::pair(3, 100000)}) {
            Database reader(library.path, true);
            // With fewMatches at 0 even a handful of matches is ranked in parts. 100000 is far
            // more than the 600 items can give, so the last round ranks on one connection.
            reader.rankInParallel(connections, fewMatches);
            const QList<Item> found = reader.items(ItemFilter(filter), search, limit);
            // Ids are compared first, so a wrong order shows up as such before whole items are
            // compared field by field.
            QCOMPARE(ids(found), expected);
            QCOMPARE(found, whole);
            QCOMPARE(reader.listing(ItemFilter(filter), search, limit), listed);
        }
    }

    void rankingOnManyConnectionsSeesEachWrite()
    {
        TempLibrary library;
        fillWithLookalikes(*library.db, 50);
        Database reader(library.path, true);
        reader.rankInParallel(4, 0);
        // This search comes before the writes, so that the reader's connections have already been
        // used once when the library changes.
        const QList<Item> before = reader.items(ItemFilter::all, QStringLiteral("gamma"), 1000);
        // The steps below take the first of these items, so an empty result has to stop the test
        // here.
        QVERIFY(!before.isEmpty());

        // The connections' reads have ended: the next search sees a delete
        // and an insert, one in the first part of the keys, one past the last.
        library.db->deleteItem(before.first().id);
        // Repeating the word and having the latest time should put this item first, which is
        // checked below.
        Item added = makeItem(ItemKind::text, QStringLiteral("gamma gamma gamma"), 9000, QStringLiteral("gamma"));
        QVERIFY(library.db->insert(added));
        // An interrupt while nothing runs does not stop the next search.
        reader.interrupt();
        const QStringList after = ids(reader.items(ItemFilter::all, QStringLiteral("gamma"), 1000));
        QCOMPARE(after, rankedIDs(*library.db, ItemFilter::all, QStringLiteral("gamma"), 1000));
        QVERIFY(!after.contains(before.first().id));
        QCOMPARE(after.first(), added.id);

        // Here the rows go by plain SQL instead of deleteItem(), and the reader's next search must
        // notice that as well.
        library.db->run(QStringLiteral("DELETE FROM items"));
        QVERIFY(reader.items(ItemFilter::all, QStringLiteral("gamma"), 1000).isEmpty());
    }

    // An interrupt at any moment of a search ends it, with its rows or an
    // error ("interrupted", or the index's own when it came while the index
    // was being opened); the connections are left ready and the next search
    // sees the library as it is now.
    void rankingOnManyConnectionsSurvivesInterrupts()
    {
        TempLibrary library;
        // More items than in the other tests make the search last longer, so that more of the
        // interrupts fall inside it.
        fillWithLookalikes(*library.db, 3000);
        Database reader(library.path, true);
        reader.rankInParallel(4, 0);
        const QString search = QStringLiteral("alp beta");
        for (int round = 0; round < 30; ++round) {
            std::atomic<bool> started{false};
            std::thread searching([&] {
                started = true;
                // An exception that left the thread's function would end the whole program, so the
                // error an interrupt may cause is caught here. Either outcome is accepted.
                try {
                    // The limit is above the 3030 items the library can reach, so no match is cut
                    // off.
                    reader.listing(ItemFilter::all, search, 5001);
                } catch (const DBError &) {
                }
            });
            // Starting a thread takes a varying time; waiting for the flag makes the delay below
            // count from about the start of the search.
            while (!started)
                std::this_thread::yield();
            // The delay grows from 0 to 4350 microseconds over the 30 rounds, so the interrupts
            // land at different stages of the search.
            std::this_thread::sleep_for(std::chrono::microseconds(round * 150));
            reader.interrupt();
            // The search must have ended before the reader is used again and before the flag the
            // thread refers to goes away.
            searching.join();
            // Each round adds a match newer than all the lookalikes, so a reader still showing an
            // earlier state would lack it.
            Item added = makeItem(ItemKind::text, QStringLiteral("alpine beta %1").arg(round), 6000 + round);
            QVERIFY(library.db->insert(added));
            QCOMPARE(ids(reader.items(ItemFilter::all, search, 5001)),
                     rankedIDs(*library.db, ItemFilter::all, search, 5001));
        }
    }

    void excerptMarksMatches()
    {
        TempLibrary library;
        QStringList words;
        for (int i = 0; i < 60; ++i)
            words << QStringLiteral("w%1").arg(i);
        // The match sits in the middle of 60 words, so the excerpt has to leave out text on both
        // sides and show an ellipsis at each end.
        words[30] = QStringLiteral("Needle");
        QVERIFY(library.db->insert(makeItem(ItemKind::text, words.join(QLatin1Char(' ')))));
        // Only the beginning of the word is searched for, yet the marks must enclose the whole
        // stored word.
        const QList<SearchHit> hits = library.db->hits(ItemFilter::all, QStringLiteral("need"), 10);
        QCOMPARE(hits.size(), 1);
        const QString excerpt = hits.first().excerpt;
        QVERIFY2(excerpt.contains(QStringLiteral("[Needle]")), qPrintable(excerpt));
        QVERIFY2(excerpt.startsWith(QChar(0x2026)) && excerpt.endsWith(QChar(0x2026)), qPrintable(excerpt));
        QVERIFY(excerpt.split(QLatin1Char(' ')).size() <= 24);
    }

    void blankSearchListsNewestFirst()
    {
        TempLibrary library;
        Database &db = *library.db;
        // This item is an image by kind and a snip by method, so both of those filters have to
        // list it.
        Item snip = makeItem(ItemKind::image, QStringLiteral("snip"), 300);
        snip.method = CaptureMethod::snip;
        const Item image = makeItem(ItemKind::image, QStringLiteral("image"), 200);
        const Item link = makeItem(ItemKind::link, QStringLiteral("https://example.com"), 100);
        // Both have time 50; in a blank search the one inserted later comes first.
        Item tieFirst = makeItem(ItemKind::text, QStringLiteral("tie one"), 50);
        Item tieSecond = makeItem(ItemKind::text, QStringLiteral("tie two"), 50);
        tieSecond.favorite = true;
        for (const Item &item : {snip, image, link, tieFirst, tieSecond})
            QVERIFY(db.insert(item));

        const QList<SearchHit> all = db.hits(ItemFilter::all, QStringLiteral("  \n"), 10);
        QCOMPARE(ids(all), (QStringList{snip.id, image.id, link.id, tieSecond.id, tieFirst.id}));
        for (const SearchHit &hit : all)
            QVERIFY(hit.excerpt.isEmpty());
        QCOMPARE(ids(db.hits(ItemFilter::snips, QString(), 10)), QStringList{snip.id});
        QCOMPARE(ids(db.hits(ItemFilter::images, QString(), 10)), (QStringList{snip.id, image.id}));
        QCOMPARE(ids(db.hits(ItemFilter::links, QString(), 10)), QStringList{link.id});
        QCOMPARE(ids(db.hits(ItemFilter::text, QString(), 10)), (QStringList{tieSecond.id, tieFirst.id}));
        QCOMPARE(ids(db.hits(ItemFilter::favorites, QString(), 10)), QStringList{tieSecond.id});
        QCOMPARE(ids(db.hits(ItemFilter::all, QString(), 1)), QStringList{snip.id});
        // Whole items are compared here, so fields lost on the way would show, not just a wrong
        // order.
        QCOMPARE(db.items(ItemFilter::all, QString(), 2), (QList<Item>{snip, image}));

        // Text that holds no searchable word finds nothing rather than everything.
        QVERIFY(db.hits(ItemFilter::all, QStringLiteral("\"\""), 10).isEmpty());
        // A filter also narrows a search.
        QCOMPARE(rankedIDs(db, ItemFilter::favorites, QStringLiteral("tie"), 10), QStringList{tieSecond.id});
        QCOMPARE(rankedIDs(db, ItemFilter::links, QStringLiteral("example"), 10), QStringList{link.id});
        // Two items match, so it is the limit that brings this down to one.
        QCOMPARE(db.hits(ItemFilter::all, QStringLiteral("tie"), 1).size(), 1);
    }

    // A listing carries what lists draw: everything but the recognised text
    // and the description, a text item's text cut short; search and order
    // are the full query's.
    void listingLeavesOutWhatListsDoNotDraw_data()
    {
        // Both rows expect the same four items, which is why each of them has grape somewhere.
        QTest::addColumn<QString>("search");
        QTest::newRow("blank") << QString();
        QTest::newRow("search") << QStringLiteral("grape");
    }
    void listingLeavesOutWhatListsDoNotDraw()
    {
        QFETCH(QString, search);
        TempLibrary library;
        Database &db = *library.db;
        // This text is 3006 characters long, and it has to stay longer than
        // Database::listedTextLength for the cut to be seen.
        Item longText = makeItem(ItemKind::text, QStringLiteral("grape ") + QString(3000, QLatin1Char('x')), 300);
        longText.note = QStringLiteral("grape note");
        // Characters outside the first plane take two UTF-16 units: cut by characters.
        Item wide = makeItem(ItemKind::text, QStringLiteral("grape ") + QString::fromUtf8("\U0001F347").repeated(3000), 250);
        Item image = makeItem(ItemKind::image, QStringLiteral("picture"), 200, QStringLiteral("grape picture"));
        // The word also stands in the two fields a listing leaves out; they are still searched.
        image.ocrText = QStringLiteral("grape text in the image");
        image.aiDescription = QStringLiteral("a grape");
        image.ocrDone = true;
        // As long as the texts, but a link: the expected item below keeps its text whole.
        const Item link = makeItem(ItemKind::link, QStringLiteral("https://grape.example/") + QString(3000, QLatin1Char('p')), 100);
        for (const Item &item : {longText, wide, image, link})
            QVERIFY(db.insert(item));

        const QList<Item> full = db.items(ItemFilter::all, search, 10);
        const QList<Item> listed = db.listing(ItemFilter::all, search, 10);
        QCOMPARE(ids(listed), ids(full));
        // Without this, two lists that were equally short or empty would pass the loop unnoticed.
        QCOMPARE(listed.size(), 4);
        for (qsizetype i = 0; i < listed.size(); ++i) {
            // What a listing should give is worked out from the full item, so a field that is not
            // changed here must come back the same from both calls.
            Item expected = full.at(i);
            QVERIFY(expected.complete);
            expected.complete = false;
            expected.ocrText.clear();
            expected.aiDescription.clear();
            if (expected.kind == ItemKind::text) {
                // One entry for each character, so the cut cannot split a surrogate pair.
                // fromUcs4() reads exactly the length it is given, so a text item in this test may
                // not be shorter than listedTextLength.
                const QList<uint> characters = expected.text.toUcs4();
                expected.text = QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()),
                                                  Database::listedTextLength);
            }
            QCOMPARE(listed.at(i), expected);
        }
        // The whole item is one read away.
        QCOMPARE(db.item(longText.id)->text, longText.text);
        QCOMPARE(db.item(image.id)->ocrText, image.ocrText);
    }
};

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(SearchTest)
#include "tst_search.moc"
