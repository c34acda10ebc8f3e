/*
 * Runs the item actions of the library (copy, open, delete, reveal, edit, preview) against a store
 * built by StoreFixture and checks what reaches the pasteboard, the workspace, the database and
 * the disk. Each test ingests or inserts its own items, acts through the store, then compares
 * listing, selection and error text. Deletes, searches, filter changes and reveals list the items
 * anew in the background, so waitForListing must come before their results are read. Title and
 * note edits patch the listed copies at once. The fixture's workspace records beeps and opened
 * URLs, and in one test hands the opening on to a DesktopWorkspace.
 */
#include "DesktopWorkspace.h"
#include "StoreFixture.h"
#include "ThumbnailCache.h"

#include <QMimeData>
#include <QScopeGuard>

class ItemActionsTest : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this once, before the first test, so the home is switched before any fixture
    // creates files.
    void initTestCase() { useTemporaryHome(); }
    void copyFormats_data();
    void copyFormats();
    void copyOfMissingImageBeeps();
    void actionsUseTheWholeOfAListedItem();
    void open_data();
    void open();
    void openFailureIsShown_data();
    void openFailureIsShown();
    void deletePositions_data();
    void deletePositions();
    void deleteRemovesFilesAndState();
    void deleteOfUnlistedItem();
    void revealBeyondTheListing();
    void revealOfUnknownIdBeeps();
    void titleEditDuringSearchKeepsSelection();
    void noteEditUpdatesListedCopies();
    void favoriteOfRevealedItem();
    void previewName_data();
    void previewName();
    void previewFiles();
    void unwritablePreviewIsNone();
    void clearingPreviewsNeverFollowsLinks();
};

void ItemActionsTest::copyFormats_data()
{
    QTest::addColumn<QString>("kind");
    // Must be in alphabetical order, because the test sorts the offered formats before comparing.
    QTest::addColumn<QStringList>("formats");
    QTest::newRow("text") << "text" << QStringList{"text/plain"};
    QTest::newRow("link") << "link" << QStringList{"text/plain", "text/uri-list"};
    // The space in the host makes the address invalid as a URL, so no uri-list is offered, only
    // the text.
    QTest::newRow("link that is no url") << "badlink" << QStringList{"text/plain"};
    QTest::newRow("png") << "png" << QStringList{"image/png"};
    QTest::newRow("gif as file and bytes") << "gif" << QStringList{"image/gif", "text/uri-list"};
}

void ItemActionsTest::copyFormats()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, formats);
    StoreFixture f;
    // A kind not named here, such as "png", falls through to the PNG image.
    const ClipContent content = kind == "text"      ? ClipContent::text("some words")
                                : kind == "link"    ? ClipContent::link("https://example.com/a?b=1")
                                : kind == "badlink" ? ClipContent::link("https://exa mple.com")
                                : kind == "gif"     ? ClipContent::image(gifImage())
                                                    : ClipContent::image(encodedImage(Qt::red, "PNG"));
    f.ingest(content);
    const Item item = f.store->items().first();
    QVERIFY(f.store->copy(item));
    QCOMPARE(f.ownWrites, 1);
    // However many formats are offered, they go out in a single pasteboard write, and the store
    // reports it as its own once.
    QCOMPARE(f.pasteboard.writes(), 1);

    QStringList offered = f.pasteboard.formats();
    offered.sort();
    QCOMPARE(offered, formats);
    if (kind == "text" || kind.endsWith("link"))
        QCOMPARE(f.pasteboard.text(), item.text);
    // The trim drops the line ending that the uri-list format puts after an address.
    if (kind == "link")
        QCOMPARE(f.pasteboard.data("text/uri-list")->trimmed(), QByteArray("https://example.com/a?b=1"));
    // The stored file's bytes are offered as they are, not encoded anew.
    if (kind == "png")
        QCOMPARE(f.pasteboard.data("image/png"), fileBytes(*item.assetPath()));
    if (kind == "gif") {
        QCOMPARE(f.pasteboard.data("image/gif"), gifImage());
        QCOMPARE(QUrl(QString::fromUtf8(f.pasteboard.data("text/uri-list")->trimmed())).toLocalFile(),
                 *item.assetPath());
    }
}

