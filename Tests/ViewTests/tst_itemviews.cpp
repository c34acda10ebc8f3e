/*
 * Checks the grid and the table of items: layout, painting, keys, clicks, menus, accessibility,
 * background loading of thumbnails, and the list model beneath them. Tests fill a fixture's
 * database, let the store list it, and put a view on that store. Input goes to the view as events,
 * and the outcome is read from the store's selection, the fakes or the painted pixels. Both views
 * share one base class, so many tests run once for each through a "table" column. The store lists
 * anew after a change, so tests wait for the listing before they read rows.
 */
#include "ViewFixture.h"

#include "Appearance.h"
#include "ItemCard.h"
#include "ItemGrid.h"
#include "ItemMenu.h"
#include "ItemListModel.h"
#include "ItemTable.h"
#include "ThumbnailCache.h"
#include "ThumbnailView.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QScrollBar>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>
#include <QPushButton>
#include <QScopeGuard>

// Lets a data column hold a CardSize; QtTest stores column values by their meta-type.
Q_DECLARE_METATYPE(CardSize)

namespace {

// Stands for the window around a view and records the items it is asked to preview or delete. The
// callbacks capture this object's address, so it has to be declared before the view and stay in
// place while the view lives.
struct Hosted {
    QList<Item> previewed;
    QList<Item> deleted;
    ItemCollectionView::Action preview() { return [this](const Item &i) { previewed << i; }; }
    ItemCollectionView::Action remove() { return [this](const Item &i) { deleted << i; }; }
};

// A grid or table of the fixture's store, not yet shown.
std::unique_ptr<ItemCollectionView> newView(bool table, StoreFixture &f, SettingsFixture &s)
{
    // The callbacks are empty because the tests that use this helper neither preview nor delete.
    // The settings matter to the grid alone.
    if (table)
        return std::make_unique<ItemTable>(*f.store, ItemCollectionView::Action(), ItemCollectionView::Action());
    return std::make_unique<ItemGrid>(*f.store, *s.settings, ItemCollectionView::Action(),
                                      ItemCollectionView::Action());
}

// A shown grid or table of the fixture's store.
std::unique_ptr<ItemCollectionView> makeView(bool table, StoreFixture &f, SettingsFixture &s,
                                             QSize size = {900, 500})
{
    std::unique_ptr<ItemCollectionView> view = newView(table, f, s);
    view->resize(size);
    view->show();
    // QVERIFY expands to a plain return, which a function returning a view cannot contain, so it
    // sits in a lambda without a result. A failure is recorded, but makeView still goes on and
    // returns the view.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(view.get())); }();
    return view;
}

// Sends a key and says whether the view took it.
bool press(QWidget *view, int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {})
{
    // The event starts out accepted, so false means that the view ignored it explicitly and left
    // it to its parent. It is sent directly, which passes by the window's shortcuts; tests about
    // shortcuts use QTest::keyClick instead.
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(view, &event);
    return event.isAccepted();
}

} // namespace

class ItemViewTests : public QObject {
    Q_OBJECT

private slots:
    // Comes before the first library is opened, because all the tests here share its folder.
    void initTestCase() { useTemporaryHome(); }

    void gridColumns_data()
    {
        QTest::addColumn<CardSize>("size");
        QTest::addColumn<QList<int>>("expected"); // at 400, 600, 800, 1000, 1200
        QTest::newRow("small") << CardSize::small << QList<int>{2, 3, 4, 5, 6};
        // A medium card is 205 wide with gaps of 16 and a margin of 22 on either side. At 600 that
        // gives (600 - 44 + 16) / (205 + 16) = 2.58, so two columns; at 1000 it gives 4.39, so
        // four.
        QTest::newRow("medium") << CardSize::medium << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("large") << CardSize::large << QList<int>{1, 1, 2, 3, 3};
    }

    void gridColumns()
    {
        QFETCH(CardSize, size);
        QFETCH(QList<int>, expected);
        const QList<qreal> widths{400, 600, 800, 1000, 1200};
        for (qsizetype i = 0; i < widths.size(); ++i)
            QCOMPARE(ItemGrid::columnCount(widths.at(i), size, 22), expected.at(i));
        // Too narrow for one nominal card still gives one column.
        QCOMPARE(ItemGrid::columnCount(60, size, 22), 1);
        // Exactly one more card: 2 × 22 + 4 × 205 + 3 × 16 = 912 fits four medium cards.
        if (size == CardSize::medium) {
            QCOMPARE(ItemGrid::columnCount(912, size, 22), 4);
            // A tenth of a point too little already costs a column: the count is cut off, not
            // rounded.
            QCOMPARE(ItemGrid::columnCount(911.9, size, 22), 3);
        }
    }

