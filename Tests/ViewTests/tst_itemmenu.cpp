/*
 * Checks the context menu of one item: the entries it lists, what they do and the keys they show.
 * The tests build an ItemMenu directly on a fixture's store and find entries by title, mostly
 * triggering them without opening the menu; the key test alone pops it up. Results are read back
 * from the fixture's fake workspace and pasteboard, from the database and from the two callbacks
 * that stand for the host.
 */
#include "ViewFixture.h"

#include "ItemMenu.h"

#include <QSignalSpy>

namespace {

// Separators become "-", so an expected list also fixes where the groups are split.
QStringList entries(const QMenu &menu)
{
    QStringList titles;
    for (QAction *action : menu.actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

// Null when no title matches exactly, the ellipsis included. Callers that trigger the result need
// the title to be there; the check for "Remove from Favorites" uses null as its failure.
QAction *entry(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

} // namespace

class ItemMenuTests : public QObject {
    Q_OBJECT

private slots:
    // Has to run before any StoreFixture exists: a library opened earlier would settle the folder
    // for the rest of the process.
    void initTestCase() { useTemporaryHome(); }

    void entriesPerKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("asset");
        QTest::addColumn<bool>("favorite");
        QTest::addColumn<QStringList>("expected");
        // The end that every kind shares. The rows below put their own entries in front of it.
        const QStringList tail{"-", "Add to Favorites", "Copy Trovella Link", "-", "Delete\u2026"};
        QTest::newRow("image") << int(ItemKind::image) << true << false
                               << QStringList{"Copy", "Open in Image Viewer", "Preview", "Show in Folder"} + tail;
        QTest::newRow("image without asset name")
            << int(ItemKind::image) << false << false << QStringList{"Copy", "Open in Image Viewer", "Preview"} + tail;
        QTest::newRow("text") << int(ItemKind::text) << false << false << QStringList{"Copy", "Preview"} + tail;
        // "Show in Folder" follows the asset name, not the kind: a text item with one gains the
        // entry, an image without one lacks it.
        QTest::newRow("text with an asset name")
            << int(ItemKind::text) << true << false << QStringList{"Copy", "Preview", "Show in Folder"} + tail;
        QTest::newRow("link") << int(ItemKind::link) << false << false << QStringList{"Copy", "Open Link"} + tail;
        QStringList favorite = QStringList{"Copy", "Open Link"} + tail;
        // Index 3 is the favourites entry: "Copy" is 0, "Open Link" 1, the separator 2.
        favorite[3] = QStringLiteral("Remove from Favorites");
        QTest::newRow("favourite link") << int(ItemKind::link) << false << true << favorite;
    }

    void entriesPerKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, asset);
        QFETCH(bool, favorite);
        QFETCH(QStringList, expected);
        StoreFixture f;
        // The item is not inserted into the database; the menu takes its entries from the value it
        // is given.
        Item item = fixtureItem(ItemKind(kind), QStringLiteral("t"), 1);
        if (asset)
            item.assetName = item.id + QStringLiteral(".png");
        item.favorite = favorite;
        ItemMenu menu(*f.store, item, {}, {});
        QCOMPARE(entries(menu), expected);
    }

    void actionsReachTheStoreAndTheHost()
    {
        StoreFixture f;
        Item item = fixtureItem(ItemKind::image, QStringLiteral("picture"), 1);
        item.assetName = item.id + QStringLiteral(".png");
        // The favourite entry further down changes the stored row, so the item has to be in the
        // database and not just in the menu.
        f.db->insert(item);
        f.reload();
        QList<Item> previewed, deleted;
        ItemMenu menu(*f.store, item, [&](const Item &i) { previewed << i; }, [&](const Item &i) { deleted << i; });

        entry(menu, QStringLiteral("Preview"))->trigger();
        QCOMPARE(previewed.size(), 1);
        entry(menu, QStringLiteral("Show in Folder"))->trigger();
        QCOMPARE(f.workspace.revealed, QStringList{*item.assetPath()});
        entry(menu, QStringLiteral("Open in Image Viewer"))->trigger();
        QCOMPARE(f.workspace.opened, QList<QUrl>{*item.assetURL()});

        // Deleting only asks the host.
        entry(menu, QStringLiteral("Delete\u2026"))->trigger();
        QCOMPARE(deleted.size(), 1);
        QVERIFY(f.db->item(item.id).has_value());

        entry(menu, QStringLiteral("Add to Favorites"))->trigger();
        QVERIFY(f.db->item(item.id)->favorite);
        // The write is already visible in the database, but the store's list follows later.
        // Without this wait the second menu could be built from an item that is not yet a
        // favourite.
        QVERIFY(waitForListing(*f.store));
        ItemMenu reopened(*f.store, f.store->items().first(), {}, {});
        QVERIFY(entry(reopened, QStringLiteral("Remove from Favorites")));
    }