void ItemActionsTest::copyOfMissingImageBeeps()
{
    StoreFixture f;
    f.ingest(ClipContent::image(encodedImage(Qt::red, "PNG")));
    const Item item = f.store->items().first();
    // The item is still listed, but its file is gone. The copy has to notice this before it
    // writes, so that the earlier pasteboard content survives.
    QFile::remove(*item.assetPath());
    f.pasteboard.setContent({{"text/plain", "before"}});
    QVERIFY(!f.store->copy(item));
    QCOMPARE(f.workspace.beeps, 1);
    QCOMPARE(f.ownWrites, 0);
    QCOMPARE(f.pasteboard.text(), QStringLiteral("before"));
}

void ItemActionsTest::actionsUseTheWholeOfAListedItem()
{
    StoreFixture f;
    // 11 characters times 1000 gives 11,000, long enough for the listing to hold only a shortened
    // text.
    const QString text = QStringLiteral("long words ").repeated(1000);
    f.ingest(ClipContent::text(text));
    f.ingest(ClipContent::image(encodedImage(Qt::red, "PNG")));
    const Item image = f.store->items().first();
    // Once recognition has stored its own (empty) result.
    QTRY_VERIFY(f.db->item(image.id)->ocrDone);
    // Without the wait above, recognition's empty result could arrive later and overwrite these
    // words.
    f.db->setOCR(image.id, QStringLiteral("words in the picture"));
    f.reload();
    // The newest item is listed first: the image is at 0, the text ingested before it at 1.
    const Item listed = f.store->items().at(1);
    QVERIFY(!listed.complete);
    QVERIFY(listed.text.size() < text.size());

    // The argument carries only the shortened text; copy, preview and withWholeText each have to
    // fetch the rest themselves.
    QVERIFY(f.store->copy(listed));
    QCOMPARE(f.pasteboard.text(), text);
    QCOMPARE(fileBytes(f.store->previewURL(listed)->toLocalFile()), text.toUtf8());
    QCOMPARE(f.store->withWholeText(listed).text, text);

    // The inspector's read: the rest of the item, here.
    QList<Item> read;
    f.store->readWholeItem(f.store->items().first(), f.store.get(), [&](const Item &whole) { read << whole; });
    // Nothing is delivered inside the call for an incomplete item; the callback comes through the
    // event loop.
    QVERIFY(read.isEmpty());
    QTRY_COMPARE(read.size(), 1);
    QCOMPARE(read.first().ocrText, QStringLiteral("words in the picture"));
    QVERIFY(read.first().complete);
    // A complete item is handed over at once; a context that is gone gets nothing.
    f.store->readWholeItem(read.first(), f.store.get(), [&](const Item &whole) { read << whole; });
    QCOMPARE(read.size(), 2);
    auto context = std::make_unique<QObject>();
    f.store->readWholeItem(listed, context.get(), [&](const Item &whole) { read << whole; });
    // The context dies while the read is pending, so its callback must be dropped. Two earlier
    // deliveries plus the one with a living context make 3.
    context.reset();
    f.store->readWholeItem(listed, f.store.get(), [&](const Item &whole) { read << whole; });
    QTRY_COMPARE(read.size(), 3);
    QCOMPARE(read.last().text, text);
}

void ItemActionsTest::open_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://example.com/x" << true;
    QTest::newRow("http") << "http://example.com/x" << true;
    // The scheme is matched without regard to case.
    QTest::newRow("upper-case scheme") << "HTTPS://example.com/" << true;
    // A link to a local file is refused, although the store does open the local files of its own
    // images.
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("custom handler") << "ssh://example.com" << false;
    QTest::newRow("not a url") << "https://exa mple.com" << false;
}

void ItemActionsTest::open()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);
    StoreFixture f;
    f.ingest(ClipContent::link(link));
    f.store->open(f.store->items().first());
    QCOMPARE(f.workspace.opened.size(), opened ? 1 : 0);

    // Of the two items added here only the image opens something, its own file. With an https link
    // the total goes from 1 to 2, with a refused link from 0 to 1.
    f.ingest(ClipContent::image(encodedImage(Qt::red, "PNG")));
    f.ingest(ClipContent::text("plain"));
    for (const Item &item : f.store->items())
        if (item.kind != ItemKind::link)
            f.store->open(item);
    QCOMPARE(f.workspace.opened.size(), opened ? 2 : 1);
    QVERIFY(f.workspace.opened.last().isLocalFile());
}