    // The rows sit on both sides of each width where the layout changes: 440 brings the long date,
    // 520 the source, 620 its full width and 720 the note. A changed limit therefore fails in the
    // row next to it.
    void tableColumns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("note");
        QTest::addColumn<qreal>("source");
        QTest::addColumn<qreal>("captured");
        QTest::addColumn<bool>("shortDate");
        QTest::newRow("439.9 compact") << 439.9 << 0.0 << 0.0 << 100.0 << true;
        QTest::newRow("440") << 440.0 << 0.0 << 0.0 << 176.0 << false;
        QTest::newRow("519.9 no source") << 519.9 << 0.0 << 0.0 << 176.0 << false;
        QTest::newRow("520 narrow source") << 520.0 << 0.0 << 104.0 << 176.0 << false;
        QTest::newRow("620 full source") << 620.0 << 0.0 << 136.0 << 176.0 << false;
        QTest::newRow("719.9 no note") << 719.9 << 0.0 << 136.0 << 176.0 << false;
        // The note takes 24 percent of the width: 720 gives 172.8 and 1000 gives 240. At 1200 it
        // would be 288, so the cap of 280 applies.
        QTest::newRow("720 note") << 720.0 << 172.8 << 136.0 << 176.0 << false;
        QTest::newRow("1000") << 1000.0 << 240.0 << 136.0 << 176.0 << false;
        QTest::newRow("1200 note at most 280") << 1200.0 << 280.0 << 136.0 << 176.0 << false;
    }

    void tableColumns()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, note);
        QFETCH(qreal, source);
        QFETCH(qreal, captured);
        QFETCH(bool, shortDate);
        // The layout depends on the width alone, so no table has to be built. QCOMPARE compares
        // floating-point values with a tolerance, which products such as 172.8 need.
        const ItemTable::Columns c = ItemTable::columnsFor(width);
        QCOMPARE(c.note, note);
        QCOMPARE(c.source, source);
        QCOMPARE(c.captured, captured);
        QCOMPARE(c.shortDate, shortDate);
    }

    void tableHeaderFollowsTheColumns()
    {
        StoreFixture f;
        ItemTable table(*f.store, {}, {});
        table.resize(1000, 400);
        table.show();
        QStringList titles;
        for (const auto &title : table.headerTitles())
            titles << title.first;
        QCOMPARE(titles, (QStringList{"Name", "Note", "Source", "Captured"}));
        QCOMPARE(table.headerTitles().first().second, 74.0);
        // 430 is below the limits for both note and source, so two titles are left. The number
        // paired with the first title drops from 74 to 22 as well, so a resize has to work out the
        // header again.
        table.resize(430, 400);
        QCOMPARE(table.headerTitles().size(), 2);
        QCOMPARE(table.headerTitles().first().second, 22.0);
    }

    void rowTexts()
    {
        Item item = fixtureItem(ItemKind::text, QStringLiteral("t"), 1);
        item.note = QStringLiteral("one\ntwo\nthree");
        QCOMPARE(ItemRow::noteText(item), QStringLiteral("one two three"));
        // The capture method is named when no source app is known. Once an app is set below, it
        // takes precedence although the method is still connector.
        item.sourceApp.reset();
        item.method = CaptureMethod::connector;
        QCOMPARE(ItemRow::sourceText(item), QStringLiteral("Connector"));
        item.sourceApp = QStringLiteral("Terminal");
        QCOMPARE(ItemRow::sourceText(item), QStringLiteral("Terminal"));
        // A selected row under the pointer keeps the selected fill.
        const Look look;
        QCOMPARE(ItemRow::background(true, true, look), ItemRow::background(true, false, look));
        QVERIFY(ItemRow::background(false, true, look) != ItemRow::background(true, true, look));
        // A row neither selected nor under the pointer has a fully transparent fill, so it covers
        // nothing beneath it.
        QCOMPARE(ItemRow::background(false, false, look).alpha(), 0);
    }

    void rowTextsStayOnOneLine()
    {
        // The height of the ink in the name and note cells of one painted row.
        const auto inkHeight = [](const QString &title, const QString &note) {
            Item item = fixtureItem(ItemKind::text, title, 1);
            item.note = note;
            // The image starts transparent, so a pixel with any alpha was painted by the row. The
            // row is painted neither selected nor hovered, because a fill would count as ink from
            // edge to edge.
            QImage image(1000, 50, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            ItemRow::paint(painter, QRectF(0, 0, 1000, 50), item, ItemTable::columnsFor(1000), false, false, Look(),
                           QImage());
            // Painting has to be finished before the pixels are read.
            painter.end();
            // The start values lie outside the picture on purpose: with nothing painted the result
            // is -1 - 50 = -51.
            int top = 50, bottom = -1;
            for (int y = 0; y < 50; ++y)
                for (int x = 80; x < 700; ++x)
                    if (qAlpha(image.pixel(x, y)) > 0) {
                        top = qMin(top, y);
                        bottom = qMax(bottom, y);
                    }
            return bottom - top;
        };
        // Rules out a row that paints nothing, for which the comparisons below would hold as well.
        QVERIFY(inkHeight(QStringLiteral("Top Bottom"), QString()) > 0);
        QCOMPARE(inkHeight(QStringLiteral("Top\nBottom"), QString()),
                 inkHeight(QStringLiteral("Top Bottom"), QString()));
        // U+2028 is Unicode's line separator. Text layout breaks at it just as at a newline, so
        // replacing newlines alone would not keep the note on one line.
        QCOMPARE(inkHeight(QStringLiteral("Top"), QStringLiteral("first\u2028second")),
                 inkHeight(QStringLiteral("Top"), QStringLiteral("first second")));
    }

    // 10 items in a 1000-point grid of medium cards: four columns.
    void gridArrowsClamp_data()
    {
        // The ten cards stand in rows 0-3, 4-7 and 8-9. Down from 7 would reach 11 and is clamped
        // to 9; up from 2 would reach -2 and is clamped to 0 instead of staying. Right from 3
        // simply goes on to 4, the first card of the next row.
        QTest::addColumn<int>("selected"); // -1: none
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("nothing selected: first") << -1 << int(Qt::Key_Down) << 0;
        QTest::newRow("left on the first stays") << 0 << int(Qt::Key_Left) << 0;
        QTest::newRow("right on the last stays") << 9 << int(Qt::Key_Right) << 9;
        QTest::newRow("right wraps to no next row") << 3 << int(Qt::Key_Right) << 4;
        QTest::newRow("up from the first row: first item") << 2 << int(Qt::Key_Up) << 0;
        QTest::newRow("down one row") << 1 << int(Qt::Key_Down) << 5;
        QTest::newRow("down from the last row: last item") << 7 << int(Qt::Key_Down) << 9;
    }

    void gridArrowsClamp()
    {
        QFETCH(int, selected);
        QFETCH(int, key);
        QFETCH(int, expected);
        SettingsFixture s;
        StoreFixture f;
        f.insertTexts(10);
        ItemGrid grid(*f.store, *s.settings, {}, {});
        grid.resize(1000, 600);
        // The expected indexes hold for four columns, so a different layout fails here and not in
        // a confusing way below. The grid is not shown; its size is enough for columns and keys.
        QCOMPARE(grid.columns(), 4);
        const QList<Item> items = f.store->items();
        f.store->setSelectedID(selected >= 0 ? items.at(selected).id : QString());
        // The key counts as taken even where the selection stays, as with Left on the first card,
        // so it does not travel on to the parent.
        QVERIFY(press(&grid, key));
        QCOMPARE(f.store->selectedID(), items.at(expected).id);
    }

    void selectionNotListedStartsAtTheFirstItem()
    {
        SettingsFixture s;
        StoreFixture f;
        f.insertTexts(3);
        ItemTable table(*f.store, {}, {});
        table.resize(800, 400);
        const QString first = f.store->items().first().id;
        // An id that no listed item has. It is treated like no selection, so even Up goes to the
        // first row.
        f.store->setSelectedID(QStringLiteral("k222222222"));
        QVERIFY(press(&table, Qt::Key_Up));
        QCOMPARE(f.store->selectedID(), first);
    }

    void tableMovesOnlyUpAndDown()
    {
        StoreFixture f;
        f.insertTexts(3);
        ItemTable table(*f.store, {}, {});
        table.resize(800, 400);
        const QList<Item> items = f.store->items();
        f.store->setSelectedID(items.at(1).id);
        // The table has one column, so it leaves Left and Right to its parent instead of
        // swallowing them.
        QVERIFY(!press(&table, Qt::Key_Left));
        QVERIFY(!press(&table, Qt::Key_Right));
        QCOMPARE(f.store->selectedID(), items.at(1).id);
        QVERIFY(press(&table, Qt::Key_Down));
        // The second Down starts from the last row; it is taken, and the selection stays at 2.
        QVERIFY(press(&table, Qt::Key_Down));
        QCOMPARE(f.store->selectedID(), items.at(2).id);
        QVERIFY(press(&table, Qt::Key_Up));
        QCOMPARE(f.store->selectedID(), items.at(1).id);
    }

    // Home, End, Page Up and Page Down move the selection as the arrows do:
    // clamped to the list, from the first item when nothing is selected,
    // and the new selection in view. "page" is a screenful of whole rows.
    void pageKeysMoveTheSelection_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("from"); // "none", "first", "middle", "last"
        QTest::addColumn<QString>("to");   // "first", "last", "middle+page", "middle-page"
        for (const bool table : {false, true}) {
            const char *view = table ? "table" : "grid";
            // Starts a data row with the view's name in its label and fills the first column. It
            // returns the row, so the other columns are streamed on behind it.
            auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", view, name) << table; };
            row("home") << int(Qt::Key_Home) << 0 << "middle" << "first";
            row("end") << int(Qt::Key_End) << 0 << "middle" << "last";
            row("ctrl+end") << int(Qt::Key_End) << int(Qt::ControlModifier) << "first" << "last";
            row("end with nothing selected") << int(Qt::Key_End) << 0 << "none" << "last";
            row("page down") << int(Qt::Key_PageDown) << 0 << "middle" << "middle+page";
            row("page up") << int(Qt::Key_PageUp) << 0 << "middle" << "middle-page";
            row("page down on the last page: last") << int(Qt::Key_PageDown) << 0 << "last" << "last";
            row("page up on the first page: first") << int(Qt::Key_PageUp) << 0 << "first" << "first";
            // With nothing selected Page Down selects the first item and does not move a page from
            // it, whereas End goes straight to the last.
            row("page down with nothing selected") << int(Qt::Key_PageDown) << 0 << "none" << "first";
        }
    }
    void pageKeysMoveTheSelection()
    {
        QFETCH(bool, table);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, from);
        QFETCH(QString, to);
        SettingsFixture s;
        StoreFixture f;
        f.insertTexts(200);
        std::unique_ptr<ItemCollectionView> view = makeView(table, f, s);
        const QList<Item> items = f.store->items();
        const int last = int(items.size()) - 1;
        // Far enough from both ends of the 200 items that a page up or down stays inside the list.
        // A page of more than 99 items would point beyond the last one.
        const int middle = 100;
        const int columns = table ? 1 : static_cast<ItemGrid *>(view.get())->columns();
        // A page is counted in items, not lines: with 3 columns and 2 whole lines in view it is 6,
        // so Page Down goes from 100 to 106, in the same column.
        const int page = view->visibleLines() * columns;
        // With a single line in view a page would equal an arrow step, and the test could not tell
        // the two apart.
        QVERIFY(view->visibleLines() > 1);
        const QHash<QString, int> rows{{"first", 0}, {"middle", middle}, {"last", last},
                                       {"middle+page", middle + page}, {"middle-page", middle - page}};
        if (from != u"none")
            QVERIFY(view->moveTo(rows.value(from)));
        else
            f.store->setSelectedID(QString());
        QVERIFY(press(view.get(), key, Qt::KeyboardModifiers(modifiers)));
        const int target = rows.value(to);
        QCOMPARE(f.store->selectedID(), items.at(target).id);
        // The whole cell has to be in view, not just a part of it.
        QVERIFY(view->viewport()->rect().contains(view->visualRect(target)));
    }

    // A new filter or query starts at the top; a selection made elsewhere
    // (the store, an item link, a new capture) is scrolled into view once its
    // listing is in; a click never scrolls.
    void newListingStartsAtTheTop_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<QString>("change");
        for (const bool table : {false, true})
            for (const char *change : {"filter", "search"})
                QTest::addRow("%s: %s", table ? "table" : "grid", change) << table << QString::fromLatin1(change);
    }
    void newListingStartsAtTheTop()
    {
        QFETCH(bool, table);
        QFETCH(QString, change);
        SettingsFixture s;
        StoreFixture f;
        // One transaction around the inserts spares SQLite a commit for each of the 150 items.
        f.db->exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 150; ++i)
            f.db->insert(fixtureItem(i % 2 ? ItemKind::link : ItemKind::text, QStringLiteral("entry %1").arg(i), 1000 + i));
        f.db->exec(QStringLiteral("COMMIT"));
        f.reload();
        std::unique_ptr<ItemCollectionView> view = makeView(table, f, s);
        QScrollBar *bar = view->verticalScrollBar();
        // Starting from the very end makes the jump to the top visible.
        bar->setValue(bar->maximum());
        QVERIFY(bar->value() > 0);
        if (change == u"filter")
            f.store->setFilter(ItemFilter::links);
        else
            f.store->setSearchText(QStringLiteral("entry"));
        QVERIFY(waitForListing(*f.store));
        QCOMPARE(bar->value(), 0);
        // A listing of the same filter (a capture arriving) keeps the place.
        bar->setValue(bar->maximum() / 2);
        const int kept = bar->value();
        // Lists the same items under the same filter and query. Going to the top here would move
        // the list under a user who is reading it.
        f.reload();
        QCOMPARE(bar->value(), kept);
    }

    void selectionFromElsewhereIsScrolledIntoView_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<QString>("how");
        for (const bool table : {false, true})
            for (const char *how : {"store", "reveal from another filter", "new capture", "new view"})
                QTest::addRow("%s: %s", table ? "table" : "grid", how) << table << QString::fromLatin1(how);
    }
    void selectionFromElsewhereIsScrolledIntoView()
    {
        QFETCH(bool, table);
        QFETCH(QString, how);
        SettingsFixture s;
        StoreFixture f;
        const QList<Item> inserted = f.insertTexts(150);
        std::unique_ptr<ItemCollectionView> view = makeView(table, f, s);
        QScrollBar *bar = view->verticalScrollBar();
        QString id = inserted.first().id; // the oldest: the last row
        if (how == u"store") {
            f.store->setSelectedID(id);
        } else if (how == u"reveal from another filter") {
            const Item link = fixtureItem(ItemKind::link, QStringLiteral("a link"), 5000);
            f.db->insert(link);
            // The links filter leaves out the text item to be revealed, so reveal() has to bring
            // back a listing that contains it; the row check further down proves that it did.
            f.store->setFilter(ItemFilter::links);
            QVERIFY(waitForListing(*f.store));
            f.store->reveal(id);
        } else if (how == u"new capture") {
            // A new capture arrives at the top, so the view is first moved to the other end, where
            // that row is out of sight.
            bar->setValue(bar->maximum());
            f.ingest(ClipContent::text(QStringLiteral("just copied")), CaptureMethod::manual, true);
            id = f.store->selectedID();
            QCOMPARE(f.store->items().first().id, id);
        } else {
            // The selection exists before the view does, so the new view has to scroll to it on
            // its own, without a change to react to. Assigning it destroys the old view together
            // with its scroll bar, hence the fresh pointer.
            f.store->setSelectedID(id);
            view = makeView(table, f, s);
            bar = view->verticalScrollBar();
        }
        QVERIFY(waitForListing(*f.store));
        QCOMPARE(f.store->selectedID(), id);
        const int row = view->model().rowOf(id);
        QVERIFY(row >= 0);
        // Scrolling may follow the listing a little later, so the check is repeated for a while.
        QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(row)));

        // A click on a row cut by the bottom edge selects it where it is.
        bar->setValue(0);
        int cut = 0;
        // Finds the first cell that reaches below the viewport. In a grid this is the first card
        // of the cut line.
        while (view->visualRect(cut).bottom() <= view->viewport()->height())
            ++cut;
        // The click lands close to the cell's top left corner, the part most likely to be in view.
        // Scrolling the selected cell fully into view would move the bar away from 0.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cut).topLeft() + QPoint(8, 4));
        QCOMPARE(f.store->selectedID(), f.store->items().at(cut).id);
        QCOMPARE(bar->value(), 0);
    }

    void keysWithoutSelectionPassOn()
    {
        SettingsFixture s;
        StoreFixture f;
        Hosted host;
        ItemGrid empty(*f.store, *s.settings, host.preview(), host.remove());
        // With no items there is nothing to move to, so even an arrow key is passed on.
        QVERIFY(!press(&empty, Qt::Key_Down));
        f.insertTexts(2);
        ItemGrid grid(*f.store, *s.settings, host.preview(), host.remove());
        // Items are listed now but none is selected. The keys that act on an item are ignored
        // rather than applied to the first one, so a parent can still use them.
        QVERIFY(!press(&grid, Qt::Key_Space, {}, QStringLiteral(" ")));
        QVERIFY(!press(&grid, Qt::Key_Return));
        QVERIFY(!press(&grid, Qt::Key_Delete));
        // Ctrl+C arrives with the control character 3 as its text, as it would from a real
        // keyboard.
        QVERIFY(!press(&grid, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")));
        QVERIFY(host.previewed.isEmpty() && host.deleted.isEmpty());
        QCOMPARE(f.pasteboard.writes(), 0);
    }

    void keysActOnTheSelection_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("space previews") << int(ItemKind::link) << int(Qt::Key_Space) << 0 << " " << "preview";
        QTest::newRow("return previews text") << int(ItemKind::text) << int(Qt::Key_Return) << 0 << "\r" << "preview";
        // Return opens a link but previews a text, while Space previews the link too; the kind
        // decides for Return and not for Space.
        QTest::newRow("return opens a link") << int(ItemKind::link) << int(Qt::Key_Return) << 0 << "\r" << "open";
        QTest::newRow("delete asks") << int(ItemKind::text) << int(Qt::Key_Delete) << 0 << "" << "delete";
        QTest::newRow("backspace asks") << int(ItemKind::text) << int(Qt::Key_Backspace) << 0 << "\x08" << "delete";
        // Some input gives no known key but the DEL character as text, so the view has to look at
        // the text as well as the key code.
        QTest::newRow("DEL character asks") << int(ItemKind::text) << int(Qt::Key_unknown) << 0 << "\x7f" << "delete";
        QTest::newRow("copy") << int(ItemKind::text) << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03" << "copy";
    }

    void keysActOnTheSelection()
    {
        QFETCH(int, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, outcome);
        SettingsFixture s;
        StoreFixture f;
        const Item item = fixtureItem(ItemKind(kind), QStringLiteral("one"), 5);
        f.db->insert(item);
        f.reload();
        f.store->setSelectedID(item.id);
        Hosted host;
        ItemGrid grid(*f.store, *s.settings, host.preview(), host.remove());
        QVERIFY(press(&grid, key, Qt::KeyboardModifiers(modifiers), text));
        // The four counters are checked for each key, so a key that did its own job and a second
        // one would fail too.
        QCOMPARE(host.previewed.size(), outcome == "preview" ? 1 : 0);
        QCOMPARE(host.deleted.size(), outcome == "delete" ? 1 : 0);
        QCOMPARE(f.workspace.opened.size(), outcome == "open" ? 1 : 0);
        QCOMPARE(f.pasteboard.writes(), outcome == "copy" ? 1 : 0);
        // The grid never deletes by itself.
        QVERIFY(f.db->item(item.id).has_value());
    }

    void copyKeyGoesToTheFocusedView()
    {
        SettingsFixture s;
        StoreFixture f;
        f.insertTexts(2);
        f.store->setSelectedID(f.store->items().first().id);
        // Declared after the fixtures, so it is destroyed before them. The grid is its child and
        // is deleted with it, while the store and the settings still exist.
        QWidget window;
        int windowCopies = 0;
        auto *copy = new QAction(&window);
        // A window-wide shortcut on the same keys competes with the grid. The test shows which of
        // the two wins, depending on the focus.
        copy->setShortcut(QKeySequence::Copy);
        connect(copy, &QAction::triggered, &window, [&] { ++windowCopies; });
        window.addAction(copy);
        auto *grid = new ItemGrid(*f.store, *s.settings, {}, {}, 22, &window);
        auto *other = new QPushButton(QStringLiteral("Other"), &window);
        other->move(0, 400);
        window.resize(800, 500);
        grid->resize(800, 380);
        window.show();
        // Focus and window shortcuts work in the active window, so being exposed is not enough
        // here.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        grid->setFocus();
        // keyClick offers the key to the focused widget as a shortcut override before it tries
        // shortcuts. The grid has to claim it there, or the window's action would run and the grid
        // would not see the key.
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(f.pasteboard.writes(), 1);
        QCOMPARE(windowCopies, 0);

        // Elsewhere the window's own shortcut sees it.
        other->setFocus();
        QTest::keyClick(other, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(f.pasteboard.writes(), 1);
        QCOMPARE(windowCopies, 1);
    }

    void clicksSelectOpenAndClear()
    {
        SettingsFixture s;
        StoreFixture f;
        // The newer item is listed first: the text with time 2 is row 0, the link with time 1 is
        // row 1.
        const Item text = fixtureItem(ItemKind::text, QStringLiteral("text"), 2);
        const Item link = fixtureItem(ItemKind::link, QStringLiteral("link"), 1);
        f.db->insert(text);
        f.db->insert(link);
        f.reload();
        Hosted host;
        ItemTable table(*f.store, host.preview(), host.remove());
        table.resize(800, 400);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QWidget *viewport = table.viewport();

        QTest::mouseClick(viewport, Qt::LeftButton, {}, table.visualRect(1).center());
        QCOMPARE(f.store->selectedID(), link.id);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, table.visualRect(0).center());
        QCOMPARE(host.previewed.size(), 1);
        // A double click does what Return does: it previews the text above and opens the link
        // here.
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, table.visualRect(1).center());
        QCOMPARE(f.workspace.opened.size(), 1);
        // Empty space below the last row clears the selection.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(100, table.visualRect(1).bottom() + 40));
        QCOMPARE(f.store->selectedID(), QString());
        QVERIFY(table.hasFocus());
    }

    void contextMenuIsForTheRowUnderThePointer()
    {
        StoreFixture f;
        // A text row above a link row.
        for (const Item &item : {fixtureItem(ItemKind::text, QStringLiteral("text"), 2),
                                 fixtureItem(ItemKind::link, QStringLiteral("link"), 1)})
            f.db->insert(item);
        f.reload();
        ItemTable table(*f.store, {}, {});
        table.resize(800, 400);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));

        // Near the top of the link's row, within the header's height of the row above.
        QStringList entries;
        // The menu runs its own event loop while the event is being sent, so the look into it has
        // to be queued beforehand. Closing the menu lets sendEvent return; if no menu appears, the
        // list stays empty and the last check fails.
        QTimer::singleShot(0, &table, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (const QAction *action : menu->actions())
                    entries << action->text();
                menu->close();
            }
        });
        // Just 5 points below the row's upper edge. If the header's height were taken off the
        // position, the text row above would be hit, and its menu has no "Open Link".
        const QPoint point = table.visualRect(1).topLeft() + QPoint(100, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, table.viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(table.viewport(), &event);
        QVERIFY(entries.contains(QStringLiteral("Open Link")));
    }

    // A right click selects its item first; the Menu key and Shift+F10
    // open the menu of the selection, wherever the pointer is.
    void menuOpensForTheRightItem_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("right click") << QStringLiteral("right click");
        QTest::newRow("Menu key") << QStringLiteral("menu key");
        QTest::newRow("Shift+F10") << QStringLiteral("shift f10");
    }
    void menuOpensForTheRightItem()
    {
        QFETCH(QString, how);
        StoreFixture f;
        const QList<Item> items = f.insertTexts(3);
        SettingsFixture s;
        ItemGrid grid(*f.store, *s.settings, {}, {});
        grid.resize(800, 500);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QList<Item> &listed = f.store->items();
        f.store->setSelectedID(listed[0].id);
        QString menuItem;
        // Queued before the menu opens, since the menu blocks until it is closed. It notes which
        // item the menu was built for.
        QTimer::singleShot(0, &grid, [&] {
            if (auto *menu = qobject_cast<ItemMenu *>(QApplication::activePopupWidget())) {
                menuItem = menu->item().id;
                menu->close();
            }
        });
        // The pointer is over the third card; the selection is the first.
        const QPoint third = grid.visualRect(2).center();
        if (how == u"right click") {
            QContextMenuEvent event(QContextMenuEvent::Mouse, third, grid.viewport()->mapToGlobal(third));
            QCoreApplication::sendEvent(grid.viewport(), &event);
            QCOMPARE(menuItem, listed[2].id);
            QCOMPARE(f.store->selectedID(), listed[2].id);
            // The right click ends here because its outcome differs: menu and selection are both
            // the third item, while the keyboard ways below stay with the first.
            return;
        }
        if (how == u"menu key") {
            // A keyboard request also carries a position, here over the third card, and the view
            // has to disregard it. The event goes to the grid itself, so the point is converted
            // from viewport to grid coordinates.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, grid.viewport()->mapTo(&grid, third),
                                    grid.viewport()->mapToGlobal(third));
            QCoreApplication::sendEvent(&grid, &event);
        } else {
            // Goes in as an ordinary key press without any position.
            QTest::keyClick(&grid, Qt::Key_F10, Qt::ShiftModifier);
        }
        QCOMPARE(menuItem, listed[0].id);
        QCOMPARE(f.store->selectedID(), listed[0].id);
        Q_UNUSED(items);
    }

    void hoverAnimatesTheCardShadow()
    {
        SettingsFixture s;
        StoreFixture f;
        f.insertTexts(2);
        QVERIFY(waitForListing(*f.store));
        ItemGrid grid(*f.store, *s.settings, {}, {});
        grid.resize(800, 500);
        grid.show();
        // At rest the shadow is offset by 1.5; under the pointer it grows to 4 with a radius of 8,
        // and it returns to 1.5 afterwards.
        QCOMPARE(ItemCard::shadowAt(grid.hoverAmount(0)).offsetY, 1.5);
        const QPoint inside = grid.visualRect(0).center();
        // The move is sent as an event, so the real pointer can be anywhere. No button is held,
        // which makes it a hover and not a drag.
        QMouseEvent move(QEvent::MouseMove, inside, grid.viewport()->mapToGlobal(inside), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid.viewport(), &move);
        // The amount changes over time, so the end value is waited for; a plain comparison would
        // meet a step in between.
        QTRY_COMPARE(ItemCard::shadowAt(grid.hoverAmount(0)).offsetY, 4.0);
        QCOMPARE(ItemCard::shadowAt(grid.hoverAmount(0)).radius * 2, 16.0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(grid.viewport(), &leave);
        QTRY_COMPARE(ItemCard::shadowAt(grid.hoverAmount(0)).offsetY, 1.5);
    }

    void cardIsOneSelectableElement()
    {
        SettingsFixture s;
        StoreFixture f;
        Item gif = fixtureItem(ItemKind::image, QStringLiteral("Loading spinner"), 9'000'000);
        gif.favorite = true;
        f.db->insert(gif);
        f.reload();
        f.store->setSelectedID(gif.id);
        ItemGrid grid(*f.store, *s.settings, {}, {});
        grid.resize(800, 500);
        grid.show();
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&grid);
        QVERIFY(list);
        QAccessibleInterface *element = list->child(0);
        QVERIFY(element);
        // The card is a single element for a screen reader: favourite mark and title are both part
        // of its name, and the selection is its state.
        QVERIFY(element->state().selected);
        QVERIFY(element->text(QAccessible::Name).contains(QStringLiteral("Favorite")));
        QVERIFY(element->text(QAccessible::Name).contains(QStringLiteral("Loading spinner")));
        f.store->setSelectedID(QString());
        // The element obtained earlier is asked again, so its state has to follow the store and
        // not the moment it was created.
        QVERIFY(!element->state().selected);
    }

    void rowsAreAccessibleElements()
    {
        StoreFixture f;
        f.insertTexts(3);
        f.store->toggleFavorite(f.store->items().at(1));
        // The favourite mark reaches the listed item with the next listing, and the name checked
        // below is made from that item.
        QVERIFY(waitForListing(*f.store));
        f.store->setSelectedID(f.store->items().at(1).id);
        ItemTable table(*f.store, {}, {});
        table.resize(800, 400);
        table.show();
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&table);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 3);
        QAccessibleInterface *row = list->child(1);
        QVERIFY(row->text(QAccessible::Name).startsWith(f.store->items().at(1).title + QStringLiteral(", Favorite, ")));
        QVERIFY(row->state().selected);
        QVERIFY(!list->child(0)->state().selected);
        // Position and child have to agree in both directions: child(1) gives the row, and the row
        // is found at 1 again.
        QCOMPARE(list->indexOfChild(row), 1);
        // Its time is later than those of the other rows, so it becomes child 0. The children are
        // fetched again afterwards, because the rows have moved down by one.
        f.db->insert(fixtureItem(ItemKind::link, QStringLiteral("new"), 9'000'000));
        f.reload();
        QCOMPARE(list->childCount(), 4);
        QVERIFY(list->child(0)->text(QAccessible::Name).startsWith(QStringLiteral("new, ")));
    }

    // Picture loads of cells scrolled away before they decode are dropped;
    // the cells in view load, and the dropped ones load when seen again.
    // Cards and rows hold their pictures at the size they draw them, the
    // thumbnail view (inspector, previews) at the thumbnail file's.
    void thumbnailsAreDecodedAtTheirDrawnSize_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<int>("largest");
        // A medium card's preview is about 205 x 152 points; a row's 44 x 33.
        QTest::newRow("grid") << false << 320;
        // The limits leave some room: a file of 720 by 450 shrunk to a height of 33 is about 53
        // wide, and at 152 about 243 wide. Decoded at full size, its width of 720 exceeds both.
        QTest::newRow("table") << true << 64;
    }
    void thumbnailsAreDecodedAtTheirDrawnSize()
    {
        QFETCH(bool, table);
        QFETCH(int, largest);
        SettingsFixture s;
        StoreFixture f;
        QImage picture(720, 450, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        Item item = fixtureItem(ItemKind::image, QStringLiteral("picture"), 9'000'000);
        // The item states twice the size of the thumbnail file, so the 720 by 450 expected at the
        // end can come from the file alone.
        item.width = 1440;
        item.height = 900;
        f.db->insert(item);
        // The file has to exist before the item is listed and painted, or the first load would
        // find nothing.
        QVERIFY(picture.save(*item.thumbPath(), "JPEG"));
        f.reload();
        std::unique_ptr<ItemCollectionView> view = makeView(table, f, s, {1000, 500});
        // Loading happens on another thread, so the picture turns up in the cache some time after
        // the view is shown.
        QTRY_VERIFY(ThumbnailCache::shared().cached(item.id));
        const QImage held = *ThumbnailCache::shared().cached(item.id);
        QVERIFY2(held.width() <= largest, qPrintable(QString::number(held.width())));
        // Still enough to draw the cell sharply.
        QVERIFY(held.height() >= (table ? 33 : 152));

        ThumbnailView inspector(item, ContentMode::fit);
        // The spy is connected after the constructor has run, so it counts a load that finishes
        // later, in the event loop. The smaller picture taken from the cache must not pass for
        // that load.
        QSignalSpy loaded(&inspector, &ThumbnailView::loaded);
        // What the cache holds shows at once, until the file's own size arrives.
        QVERIFY(!inspector.image().isNull());
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(inspector.image().size(), QSize(720, 450));
        // The cache belongs to the whole process and outlasts this fixture, so the entry is taken
        // out by hand.
        ThumbnailCache::shared().remove(item.id);
    }

    void scrolledAwayThumbnailsAreNotDecoded_data()
    {
        QTest::addColumn<bool>("table");
        QTest::newRow("grid") << false;
        QTest::newRow("table") << true;
    }
    void scrolledAwayThumbnailsAreNotDecoded()
    {
        QFETCH(bool, table);
        SettingsFixture s;
        StoreFixture f;
        const QByteArray jpeg = encodedImage(Qt::darkCyan, "JPEG", {64, 48});
        f.db->exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 120; ++i) {
            // Falling times keep the listed order equal to the counting order: picture 0 is the
            // first row.
            const Item item = fixtureItem(ItemKind::image, QStringLiteral("picture %1").arg(i), 9'000'000 - i);
            f.db->insert(item);
            QFile file(*item.thumbPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(jpeg);
        }
        f.db->exec(QStringLiteral("COMMIT"));
        f.reload();
        // Not shown yet: a visible view would start loading before the threads are held up.
        std::unique_ptr<ItemCollectionView> view = newView(table, f, s);
        // Every loading thread waits, so the loads of the first screen queue up.
        QThreadPool &pool = ThumbnailCache::shared().pool();
        // Earlier loads have to be finished, so that the blocking jobs below get every thread at
        // once.
        pool.waitForDone();
        QSemaphore gate;
        const int threads = pool.maxThreadCount();
        // One job per thread keeps the pool busy until the gate opens. A picture requested
        // meanwhile is queued but cannot be decoded.
        for (int i = 0; i < threads; ++i)
            pool.start([&gate] { gate.acquire(); });
        bool released = false;
        auto release = [&] {
            // Opens the gate once: exchange returns the old value, so the call made by the guard
            // at the end does nothing if the test has already released the threads.
            if (!std::exchange(released, true))
                gate.release(threads);
        };
        // A failed check returns early. Without the guard the threads would then wait forever, and
        // so would anything that waits for the pool.
        const auto opened = qScopeGuard(release);
        view->resize(800, 500);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // Paints at once instead of at the next event, so the cells in view have asked for their
        // pictures before the test goes on.
        view->viewport()->repaint();
        auto shownIDs = [&] {
            QStringList ids;
            for (int row = 0; row < f.store->items().size(); ++row)
                if (view->visualRect(row).intersects(view->viewport()->rect()))
                    ids << f.store->items().at(row).id;
            return ids;
        };
        auto cached = [](const QStringList &ids) {
            return std::count_if(ids.cbegin(), ids.cend(),
                                 [](const QString &id) { return ThumbnailCache::shared().cached(id).has_value(); });
        };

        const QStringList top = shownIDs();
        QVERIFY(!top.isEmpty());
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        view->viewport()->repaint();
        const QStringList bottom = shownIDs();
        QVERIFY(!bottom.isEmpty());
        // The two screens may not share an item, or a picture loaded for the bottom would count as
        // one of the top.
        for (const QString &id : bottom)
            QVERIFY(!top.contains(id));
        // The first screen's requests were queued before those of the bottom, so without dropping
        // them they would now be decoded first.
        release();
        QTRY_COMPARE(cached(bottom), bottom.size());
        pool.waitForDone();
        // A finished load may still have to be delivered to this thread. Handling events first
        // makes the zero below meaningful, since a late picture would already have arrived.
        QCoreApplication::processEvents();
        QCOMPARE(cached(top), 0);

        view->verticalScrollBar()->setValue(0);
        view->viewport()->repaint();
        // A dropped request may not leave its item marked as loading or done; otherwise these
        // pictures would stay missing.
        QTRY_COMPARE(cached(top), top.size());
    }

    // A card drawn once is drawn anew when what it shows changes.
    void cardsRedrawWhenTheirItemChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("title") << QStringLiteral("title");
        QTest::newRow("favorite") << QStringLiteral("favorite");
        QTest::newRow("selection") << QStringLiteral("selection");
        QTest::newRow("appearance") << QStringLiteral("appearance");
    }
    void cardsRedrawWhenTheirItemChanges()
    {
        QFETCH(QString, change);
        SettingsFixture s;
        StoreFixture f;
        f.insertTexts(3);
        ItemGrid grid(*f.store, *s.settings, {}, {});
        grid.resize(800, 500);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const Item item = f.store->items().at(1);
        const QRect cell = grid.visualRect(1);
        const QRect other = grid.visualRect(0);
        const QImage before = grid.viewport()->grab(cell).toImage();
        const QImage otherBefore = grid.viewport()->grab(other).toImage();
        // Two grabs without a change have to be equal. This shows that painting is repeatable, so
        // a later difference comes from the change alone.
        QCOMPARE(grid.viewport()->grab(cell).toImage(), before);
        if (change == u"title")
            f.store->setTitle(item.id, QStringLiteral("Renamed"));
        else if (change == u"favorite")
            f.store->toggleFavorite(item);
        else if (change == u"selection")
            f.store->setSelectedID(item.id);
        else
            Appearance::setWidgetScheme(&grid, ColorScheme::dark);
        // Runs before the grid is destroyed, also when a check fails, and takes back the scheme
        // set for this widget.
        const auto restore = qScopeGuard([&] { Appearance::setWidgetScheme(&grid, std::nullopt); });
        // Title and favourite go through the database and come back with a new listing. Selection
        // and appearance need none.
        QVERIFY(waitForListing(*f.store));
        QTRY_VERIFY(grid.viewport()->grab(cell).toImage() != before);
        // The neighbouring card has to keep its pixels, so a change stays with its own card. A new
        // colour scheme redraws them all and is left out.
        if (change != u"appearance")
            QCOMPARE(grid.viewport()->grab(other).toImage(), otherBefore);
    }

    void sameItemsChangeOnlyTheirRows()
    {
        ItemListModel model;
        // Checks the model's signals and indexes against Qt's rules for as long as the test runs,
        // so a wrong notification fails even where no line here looks for it.
        QAbstractItemModelTester tester(&model);
        QList<Item> items{fixtureItem(ItemKind::text, "a", 3), fixtureItem(ItemKind::text, "b", 2),
                          fixtureItem(ItemKind::text, "c", 1)};
        model.setItems(items);
        // The spies are created after the first setItems, so filling the model is not counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        items[1].title = QStringLiteral("b2");
        model.setItems(items);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 1);
        // First and last changed row are both 1: the notice covers the renamed item and not the
        // whole list. A reset would make views lose their scroll position and selection.
        QCOMPARE(changes.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(changes.first().at(1).toModelIndex().row(), 1);
        QCOMPARE(model.item(1).title, QStringLiteral("b2"));

        // Another order or another set of items lists anew.
        std::swap(items[0], items[2]);
        // The list is now c, b2, a: the same items in another order, which no change of single
        // rows can express, so one reset is expected.
        model.setItems(items);
        QCOMPARE(resets.size(), 1);
        // The lookup from id to row has to be rebuilt with the reset: c was at row 2 and is now
        // found at 0.
        QCOMPARE(model.rowOf(items.at(0).id), 0);
    }
};

QTEST_MAIN(ItemViewTests)
#include "tst_itemviews.moc"
