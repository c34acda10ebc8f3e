/*
 * Checks the model behind quick search and the view on top of it against a store filled with
 * fixture items. Assigning a query starts a search that finishes later, so the tests set a query,
 * wait for the results and only then read the rows, the index and the current item. The view tests
 * go the whole way round: typing changes the model's query, new results change the list and the
 * preview, and a click sets the index and calls the copy callback. The detail, footer and empty
 * texts come from static functions and are checked from tables, without a model.
 */
#include "ViewFixture.h"

#include "QuickSearchModel.h"
#include "QuickSearchView.h"

#include <QLineEdit>
#include <QListView>

// Where a test uses a store, the fixture is declared before the model, so the database outlives
// the model that refers to it.
class QuickSearchTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useTemporaryHome(); }

    void emptyQueryListsNewestFirst()
    {
        StoreFixture f;
        // There must be at least resultLimit items for the size check to hold; raising the limit
        // above 45 means inserting more here.
        const QList<Item> inserted = f.insertTexts(45);
        QuickSearchModel model(*f.db);
        model.setQuery(QString());
        QVERIFY(waitForResults(model));
        QCOMPARE(model.results().size(), QuickSearchModel::resultLimit);
        QCOMPARE(model.results().first().id, inserted.last().id);
        QCOMPARE(model.index(), 0);
        QCOMPARE(model.current()->id, inserted.last().id);
    }

    void everyAssignmentSearchesAgain()
    {
        StoreFixture f;
        f.insertTexts(3);
        QuickSearchModel model(*f.db);
        model.setQuery(QStringLiteral("entry"));
        QVERIFY(waitForResults(model));
        model.move(2);
        QCOMPARE(model.index(), 2);

        // An item added meanwhile shows up when the same text is assigned again.
        f.db->insert(fixtureItem(ItemKind::text, QStringLiteral("entry late"), 9'000'000));
        // Created after the first search, so it counts only the repeated one.
        QSignalSpy results(&model, &QuickSearchModel::resultsChanged);
        model.setQuery(QStringLiteral("entry"));
        QVERIFY(waitForResults(model));
        QCOMPARE(results.size(), 1);
        QCOMPARE(model.results().size(), 4);
        QCOMPARE(model.index(), 0);

        // Typing after moving down starts again at the first row, already
        // when the new results are announced.
        model.move(3);
        // -1 is no valid row, so it would show that the signal never came.
        int indexSeen = -1;
        // Reads the index while the signal is being delivered. A reset done only afterwards would
        // let listeners pair the new results with the old row 3.
        connect(&model, &QuickSearchModel::resultsChanged, &model, [&] { indexSeen = model.index(); });
        model.setQuery(QStringLiteral("entr"));
        QVERIFY(waitForResults(model));
        QCOMPARE(model.index(), 0);
        QCOMPARE(indexSeen, 0);
    }

    void onlyTheNewestSearchIsPublished()
    {
        StoreFixture f;
        f.insertTexts(3);
        QuickSearchModel model(*f.db);
        QSignalSpy results(&model, &QuickSearchModel::resultsChanged);
        // The three assignments follow each other without a return to the event loop, so the first
        // two are replaced before their results can be published.
        model.setQuery(QStringLiteral("e"));
        model.setQuery(QStringLiteral("en"));
        model.setQuery(QStringLiteral("entry 2"));
        QVERIFY(model.isSearching());
        QVERIFY(waitForResults(model));
        // Leaves time for a late result of a replaced search, which the spy would count as a
        // second signal.
        QTest::qWait(50);
        QCOMPARE(results.size(), 1);
        QCOMPARE(model.results().size(), 1);
        QCOMPARE(model.results().first().text, QStringLiteral("entry 2"));
    }

    void failingSearchGivesNoResults()
    {
        StoreFixture f;
        f.insertTexts(2);
        QuickSearchModel model(*f.db);
        model.setQuery(QString());
        QVERIFY(waitForResults(model));
        QCOMPARE(model.results().size(), 2);
        // The empty query above has filled two rows. Without this table the text search fails, and
        // the empty list afterwards shows that old rows are not kept.
        f.db->exec(QStringLiteral("DROP TABLE items_fts"));
        model.setQuery(QStringLiteral("entry"));
        // A failed search must still finish, or this wait would not succeed.
        QVERIFY(waitForResults(model));
        QVERIFY(model.results().isEmpty());
        QVERIFY(!model.current());
        model.move(1);
        QCOMPARE(model.index(), 0);
    }

    void moveClamps_data()
    {
        // Each row gives the number of results, the starting index, the step and the index
        // expected. With 3 results, 0 + 5 stops at 2 and 2 - 7 stops at 0.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("expected");
        QTest::newRow("past the end stops at the last row") << 3 << 0 << 5 << 2;
        QTest::newRow("up on the first row stays") << 3 << 0 << -1 << 0;
        QTest::newRow("down on the last row stays") << 3 << 2 << 1 << 2;
        QTest::newRow("far up stops at the first row") << 3 << 2 << -7 << 0;
        QTest::newRow("one step") << 3 << 1 << 1 << 2;
        // With no rows the last index would be -1, so clamping alone is not enough; the index has
        // to stay 0.
        QTest::newRow("no results leave the index") << 0 << 0 << 1 << 0;
    }

    void moveClamps()
    {
        QFETCH(int, count);
        QFETCH(int, start);
        QFETCH(int, delta);
        QFETCH(int, expected);
        StoreFixture f;
        f.insertTexts(count);
        QuickSearchModel model(*f.db);
        model.setQuery(QString());
        QVERIFY(waitForResults(model));
        // A finished search leaves the index at 0, so the start is set after the wait.
        model.setIndex(start);
        model.move(delta);
        QCOMPARE(model.index(), expected);
    }

    void currentIsNothingOutsideTheResults()
    {
        StoreFixture f;
        f.insertTexts(2);
        QuickSearchModel model(*f.db);
        model.setQuery(QString());
        QVERIFY(waitForResults(model));
        // Unlike move(), setIndex() does not clamp: with two results, 5 and -1 leave no current
        // item. Callers of current() must therefore check for null.
        model.setIndex(5);
        QVERIFY(!model.current());
        model.setIndex(-1);
        QVERIFY(!model.current());
    }

    void detailLine_data()
    {
        QTest::addColumn<Item>("item");
        QTest::addColumn<QString>("expected");

        // A note wins over the item's text, and its line feed becomes a space to keep the detail
        // on one line.
        Item note = fixtureItem(ItemKind::text, QStringLiteral("t"), 1);
        note.note = QStringLiteral("a\nb");
        QTest::newRow("note with a line feed") << note << QStringLiteral("a b");

        Item longText = fixtureItem(ItemKind::text, QStringLiteral("t"), 1);
        longText.text = QString(250, QLatin1Char('x'));
        QTest::newRow("text cut at 100 characters") << longText << QString(100, QLatin1Char('x'));

        // 99 letters plus "e" with its combining accent make 100 characters but 101 UTF-16 units.
        // A cut at 100 units would lose the accent; the emoji is character 101 and is dropped
        // whole.
        Item accented = fixtureItem(ItemKind::text, QStringLiteral("t"), 1);
        accented.text = QString(99, QLatin1Char('x')) + QStringLiteral("e\u0301\U0001F600tail");
        QTest::newRow("text cut between whole characters")
            << accented << QString(99, QLatin1Char('x')) + QStringLiteral("e\u0301");

        // The first two lines are empty, the second ending in a carriage return and line feed, so
        // the third is used. The source is set as well, to show that recognised text comes before
        // it.
        Item ocr = fixtureItem(ItemKind::image, QStringLiteral("i"), 1);
        ocr.ocrText = QStringLiteral("\n\r\nthird line\nfourth");
        ocr.sourceApp = QStringLiteral("Firefox");
        QTest::newRow("image: first non-empty recognised line") << ocr << QStringLiteral("third line");

        Item separators = fixtureItem(ItemKind::image, QStringLiteral("i"), 1);
        separators.ocrText = QStringLiteral("\u2028first\u2029second");
        QTest::newRow("image: Unicode line separators") << separators << QStringLiteral("first");

        // Recognised text made only of line feeds counts as none, so the source is next. One that
        // was assigned but is empty gives an empty line; only an item without a source, as in the
        // next row, falls back to "Image".
        Item source = fixtureItem(ItemKind::image, QStringLiteral("i"), 1);
        source.ocrText = QStringLiteral("\n\n");
        source.sourceApp = QString();
        QTest::newRow("image: empty source name still wins") << source << QString();

        Item bare = fixtureItem(ItemKind::image, QStringLiteral("i"), 1);
        QTest::newRow("image without text or source") << bare << QStringLiteral("Image");

        Item link = fixtureItem(ItemKind::link, QStringLiteral("l"), 1);
        QTest::newRow("link: its URL") << link << QStringLiteral("https://example.org/l");
    }

    void detailLine()
    {
        QFETCH(Item, item);
        QFETCH(QString, expected);
        QCOMPARE(QuickSearchView::detailLine(item), expected);
    }

    void footerAndEmptyTexts_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("results");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("empty");
        // An empty query gives "Recent" with results and no count text without them.
        QTest::newRow("recent") << QString() << 3 << QStringLiteral("Recent") << QStringLiteral("Nothing saved yet");
        QTest::newRow("empty library") << QString() << 0 << QString() << QStringLiteral("Nothing saved yet");
        // The trailing space of the query has to appear unchanged inside the quotation marks.
        QTest::newRow("no match") << QStringLiteral("zebra ") << 0 << QStringLiteral("0 results")
                                  << QStringLiteral("No matches for \u201Czebra \u201D");
        // The blank last column means there is no empty message to check, since there is a result.
        QTest::newRow("one match") << QStringLiteral("a") << 1 << QStringLiteral("1 result") << QString();
    }

    void footerAndEmptyTexts()
    {
        QFETCH(QString, query);
        QFETCH(int, results);
        QFETCH(QString, count);
        QFETCH(QString, empty);
        QCOMPARE(QuickSearchView::countText(query, results), count);
        if (!empty.isEmpty())
            QCOMPARE(QuickSearchView::emptyMessage(query), empty);
    }

    void viewFollowsTheModel()
    {
        StoreFixture f;
        f.insertTexts(3);
        QuickSearchModel model(*f.db);
        model.setQuery(QString());
        QVERIFY(waitForResults(model));
        int copies = 0;
        QuickSearchView view(model, [&](const Item &) { ++copies; }, {});
        view.resize(730, 450);
        view.show();
        // The search finished before the view was built, so the view must read the existing
        // results and not just wait for the signal.
        QCOMPARE(view.resultsList()->model()->rowCount(), 3);

        // Typing is searching.
        QTest::keyClicks(view.searchField(), QStringLiteral("entry 1"));
        QCOMPARE(model.query(), QStringLiteral("entry 1"));
        QVERIFY(waitForResults(model));
        QCOMPARE(view.resultsList()->model()->rowCount(), 1);

        // A click on a row copies it.
        model.setQuery(QString());
        QVERIFY(waitForResults(model));
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the list itself. The view must be shown and sized for the rectangle to be of use.
        const QRect second = view.resultsList()->visualRect(view.resultsList()->model()->index(1, 0));
        QTest::mouseClick(view.resultsList()->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(model.index(), 1);
        QCOMPARE(copies, 1);
    }

    // Opened again after the selected item was edited elsewhere, the panel
    // first holds the last results; the new ones bring the item changed.
    void previewFollowsTheItemAcrossResults()
    {
        StoreFixture f;
        const QList<Item> items = f.insertTexts(2);
        QuickSearchModel model(*f.db);
        model.setQuery(QString());
        QVERIFY(waitForResults(model));
        QuickSearchView view(model, {}, {});
        view.resize(730, 450);
        view.show();
        // Looks the preview up on each call, so it still works if the view replaces the widget. No
        // preview gives an empty title.
        const auto shownTitle = [&view] {
            auto *preview = view.findChild<QuickPreview *>();
            return preview ? preview->item().title : QString();
        };
        QCOMPARE(shownTitle(), items.last().title);

        // Written straight to the database; the test then assigns the query again to fetch the
        // change.
        f.db->setTitle(items.last().id, QStringLiteral("Renamed"));
        f.db->setFavorite(items.last().id, true);
        model.setQuery(QString());
        QVERIFY(waitForResults(model));
        // The current id is the same as before, so a view that refreshed its preview only on a new
        // id would still show the old title.
        QCOMPARE(model.current()->id, items.last().id);
        QCOMPARE(shownTitle(), QStringLiteral("Renamed"));
        QVERIFY(view.findChild<QuickPreview *>()->item().favorite);
    }
};

QTEST_MAIN(QuickSearchTests)
#include "tst_quicksearch.moc"