void ItemActionsTest::openFailureIsShown_data()
{
    QTest::addColumn<QString>("link"); // empty: an image
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("shown");
    QTest::newRow("image, a viewer takes it") << QString() << 0 << false;
    QTest::newRow("image, no viewer installed") << QString() << 3 << true;
    QTest::newRow("image, the viewer fails") << QString() << 4 << true;
    // A shell would split this address at the semicolon and the ampersand and run the part in
    // parentheses, so it shows whether one is involved.
    QTest::newRow("link, a browser takes it") << "https://example.com/a?q=x;y&z=$(touch%20f)" << 0 << false;
    QTest::newRow("link, no browser") << "https://example.com/a?q=x;y&z=$(touch%20f)" << 3 << true;
}

// The desktop's opener, here a script on PATH that notes its arguments and
// exits with the row's status.
void ItemActionsTest::openFailureIsShown()
{
    QFETCH(QString, link);
    QFETCH(int, exitCode);
    QFETCH(bool, shown);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString log = bin.filePath(QStringLiteral("arguments"));
    QFile stub(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(stub.open(QIODevice::WriteOnly));
    // The script writes the number of its arguments, then each argument on a line of its own, and
    // exits with the given status. Only the numbered markers are replaced by arg(); the %s stays
    // for printf. Passing both values in one call keeps a marker-like part of the path from being
    // replaced in turn.
    stub.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1'\nexit %2\n")
                   .arg(log, QString::number(exitCode))
                   .toUtf8());
    // Closing writes the script out before anything tries to run it.
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The stub's folder replaces PATH entirely, so an opener installed on the machine cannot be
    // found instead. The script names its shell by absolute path and still starts.
    qputenv("PATH", QFile::encodeName(bin.path()));
    // A failed check returns from the test early; the guard puts PATH back on that way out too, so
    // later tests keep the real one.
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    StoreFixture f;
    DesktopWorkspace desktop;
    // From here on the fixture's workspace passes the opening on, which starts the stub for real.
    f.workspace.opener = &desktop;
    f.ingest(link.isEmpty() ? ClipContent::image(encodedImage(Qt::red, "PNG")) : ClipContent::link(link));
    const Item item = f.store->items().first();
    const QUrl url = link.isEmpty() ? *item.assetURL() : QUrl(link, QUrl::StrictMode);
    f.store->open(item);
    // The answer arrives only after the opener has exited, so beeps, error text and log are not
    // settled before this.
    QTRY_COMPARE(f.workspace.answers, 1);

    QCOMPARE(f.workspace.beeps, shown ? 1 : 0);
    QCOMPARE(f.store->errorMessage(),
             shown ? QStringLiteral("Trovella could not open this item. Check that an app that opens it is installed.")
                   : QString());
    // For the image row the log reads 1, then the file URL of the asset.
    QFile arguments(log);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    // One argument, the link as it stands: nothing went through a shell.
    QCOMPARE(QString::fromUtf8(arguments.readAll()),
             QStringLiteral("1\n") + QString::fromLatin1(url.toEncoded()) + u'\n');
}

void ItemActionsTest::deletePositions_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("selectedAfter"); // index into the new listing, -1: none
    // Index 2 is deleted, the item from index 3 moves up to 2 and becomes selected.
    QTest::newRow("third of five") << 5 << 2 << 2;
    // Nothing follows index 4, so the selection falls back to the new last item, index 3.
    QTest::newRow("last of five") << 5 << 4 << 3;
    QTest::newRow("first of five") << 5 << 0 << 0;
    QTest::newRow("the only item") << 1 << 0 << -1;
}

void ItemActionsTest::deletePositions()
{
    QFETCH(int, count);
    QFETCH(int, deleted);
    QFETCH(int, selectedAfter);
    StoreFixture f;
    f.insertTexts(count);
    const QList<Item> before = f.store->items();
    // The selection moves whatever was selected before.
    f.store->setSelectedID(before.first().id);
    // In two rows the deleted item is not the selected one, and the selection still goes to the
    // neighbour of the deleted item.
    f.store->deleteItem(before.at(deleted));
    QVERIFY(waitForListing(*f.store));
    QCOMPARE(f.store->items().size(), count - 1);
    if (selectedAfter < 0)
        QVERIFY(f.store->selectedID().isEmpty());
    else
        QCOMPARE(f.store->selectedID(), f.store->items().at(selectedAfter).id);
}