    // With no file manager and no app for the folder, the user hears and
    // reads what an item that does not open gives.
    void showInFolderFailureIsShown()
    {
        StoreFixture f;
        Item item = fixtureItem(ItemKind::image, QStringLiteral("picture"), 1);
        item.assetName = item.id + QStringLiteral(".png");
        // Makes the fake workspace refuse to show the file, so the entry has to report the failure
        // with one beep and one message.
        f.workspace.reveals = false;
        ItemMenu menu(*f.store, item, {}, {});
        entry(menu, QStringLiteral("Show in Folder"))->trigger();
        QCOMPARE(f.workspace.beeps, 1);
        QCOMPARE(f.store->errorMessage(),
                 QStringLiteral("Trovella could not open this item. Check that an app that opens it is installed."));
    }

    // Each entry the library's keys also reach shows its key; pressing it
    // inside the open menu still acts on the highlighted entry.
    void entriesShowTheirKeys()
    {
        StoreFixture f;
        Item item = fixtureItem(ItemKind::image, QStringLiteral("picture"), 1);
        item.assetName = item.id + QStringLiteral(".png");
        ItemMenu menu(*f.store, item, {}, {});
        const QHash<QString, QKeySequence> expected{{"Copy", QKeySequence::Copy},
                                                    {"Open in Image Viewer", QKeySequence(Qt::Key_Return)},
                                                    {"Preview", QKeySequence(Qt::Key_Space)},
                                                    {"Delete\u2026", QKeySequence(Qt::Key_Delete)}};
        for (QAction *action : menu.actions()) {
            // Entries missing from the hash give an empty key sequence, so this also demands that
            // "Show in Folder", "Add to Favorites" and the separators show no key.
            QCOMPARE(action->shortcut(), expected.value(action->text()));
            // Qt can leave shortcuts out of context menus, so having the key on the action is not
            // enough for the user to see it.
            if (!action->shortcut().isEmpty())
                QVERIFY(action->isShortcutVisibleInContextMenu());
        }

        // Return chooses the highlighted entry; Space and Delete are no menu
        // keys: nothing happens, rather than a preview or a deletion.
        QList<QString> triggered;
        connect(&menu, &QMenu::triggered, this, [&](QAction *action) { triggered << action->text(); });
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space), int(Qt::Key_Delete)}) {
            triggered.clear();
            menu.popup(QPoint(100, 100));
            // popup() returns at once, unlike exec(), so the test waits until the menu can take
            // keys.
            QTRY_VERIFY(menu.isVisible());
            // The highlighted entry has no key of its own. If Space or Delete fired "Preview" or
            // the deletion, a different title would turn up in the list.
            menu.setActiveAction(entry(menu, QStringLiteral("Add to Favorites")));
            QTest::keyClick(&menu, Qt::Key(key));
            const QList<QString> expected = key == Qt::Key_Return ? QList<QString>{"Add to Favorites"}
                                                                  : QList<QString>{};
            QCOMPARE(triggered, expected);
            menu.hide();
        }
    }

    void linkCopyIsOurOwnWrite()
    {
        StoreFixture f;
        // Other content is there first, so the text checked at the end can come from nothing but
        // the menu entry.
        f.pasteboard.setContent({{QStringLiteral("text/plain"), "something else"}});
        Item item = fixtureItem(ItemKind::text, QStringLiteral("t"), 1);
        item.id = QStringLiteral("k23456789a");
        ItemMenu menu(*f.store, item, {}, {});
        entry(menu, QStringLiteral("Copy Trovella Link"))->trigger();
        QCOMPARE(f.pasteboard.text(), QStringLiteral("trovella://item/k23456789a"));
        QCOMPARE(f.pasteboard.formats(), QStringList{QStringLiteral("text/plain")});
        // The fixture counts the copy once as the app's own write; the list of formats above
        // likewise allows plain text and nothing beside it.
        QCOMPARE(f.ownWrites, 1);
    }
};

// Supplies main() with an application object. The class is declared in a .cpp file, so moc's
// output has to be included after it.
QTEST_MAIN(ItemMenuTests)
#include "tst_itemmenu.moc"