void ItemActionsTest::deleteRemovesFilesAndState()
{
    StoreFixture f;
    // The snip method makes this the last snip, which the delete has to forget as well.
    f.ingest(ClipContent::image(encodedImage(Qt::red, "PNG")), CaptureMethod::snip, true);
    const Item item = *f.store->lastSnip();
    QVERIFY(QFileInfo::exists(*item.assetPath()));
    // Waits for the thumbnail and so fills the cache. Otherwise the check after the delete would
    // pass with nothing ever cached.
    QVERIFY(!ThumbnailCache::shared().image(item).result().isNull());
    QVERIFY(ThumbnailCache::shared().cached(item.id));

    f.store->deleteItem(item);
    QVERIFY(waitForListing(*f.store));
    QVERIFY(!QFileInfo::exists(*item.assetPath()));
    QVERIFY(!QFileInfo::exists(*item.thumbPath()));
    QVERIFY(!ThumbnailCache::shared().cached(item.id));
    QVERIFY(!f.store->lastSnip());
    QVERIFY(f.store->items().isEmpty());
    QVERIFY(!f.db->item(item.id));
}

void ItemActionsTest::deleteOfUnlistedItem()
{
    StoreFixture f;
    f.ingest(ClipContent::text("alpha"));
    f.ingest(ClipContent::text("beta"), CaptureMethod::manual, true);
    const QString beta = f.store->selectedID();
    f.store->setSearchText("beta");
    QVERIFY(waitForListing(*f.store));
    // The search hides this item from the listing, so it is fetched from the database by its
    // content hash, taken over the text with a "text:" prefix.
    const Item alpha = *f.db->itemByHash(Hashing::sha256(QStringLiteral("text:alpha")));
    f.store->deleteItem(alpha);
    QVERIFY(waitForListing(*f.store));
    // An item outside the listing has no neighbour to select, so the selection stays. The count
    // covers the library, not the search: two items less one.
    QCOMPARE(f.store->selectedID(), beta);
    QCOMPARE(f.store->counts().value(ItemFilter::all), 1);
}

void ItemActionsTest::revealBeyondTheListing()
{
    StoreFixture f;
    // One more than the 5000 a listing holds. The returned list starts with the oldest item, which
    // is the one that falls outside.
    const QList<Item> items = f.insertTexts(5001);
    const Item oldest = items.first();
    // None of the items is a favorite, so the reveal also has to switch the filter back to show
    // everything.
    f.store->setFilter(ItemFilter::favorites);
    QVERIFY(waitForListing(*f.store));
    f.store->reveal(oldest.id);
    QVERIFY(waitForListing(*f.store));
    QCOMPARE(f.store->filter(), ItemFilter::all);
    QCOMPARE(f.store->items().size(), 5000);
    QCOMPARE(f.store->selectedID(), oldest.id);
    // The item is not among the listed 5000, so the selection has to supply it from elsewhere.
    QCOMPARE(f.store->selectedItem(), oldest);
    // A reload keeps the revealed selection.
    f.store->reload();
    QVERIFY(waitForListing(*f.store));
    QCOMPARE(f.store->selectedID(), oldest.id);
    // A filter change lets it go.
    f.store->setFilter(ItemFilter::text);
    QVERIFY(waitForListing(*f.store));
    QVERIFY(f.store->selectedID().isEmpty());
}

void ItemActionsTest::revealOfUnknownIdBeeps()
{
    StoreFixture f;
    f.insertTexts(1);
    f.store->setSearchText("entry");
    QVERIFY(waitForListing(*f.store));
    // No inserted item has this id. The failed reveal must leave the search text as the user typed
    // it.
    f.store->reveal("k222222222");
    QVERIFY(waitForListing(*f.store));
    QCOMPARE(f.workspace.beeps, 1);
    QCOMPARE(f.store->errorMessage(), QStringLiteral("Trovella could not find this item. It may have been deleted."));
    QCOMPARE(f.store->searchText(), QStringLiteral("entry"));
    QVERIFY(f.store->selectedID().isEmpty());
}

void ItemActionsTest::titleEditDuringSearchKeepsSelection()
{
    StoreFixture f;
    f.ingest(ClipContent::text("findme please"), CaptureMethod::manual, true);
    const QString id = f.store->selectedID();
    f.store->setSearchText("findme");
    QVERIFY(waitForListing(*f.store));
    QCOMPARE(f.store->items().size(), 1);
    f.store->setTitle(id, "renamed");
    f.store->setNote(id, "nothing to see");
    // Still matched by its text, so still listed.
    QCOMPARE(f.store->items().first().title, QStringLiteral("renamed"));

    f.store->setSearchText("renamed");
    QVERIFY(waitForListing(*f.store));
    QCOMPARE(f.store->items().size(), 1);
    // Selected explicitly, so that the checks below do not depend on what the new search did to
    // the selection.
    f.store->setSelectedID(id);
    // After this neither title, text nor note contains "renamed", so a fresh search would drop the
    // item.
    f.store->setTitle(id, "other");
    // Patched where it is listed; the search runs again when its text changes.
    QVERIFY(!f.store->isListing());
    QCOMPARE(f.store->items().size(), 1);
    QCOMPARE(f.store->items().first().title, QStringLiteral("other"));
    QCOMPARE(f.store->selectedID(), id);
    QCOMPARE(f.store->selectedItem()->title, QStringLiteral("other"));
}

void ItemActionsTest::noteEditUpdatesListedCopies()
{
    StoreFixture f;
    f.ingest(ClipContent::image(encodedImage(Qt::red, "PNG")), CaptureMethod::snip, true);
    const QString id = f.store->selectedID();
    // Created after the ingest, so that only the signal of the note edit is counted.
    QSignalSpy itemsChanged(f.store.get(), &LibraryStore::itemsChanged);
    f.store->setNote(id, "a note");
    // One edit reaches the listing, the last snip and the database row, yet is announced once.
    QCOMPARE(itemsChanged.count(), 1);
    QCOMPARE(f.store->items().first().note, QStringLiteral("a note"));
    QCOMPARE(f.store->lastSnip()->note, QStringLiteral("a note"));
    QCOMPARE(f.db->item(id)->note, QStringLiteral("a note"));
    // The saved snip stays the whole item, not the listing's copy of it.
    QVERIFY(f.store->lastSnip()->complete);
}

void ItemActionsTest::favoriteOfRevealedItem()
{
    StoreFixture f;
    const QList<Item> items = f.insertTexts(5001);
    // The oldest of 5001 items is selected without being listed, so the toggle cannot rely on a
    // listed copy.
    f.store->reveal(items.first().id);
    QVERIFY(waitForListing(*f.store));
    f.store->toggleFavorite(*f.store->selectedItem());
    QVERIFY(waitForListing(*f.store));
    // The reload must read the revealed item again; a copy kept from before the toggle would still
    // show it as no favorite.
    QVERIFY(f.store->selectedItem()->favorite);
    QVERIFY(f.db->item(items.first().id)->favorite);
    QCOMPARE(f.store->counts().value(ItemFilter::favorites), 1);
}

void ItemActionsTest::previewName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Shopping list" << "Shopping list.txt";
    // Slash, colon and backslash are all dropped; with nothing left, the name falls back to
    // "Text".
    QTest::newRow("only slashes and colons") << "/:/\\:" << "Text.txt";
    QTest::newRow("empty") << "" << "Text.txt";
    // The line feed, the tab and the Unicode line separator each turn into one space.
    QTest::newRow("line breaks and controls")
        << QString::fromUtf8("a\nb\tc\u2028d") << "a b c d.txt";
    // Dots and spaces go from both ends, so the file is not hidden by a leading dot.
    QTest::newRow("dots and spaces trimmed") << " ..notes.. " << "notes.txt";
    QTest::newRow("100 characters keep 60") << QString(100, u'x') << QString(60, u'x') + ".txt";
    // 58 letters and 4 dots are 62 characters, over the limit of 60; only the 58 letters remain
    // before the extension.
    QTest::newRow("trailing dots after the cut")
        << QString(58, u'x') + "...." << QString(58, u'x') + ".txt";
}

void ItemActionsTest::previewName()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(LibraryStore::previewName(title), name);
}

void ItemActionsTest::previewFiles()
{
    StoreFixture f;
    QCOMPARE(LibraryStore::previewDirectory(), TrovellaPaths::root() + "/previews");
    f.ingest(ClipContent::text("first words\nmore"), CaptureMethod::manual, true);
    Item text = f.store->items().first();
    const auto url = f.store->previewURL(text);
    QVERIFY(url);
    // A folder per item id keeps items with equal names apart. This item was given no title, so
    // the first line of its text names the file.
    QCOMPARE(url->toLocalFile(), LibraryStore::previewDirectory() + "/" + text.id + "/first words.txt");
    QCOMPARE(fileBytes(url->toLocalFile()), QByteArray("first words\nmore"));
    // Qt's permission flags are hexadecimal: 0x0077 covers read, write and execute for group and
    // others, so the folder is the owner's alone.
    QCOMPARE(QFileInfo(LibraryStore::previewDirectory()).permissions() & 0x0077, 0);

    // Each request writes the current text under the current title.
    f.store->setTitle(text.id, "renamed");
    // The item held here is a copy that did not see the new title, so it is read from the listing
    // again.
    text = f.store->items().first();
    QCOMPARE(f.store->previewURL(text)->fileName(), QStringLiteral("renamed.txt"));
    // The file under the old name is gone, not left beside the new one.
    QCOMPARE(filesIn(LibraryStore::previewDirectory() + "/" + text.id), QStringList{"renamed.txt"});

    f.ingest(ClipContent::link("https://example.com"));
    f.ingest(ClipContent::image(encodedImage(Qt::red, "PNG")));
    for (const Item &item : f.store->items()) {
        if (item.kind == ItemKind::link)
            QVERIFY(!f.store->previewURL(item));
        // An image needs no preview copy: its own stored file is handed out. A link has no
        // preview.
        if (item.kind == ItemKind::image)
            QCOMPARE(f.store->previewURL(item)->toLocalFile(), *item.assetPath());
    }

    // Deleting the item removes its preview; a new store clears them all.
    f.store->deleteItem(text);
    QVERIFY(waitForListing(*f.store));
    QVERIFY(!QFileInfo::exists(LibraryStore::previewDirectory() + "/" + text.id));
    f.ingest(ClipContent::text("again"));
    f.store->previewURL(f.store->items().first());
    f.makeStore();
    QVERIFY(!QFileInfo::exists(LibraryStore::previewDirectory()));
}

void ItemActionsTest::unwritablePreviewIsNone()
{
    StoreFixture f;
    f.ingest(ClipContent::text("no room"));
    QDir(LibraryStore::previewDirectory()).removeRecursively();
    // A plain file in the folder's place makes creating the folder fail, even for a user whom
    // permission bits would not stop.
    QFile blocker(LibraryStore::previewDirectory());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!f.store->previewURL(f.store->items().first()));
    // Removed again, because the path is shared by the tests that follow.
    QVERIFY(blocker.remove());
}

void ItemActionsTest::clearingPreviewsNeverFollowsLinks()
{
    StoreFixture f;
    QTemporaryDir outside;
    QFile keep(outside.filePath("keep.txt"));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();

    f.ingest(ClipContent::text("linked"));
    const Item item = f.store->items().first();
    QDir().mkpath(LibraryStore::previewDirectory());
    // The item's preview folder is now a link to a foreign directory. Clearing the old preview
    // must remove the link itself and leave keep.txt in the target.
    QVERIFY(QFile::link(outside.path(), LibraryStore::previewDirectory() + "/" + item.id));
    f.store->previewURL(item);
    QVERIFY(QFileInfo::exists(outside.filePath("keep.txt")));
    // The link was replaced, so the new preview was not written through it into the outside
    // directory.
    QVERIFY(!QFileInfo(LibraryStore::previewDirectory() + "/" + item.id).isSymLink());

    // The whole preview folder as a link.
    QDir(LibraryStore::previewDirectory()).removeRecursively();
    QVERIFY(QFile::link(outside.path(), LibraryStore::previewDirectory()));
    // Building a store clears the preview folder, here a link, which must go without its target
    // being emptied.
    f.makeStore();
    QVERIFY(QFileInfo::exists(outside.filePath("keep.txt")));
    // This check follows links, and the target still exists, so a false answer means that the link
    // itself is gone.
    QVERIFY(!QFileInfo::exists(LibraryStore::previewDirectory()));
}

QTEST_MAIN(ItemActionsTest)
#include "tst_itemactions.moc"
