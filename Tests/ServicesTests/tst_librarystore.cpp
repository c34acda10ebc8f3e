/*
 * Drives a LibraryStore through captures, searches, edits, shared files and shutdown, then
 * compares what it publishes (listing, counts, selection, error message) with the database rows
 * and the files on disk. Apart from the two title tests, which call static functions, the tests
 * build their own StoreFixture and use its database handle to seed rows, plant failing triggers or
 * count without asking the store. The store answers asynchronously, so a test waits for a listing,
 * a signal or a QTRY macro before it reads a result. The tests write, rename and delete inside the
 * library folder, so the temporary home has to be in place before the first fixture.
 */
#include "LibraryReader.h"
#include "StoreFixture.h"

#include <QSemaphore>

#include <sqlite3.h>

#include <atomic>

// Qt Test runs the private slots in the order declared here and feeds a slot the rows of the slot
// with the same name plus _data, so the two names have to be changed together.
class LibraryStoreTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test function and so before a library path is
    // used.
    void initTestCase() { useTemporaryHome(); }
    void duplicates_data();
    void duplicates();
    void textAndLinkOfSameStringDiffer();
    void linkTitle_data();
    void linkTitle();
    void textTitle_data();
    void textTitle();
    void imageTitles_data();
    void imageTitles();
    void selectedSaveClearsFilterAndSearch();
    void unselectedSaveKeepsFilterAndSearch();
    void listingLimit_data();
    void listingLimit();
    void staleSelectionIsDropped();
    void supersededListingIsNeverPublished();
    void noteEditDuringSearchStaysInPlace();
    void editWhileOnlyCountsRunIsNotReplayed();
    void countsOnlyWhenTheyCanChange();
    void failingInsertLeavesNoFiles();
    void imagesThatAreNotWhatTheyClaimAreRefused_data();
    void imagesThatAreNotWhatTheyClaimAreRefused();
    void quitFinishesQueuedCaptures();
    void handOffFileGoesOnceCommitted_data();
    void handOffFileGoesOnceCommitted();
    void leftoverSharesImportOldestFirst();
    void sweepRemovesOnlyInterruptedWrites();
    void copyWithoutItsLogKeepsEveryImage();
    void movedLibraryRefusesAndKeepsTheHandOff_data();
    void movedLibraryRefusesAndKeepsTheHandOff();
    void failedCapturesAreStoredOnceTheLockGoes_data();
    void failedCapturesAreStoredOnceTheLockGoes();
};

namespace {

// A write lock on the library held by another program until released.
struct ForeignWriteLock {
    // Null once released, which is what lets release() run a second time.
    sqlite3 *db = nullptr;
    // BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN would take none before its first
    // write, and the captures under test would go through.
    ForeignWriteLock()
    {
        sqlite3_open(QFile::encodeName(TrovellaPaths::database()).constData(), &db);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    // The handle is set to null as it is closed, so the destructor after an explicit release
    // closes null, which SQLite accepts as a no-op.
    void release()
    {
        sqlite3_close(std::exchange(db, nullptr)); // rolls the transaction back
    }
    // Covers a test that returns early at a failed check. With the lock declared after the
    // fixture, it goes before the store is torn down.
    ~ForeignWriteLock() { release(); }
};

// Backdates a file that already exists. ReadWrite opens it without truncating, so the stored bytes
// stay as they are. A failed QVERIFY returns from this helper, not from the calling test.
void setAge(const QString &path, int ageSeconds)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

// Creates or overwrites a file. An age of 0 leaves the modification time at now, which the sweep
// test uses for a write still under way.
void writeFile(const QString &path, const QByteArray &bytes, int ageSeconds = 0)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    // Flushed before the time is set, because bytes written out later would renew the modification
    // time.
    QVERIFY(file.flush());
    if (ageSeconds > 0)
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

} // namespace

// For images the kind is also the encoder's format name once in upper case, so a new image row
// needs a format the encoder knows.
void LibraryStoreTest::duplicates_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text") << "text";
    QTest::newRow("link") << "link";
    QTest::newRow("png image") << "png";
    QTest::newRow("jpeg stored as the same png") << "jpeg";
    QTest::newRow("gif") << "gif";
}

void LibraryStoreTest::duplicates()
{
    QFETCH(QString, kind);
    StoreFixture f;
    // A kind that is neither text nor link becomes an image, for example "gif" encoded as "GIF".
    // Both captures below use this one content, so their bytes are identical.
    const ClipContent content =
        kind == "text"   ? ClipContent::text("hello there")
        : kind == "link" ? ClipContent::link("https://example.com/a")
        : ClipContent::image(encodedImage(Qt::red, kind == "jpeg" ? "JPEG" : kind.toLatin1().toUpper().constData()));

    // Captured without selecting, so that a selection seen later can only come from the second
    // capture.
    f.ingest(content, CaptureMethod::clipboard, false);
    QCOMPARE(f.store->items().size(), 1);
    const Item first = f.store->items().first();
    QVERIFY(f.store->selectedID().isEmpty());
    const QStringList assets = filesIn(TrovellaPaths::assets());

    // The same content by another method and with selection asked for: the method must not make it
    // a new item.
    f.ingest(content, CaptureMethod::manual, true);
    QCOMPARE(f.db->counts().value(ItemFilter::all), 1);
    // (Text recognition may have updated the image meanwhile.)
    QCOMPARE(f.store->items().first().id, first.id);
    // The second capture selects the stored item and writes nothing.
    QCOMPARE(f.store->selectedID(), first.id);
    QCOMPARE(filesIn(TrovellaPaths::assets()), assets);
    // Text and links have no asset. For an image the folder must hold the one named file, and
    // hashing that file again must give the stored hash. In the jpeg row this tells the hash of
    // the stored file from one of the captured bytes.
    if (first.kind == ItemKind::image) {
        QCOMPARE(assets, QStringList{*first.assetName});
        // The hash is of the stored bytes.
        QCOMPARE(first.hash, Hashing::sha256(fileBytes(*first.assetPath())));
    }
}

// The kind is part of what makes a duplicate: one string captured as text and as a link gives two
// items.
void LibraryStoreTest::textAndLinkOfSameStringDiffer()
{
    StoreFixture f;
    f.ingest(ClipContent::text("https://example.com"));
    f.ingest(ClipContent::link("https://example.com"));
    QCOMPARE(f.store->items().size(), 2);
}

// The title is host plus path, without scheme, query and fragment. A string with no usable host is
// its own title.
void LibraryStoreTest::linkTitle_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("title");
    QTest::newRow("www and root path") << "https://www.example.com/" << "example.com";
    QTest::newRow("path kept, query and fragment dropped")
        << "https://example.com/docs/intro?x=1#top" << "example.com/docs/intro";
    QTest::newRow("host case kept") << "https://WWW.Example.COM/A" << "WWW.Example.COM/A";
    QTest::newRow("no host") << "mailto:someone@example.com" << "mailto:someone@example.com";
    QTest::newRow("not a url") << "https://exa mple.com/" << "https://exa mple.com/";
    // "example.com/" takes 12 characters, so 68 of the 100 path characters fit into 80, and the
    // ellipsis comes on top as the 81st.
    const QString path(100, u'p');
    QTest::newRow("long path cut at 80")
        << "https://example.com/" + path << "example.com/" + path.left(68) + QString::fromUtf8("…");
    // The cut belongs to the host and path form: these 107 characters come back whole.
    QTest::newRow("long text without host stays whole")
        << "mailto:" + path << "mailto:" + path;
}

void LibraryStoreTest::linkTitle()
{
    QFETCH(QString, link);
    QFETCH(QString, title);
    QCOMPARE(LibraryStore::linkTitle(link), title);
}

// The title is the first line that is not empty, trimmed and cut after 80 characters.
void LibraryStoreTest::textTitle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    const QString eighty(80, u'a');
    QTest::newRow("first line") << "first line\nsecond" << "first line";
    // The empty lines made by \r\n and \n are passed over before the spaces around "hello" are
    // trimmed.
    QTest::newRow("leading blank lines skipped") << "\r\n\n  hello  \nworld" << "hello";
    // U+2028 and, in the next row, U+0085 end a line just as \n does.
    QTest::newRow("line separator") << QString::fromUtf8("one\u2028two") << "one";
    QTest::newRow("next line") << QString::fromUtf8("one\u0085two") << "one";
    // A line of spaces is not empty, so it is chosen and then trimmed to nothing. The title does
    // not move on to "second".
    QTest::newRow("spaces-only first line") << "   \nsecond" << "";
    QTest::newRow("tabs trimmed") << "\tx\t" << "x";
    QTest::newRow("80 stay whole") << eighty << eighty;
    // The 81st character is replaced by an ellipsis, so a cut title is 81 characters long, one
    // more than the longest title left whole.
    QTest::newRow("81 are cut") << eighty + "b\nmore" << eighty + QString::fromUtf8("…");
    // A flag is one character of the 80.
    const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA");
    // The flag is two code points in four UTF-16 units. 79 letters and the flag make 80 characters
    // but 83 units, so z is the first character cut. A cut at 80 units would split a surrogate
    // pair inside the flag.
    QTest::newRow("characters, not code units")
        << QString(79, u'a') + flag + "z" << QString(79, u'a') + flag + QString::fromUtf8("…");
    // With no line to choose, the text itself comes back unchanged as the title.
    QTest::newRow("only line breaks") << "\n\n" << "\n\n";
}

void LibraryStoreTest::textTitle()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QCOMPARE(LibraryStore::textTitle(text), title);
}

// The title is a word for the capture, followed by "from" and the app when there is a source. The
// method goes through the table as an int and is cast back in the test.
void LibraryStoreTest::imageTitles_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("title");
    const int snip = int(CaptureMethod::snip), clip = int(CaptureMethod::clipboard);
    QTest::newRow("png from an app") << clip << QByteArray("PNG") << "Editor" << "Image from Editor";
    QTest::newRow("jpeg counts as image") << clip << QByteArray("JPEG") << "Editor" << "Image from Editor";
    QTest::newRow("gif from an app") << clip << QByteArray("GIF") << "Editor" << "GIF from Editor";
    QTest::newRow("snip from an app") << snip << QByteArray("PNG") << "Editor" << "Snip from Editor";
    // The method wins over the format: a snipped GIF is a "Snip", not a "GIF".
    QTest::newRow("gif snip") << snip << QByteArray("GIF") << "" << "Snip";
    QTest::newRow("png, no source") << clip << QByteArray("PNG") << "" << "Image";
    // "self" is a marker the test turns into the app's own identity. It is not used as a source
    // name.
    QTest::newRow("the app itself is no source")
        << clip << QByteArray("PNG") << "self" << "Image";
}

void LibraryStoreTest::imageTitles()
{
    QFETCH(int, method);
    QFETCH(QByteArray, format);
    QFETCH(QString, source);
    QFETCH(QString, title);
    StoreFixture f;
    // Stays empty for the rows without a source.
    std::optional<RunningApplication> app;
    // The desktop file name and the source's identifier are made equal, which is how the store can
    // tell that the capture came from the app itself.
    if (source == "self") {
        QGuiApplication::setDesktopFileName("org.trovella.Trovella");
        app = RunningApplication{QStringLiteral("org.trovella.Trovella"), QStringLiteral("Trovella"), 1};
    } else if (!source.isEmpty()) {
        app = RunningApplication{QStringLiteral("org.example.Editor"), source, 1};
    }
    f.ingest(ClipContent::image(encodedImage(Qt::blue, format.constData())),
             CaptureMethod(method), false, app);
    // Reset before the first check, since a failing QCOMPARE returns at once and would leave the
    // name set for the rows that follow.
    QGuiApplication::setDesktopFileName(QString());
    QCOMPARE(f.store->items().size(), 1);
    const Item item = f.store->items().first();
    QCOMPARE(item.title, title);
    // The app's own captures are stored with neither name nor identifier, the same as captures
    // without a source.
    QCOMPARE(item.sourceApp.has_value(), !source.isEmpty() && source != "self");
    QCOMPARE(item.sourceBundleID.has_value(), item.sourceApp.has_value());
    QCOMPARE(item.assetName->endsWith(".gif"), format == "GIF");
    // The GIF test image measures 1 x 1, the other formats 40 x 30.
    QCOMPARE(item.width, format == "GIF" ? 1 : 40);
    QCOMPARE(item.height, format == "GIF" ? 1 : 30);
    QVERIFY(!item.ocrDone);
    QVERIFY(QFileInfo::exists(*item.thumbPath()));
    if (method == int(CaptureMethod::snip)) {
        // The listing leaves out the recognised text and the description, empty here as yet.
        Item snip = f.store->lastSnip().value();
        // lastSnip gives the complete item and the listing an incomplete one. With that flag
        // levelled, the two can be compared as a whole.
        QVERIFY(snip.complete);
        snip.complete = false;
        QCOMPARE(snip, item);
    }
}

void LibraryStoreTest::selectedSaveClearsFilterAndSearch()
{
    StoreFixture f;
    f.ingest(ClipContent::link("https://example.com/x"));
    // The filter and the search each start a listing. Waiting after both means the save below
    // meets a settled store.
    f.store->setFilter(ItemFilter::links);
    QVERIFY(waitForListing(*f.store));
    f.store->setSearchText("example");
    QVERIFY(waitForListing(*f.store));
    QCOMPARE(f.store->items().size(), 1);

    // The image is no link and has no "example" in it, so it would be hidden by either setting.
    // Two listed items show that both were cleared and the listing was read again.
    f.ingest(ClipContent::image(encodedImage(Qt::green, "PNG")), CaptureMethod::snip, true);
    QCOMPARE(f.store->searchText(), QString());
    QCOMPARE(f.store->filter(), ItemFilter::all);
    QCOMPARE(f.store->items().size(), 2);
    QCOMPARE(f.store->selectedItem()->kind, ItemKind::image);
}

// The counterpart of the test above: a capture that does not ask for selection must not disturb
// what the user is looking at.
void LibraryStoreTest::unselectedSaveKeepsFilterAndSearch()
{
    StoreFixture f;
    f.ingest(ClipContent::text("alpha"), CaptureMethod::manual, true);
    const QString selected = f.store->selectedID();
    f.store->setSearchText("alpha");
    QVERIFY(waitForListing(*f.store));
    // "beta" does not match the search, so the listing stays at one item. The counts cover the
    // whole library, not the search, and go to 2.
    f.ingest(ClipContent::text("beta"), CaptureMethod::clipboard, false);
    QCOMPARE(f.store->searchText(), QStringLiteral("alpha"));
    QCOMPARE(f.store->selectedID(), selected);
    QCOMPARE(f.store->items().size(), 1);
    QCOMPARE(f.store->counts().value(ItemFilter::all), 2);
}

// The two rows sit on either side of the limit: 5000 items are all listed, while with 5001 one is
// left out and hasMoreItems turns true.
void LibraryStoreTest::listingLimit_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("listed");
    QTest::addColumn<bool>("more");
    QTest::newRow("5000") << 5000 << 5000 << false;
    QTest::newRow("5001") << 5001 << 5000 << true;
}

void LibraryStoreTest::listingLimit()
{
    QFETCH(int, stored);
    QFETCH(int, listed);
    QFETCH(bool, more);
    StoreFixture f;
    const QList<Item> items = f.insertTexts(stored);
    QCOMPARE(f.store->items().size(), listed);
    QCOMPARE(f.store->hasMoreItems(), more);
    QCOMPARE(f.store->items().first().id, items.last().id); // newest first
    // The count is not capped: with 5001 stored it says 5001 beside a listing of 5000.
    QCOMPARE(f.store->counts().value(ItemFilter::all), stored);
}

void LibraryStoreTest::staleSelectionIsDropped()
{
    StoreFixture f;
    f.insertTexts(2);
    f.store->setSelectedID(f.store->items().first().id);
    // First the opposite case: a selection whose item is still listed survives a reload.
    f.store->reload();
    QVERIFY(waitForListing(*f.store));
    QVERIFY(!f.store->selectedID().isEmpty());
    // No item has this id. The selection is checked against the listing when that arrives, so it
    // is empty after the reload.
    f.store->setSelectedID("k222222222");
    f.store->reload();
    QVERIFY(waitForListing(*f.store));
    QVERIFY(f.store->selectedID().isEmpty());
}

void LibraryStoreTest::supersededListingIsNeverPublished()
{
    StoreFixture f;
    // Many matches of one word make the first search slow; the second is quick.
    f.db->exec(QStringLiteral("BEGIN"));
    // The inserts share one transaction, since 30000 separate commits would be very slow. The
    // number in the text makes each hash different, so no row counts as a duplicate of another.
    for (int i = 0; i < 30000; ++i) {
        Item item;
        item.id = Item::newID();
        item.kind = ItemKind::text;
        item.method = CaptureMethod::manual;
        item.createdAt = 1000 + i;
        item.text = QStringLiteral("common word %1").arg(i);
        item.title = item.text;
        item.hash = Hashing::sha256(item.text);
        item.ocrDone = true;
        f.db->insert(item);
    }
    f.db->exec(QStringLiteral("COMMIT"));
    // The rows went in through the database handle, so the store learns of them here, before the
    // recorder below is connected.
    f.reload();

    QList<QList<Item>> published;
    QObject::connect(f.store.get(), &LibraryStore::itemsChanged,
                     [&] { published.append(f.store->items()); });
    // The two searches follow each other without a turn of the event loop, so the first is out of
    // date before its result can arrive.
    f.store->setSearchText("common");
    f.store->setSearchText("29999");
    QVERIFY(waitForListing(*f.store));
    // Exactly one listing may be published. "29999" occurs in the last text alone, so a listing
    // with more items would be that of "common".
    QCOMPARE(published.size(), 1);
    QCOMPARE(published.first().size(), 1);
    QCOMPARE(published.first().first().text, QStringLiteral("common word 29999"));
}

void LibraryStoreTest::noteEditDuringSearchStaysInPlace()
{
    StoreFixture f;
    f.ingest(ClipContent::text("apple one"));
    f.ingest(ClipContent::text("apple two"));
    f.ingest(ClipContent::text("apple three"));
    f.store->setSearchText("apple");
    QVERIFY(waitForListing(*f.store));
    const QList<Item> before = f.store->items();
    QCOMPARE(before.size(), 3);
    // The item ranked last is edited, because a move to the front would then be plain to see.
    const Item last = before.last();

    QSignalSpy counts(f.store.get(), &LibraryStore::countsChanged);
    QSignalSpy listings(f.store.get(), &LibraryStore::listingPublished);
    // A note that matches would rank the item first if the search ran again.
    f.store->setNote(last.id, "apple apple apple");
    // The edit is put into the published listing directly and starts no search. The short wait
    // after this gives a stray listing time to show up.
    QVERIFY(!f.store->isListing());
    QTest::qWait(50);
    QCOMPARE(listings.count(), 0);
    QCOMPARE(counts.count(), 0);
    QCOMPARE(f.store->items().size(), 3);
    QCOMPARE(f.store->items().last().id, last.id);
    QCOMPARE(f.store->items().last().note, QStringLiteral("apple apple apple"));

    // A new search text ranks it by the note.
    f.store->setSearchText("apple ");
    QVERIFY(waitForListing(*f.store));
    QCOMPARE(f.store->items().first().id, last.id);
    // A note changes no count, so the counts are not announced at any point.
    QCOMPARE(counts.count(), 0);
}

// An edit made while only the counts are being read has no listing to
// reach; a later listing must not lay it over a newer edit.
void LibraryStoreTest::editWhileOnlyCountsRunIsNotReplayed()
{
    StoreFixture f;
    f.insertTexts(20);
    f.ingest(ClipContent::text("needle in the library"));
    f.store->setSearchText("needle");
    QVERIFY(waitForListing(*f.store));
    QCOMPARE(f.store->items().size(), 1);
    const QString id = f.store->items().first().id;

    // A favourite lists and counts again; the counts reader is held, so the
    // listing comes in alone and the edit below meets the counts under way.
    LibraryReader *counts = f.store->findChild<LibraryReader *>(QStringLiteral("trovella.counts"));
    QVERIFY(counts);
    // Atomic because the queued job sets it on the reader's thread while the test polls it.
    std::atomic_bool holding = false;
    QSemaphore hold;
    bool released = false;
    // Releases the semaphore once, however often it is called. The scope guard calls it too, so a
    // check that fails and returns early does not leave the reader blocked while the fixture is
    // torn down.
    const auto release = [&] {
        if (!std::exchange(released, true))
            hold.release();
    };
    const auto letGo = qScopeGuard(release);
    counts->queue([&](Database &) -> std::function<void()> {
        holding = true;
        hold.acquire();
        return {};
    });
    // The job has to occupy the reader before the favourite is toggled. Otherwise the count could
    // run first and there would be no gap to edit in.
    QTRY_VERIFY(holding);
    QSignalSpy items(f.store.get(), &LibraryStore::itemsChanged);
    f.store->toggleFavorite(f.store->items().first());
    QVERIFY(QTest::qWaitFor([&] { return items.count() > 0; }, 10000));
    // The items have arrived but the store still reports a listing, because the counts belong to
    // the same request.
    QVERIFY(f.store->isListing());

    // This edit falls into the gap: the listing is already published and the counts are still
    // held.
    f.store->setTitle(id, "first title");
    release();
    QVERIFY(waitForListing(*f.store));
    // The newer edit is made with nothing under way. If the first were still remembered, the next
    // listing would put "first title" back.
    f.store->setTitle(id, "second title");
    QCOMPARE(f.store->items().first().title, QStringLiteral("second title"));
    // A shorter search text matches the same item and forces a fresh listing, which has to show
    // the second title.
    f.store->setSearchText("needl");
    QVERIFY(waitForListing(*f.store));
    QCOMPARE(f.store->items().size(), 1);
    QCOMPARE(f.store->items().first().title, QStringLiteral("second title"));
}

void LibraryStoreTest::countsOnlyWhenTheyCanChange()
{
    StoreFixture f;
    f.ingest(ClipContent::text("alpha"));
    QCOMPARE(f.store->counts().value(ItemFilter::all), 1);
    // Added behind the store's back: searching and filtering count nothing.
    Item other = f.store->items().first();
    // The copy keeps the text "alpha", so the search finds it. The new id and hash make it an item
    // of its own.
    other.id = Item::newID();
    other.hash = Hashing::sha256(QStringLiteral("other"));
    QVERIFY(f.db->insert(other));
    f.store->setSearchText("alpha");
    QVERIFY(waitForListing(*f.store));
    f.store->setFilter(ItemFilter::text);
    QVERIFY(waitForListing(*f.store));
    // The listing shows both rows while the count stays at the old 1, which proves that the counts
    // were not read again.
    QCOMPARE(f.store->items().size(), 2);
    QCOMPARE(f.store->counts().value(ItemFilter::all), 1);
    // A favourite changes the counts, so they are read again.
    f.store->toggleFavorite(f.store->items().first());
    QVERIFY(waitForListing(*f.store));
    QCOMPARE(f.store->counts().value(ItemFilter::all), 2);
    QCOMPARE(f.store->counts().value(ItemFilter::favorites), 1);
}

void LibraryStoreTest::failingInsertLeavesNoFiles()
{
    StoreFixture f;
    // RAISE(ABORT) makes each insert fail inside SQLite with this message, so the store takes its
    // ordinary path for a database error.
    f.db->exec("CREATE TRIGGER refuse BEFORE INSERT ON items BEGIN "
               "SELECT RAISE(ABORT, 'disk says 100% no'); END;");
    f.ingest(ClipContent::image(encodedImage(Qt::yellow, "PNG")), CaptureMethod::snip, true);
    // The error text is not read as a format: "%" stays.
    QCOMPARE(f.store->errorMessage(),
             QStringLiteral("Trovella could not save that item. disk says 100% no. "
                            "The item will be saved once the library can be written again."));
    // An image has an asset and a thumbnail besides its row. When the row is refused, neither file
    // may remain, as no item would name it.
    QVERIFY(filesIn(TrovellaPaths::assets()).isEmpty());
    QVERIFY(filesIn(TrovellaPaths::thumbs()).isEmpty());
    QVERIFY(f.store->items().isEmpty());
    QVERIFY(!f.store->lastSnip());

    // A second refusal gives the same single message; the texts do not pile up.
    f.ingest(ClipContent::text("also refused"));
    QCOMPARE(f.store->errorMessage(),
             QStringLiteral("Trovella could not save that item. disk says 100% no. "
                            "The item will be saved once the library can be written again."));
}

void LibraryStoreTest::imagesThatAreNotWhatTheyClaimAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QString tooLarge = QStringLiteral("The file couldn’t be opened because it is too large.");
    const QString corrupt = QStringLiteral("The file couldn’t be opened because it isn’t in the correct format.");

    QTest::newRow("not an image at all") << QByteArray("not an image at all") << corrupt;
    // 109 bytes: a 1-bit 60000 x 60000 PNG header with four rows of data.
    QTest::newRow("png bomb") << QByteArray::fromHex(
        "89504e470d0a1a0a0000000d494844520000ea600000ea600100000000a8a948ef000000344944415478daedc131010000"
        "00c2a0f54f6d094fa000000000000000000000000000000000000000000000000000000000007e0675340001bc834a2700"
        "00000049454e44ae426082") << tooLarge;
    // A 1 x 1 frame on a 65535 x 65535 logical screen: no reader decodes it.
    QTest::newRow("gif with a huge screen") << QByteArray::fromHex(
        "474946383961ffffffff800000000000ffffff21f904010000000"
        "02c00000000010001000002024401003b") << corrupt;
    // 300 x 200 in one colour, used below for its first bytes.
    const QByteArray png = encodedImage(Qt::blue, "PNG", {300, 200});
    QImage noisy(300, 200, QImage::Format_RGB32);
    // A fixed pattern that varies from pixel to pixel and compresses badly, so that half of the
    // file ends in the middle of the pixel data.
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + y * 7) % 256));
    QByteArray noisyPNG;
    QBuffer buffer(&noisyPNG);
    buffer.open(QIODevice::WriteOnly);
    noisy.save(&buffer, "PNG");
    QTest::newRow("truncated png") << noisyPNG.left(noisyPNG.size() / 2) << corrupt;
    // 33 bytes are the 8-byte PNG signature and the 25-byte header chunk. The size can be read,
    // but no pixel data follows.
    QTest::newRow("png without its data") << png.left(33) << corrupt;
}

void LibraryStoreTest::imagesThatAreNotWhatTheyClaimAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    StoreFixture f;
    f.ingest(ClipContent::image(bytes), CaptureMethod::clipboard, false);
    QVERIFY(f.store->items().isEmpty());
    // The message ends with the reason. It does not promise a later save as a failed insert does,
    // because trying the same bytes again cannot help.
    QCOMPARE(f.store->errorMessage(), QStringLiteral("Trovella could not save that item. ") + reason);
    QVERIFY(filesIn(TrovellaPaths::assets()).isEmpty());
    QVERIFY(filesIn(TrovellaPaths::thumbs()).isEmpty());
}

void LibraryStoreTest::quitFinishesQueuedCaptures()
{
    StoreFixture f;
    // The red value runs from 0 to 190 in steps of 10, so no image is a duplicate of another. They
    // go straight to the store without waiting, which leaves a queue for the shutdown to finish.
    for (int i = 0; i < 20; ++i)
        f.store->ingest(ClipContent::image(encodedImage(QColor(i * 10, 0, 0), "PNG", {800, 600})),
                        CaptureMethod::clipboard, std::nullopt, false);
    f.store->shutdown();
    // Read straight after shutdown() returns, so the rows and the files have to be complete by
    // then.
    QCOMPARE(f.db->counts().value(ItemFilter::images), 20);
    QCOMPARE(filesIn(TrovellaPaths::assets()).size(), 20);
    // Captures after the quit are dropped, not crashed on.
    f.store->ingest(ClipContent::text("late"), CaptureMethod::clipboard, std::nullopt, false);
    // Gives the late capture a chance to be stored before the count shows that it was not.
    QCoreApplication::processEvents();
    QCOMPARE(f.db->counts().value(ItemFilter::text), 0);
}

// A file is deleted once its content is stored or refused for good, and kept when a later try
// could succeed.
void LibraryStoreTest::handOffFileGoesOnceCommitted_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("failInsert");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("kept");
    QTest::newRow("text") << "A.trovellatext" << QByteArray("shared words") << false << true << false;
    QTest::newRow("image") << "B.trovellaimage" << encodedImage(Qt::green, "PNG") << false << true << false;
    QTest::newRow("insert fails: kept for the next start")
        << "C.trovellatext" << QByteArray("shared words") << true << false << true;
    // A lone \xe9 byte is not valid UTF-8, so this file can never be read as text and is not kept.
    QTest::newRow("text refused") << "D.trovellatext" << QByteArray("caf\xe9") << false << false << false;
    QTest::newRow("image refused") << "E.trovellaimage" << QByteArray("no picture") << false << false << false;
}

void LibraryStoreTest::handOffFileGoesOnceCommitted()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, failInsert);
    QFETCH(bool, stored);
    QFETCH(bool, kept);
    StoreFixture f;
    QVERIFY(QDir().mkpath(LibraryStore::handOffFolder()));
    const QString path = LibraryStore::handOffFolder() + "/" + name;
    writeFile(path, bytes);
    if (failInsert)
        f.db->exec("CREATE TRIGGER refuse BEFORE INSERT ON items BEGIN SELECT RAISE(ABORT, 'disk full'); END;");

    f.store->importShare(QUrl::fromLocalFile(path));
    // Ends on success or on an error, whichever comes, so a row with the wrong outcome fails at
    // the checks below instead of timing out.
    QTRY_VERIFY(!f.store->items().isEmpty() || !f.store->errorMessage().isEmpty());
    QCOMPARE(f.store->items().size(), stored ? 1 : 0);
    QCOMPARE(f.store->errorMessage().isEmpty(), stored);
    // Checked without a further wait: the file has to be dealt with by the time the outcome is
    // visible.
    QCOMPARE(QFileInfo::exists(path), kept);
}

void LibraryStoreTest::leftoverSharesImportOldestFirst()
{
    StoreFixture f;
    const QString folder = LibraryStore::handOffFolder();
    QVERIFY(QDir().mkpath(folder));
    // The ages of 300, 100 and 10 seconds set the import order: "first", the image, "third". The
    // files are written in another order.
    writeFile(folder + "/3B3B3B3B-0000-0000-0000-000000000000.trovellatext", "third", 10);
    writeFile(folder + "/1A1A1A1A-0000-0000-0000-000000000000.trovellatext", "first", 300);
    writeFile(folder + "/2C2C2C2C-0000-0000-0000-000000000000.trovellaimage", encodedImage(Qt::red, "PNG"), 100);
    // The leading dot and the .part ending mark a file the sender has not finished, which the
    // import has to leave alone.
    const QString partial = ".4D4D4D4D-0000-0000-0000-000000000000.trovellatext.part";
    writeFile(folder + "/" + partial, "still being written");

    f.store->importLeftoverShares();
    // The same file handed over again by a later launch meanwhile.
    f.store->importShare(QUrl::fromLocalFile(folder + "/1A1A1A1A-0000-0000-0000-000000000000.trovellatext"));
    // The partial file is all that may remain in the folder.
    QTRY_COMPARE(filesIn(folder), QStringList{partial});
    QTRY_COMPARE(f.store->items().size(), 3);
    // Leaves time for a wrong second import of the same file, which would show as a fourth item or
    // as an error about a file that is gone.
    QTest::qWait(50);
    QCOMPARE(f.db->counts().value(ItemFilter::all), 3);
    QCOMPARE(f.store->errorMessage(), QString());
    // The database lists the newest first, so the reversed list is in the order of storing.
    QList<Item> items = f.db->items(ItemFilter::all, QString(), 10);
    std::reverse(items.begin(), items.end());
    QCOMPARE(items.at(0).text, QStringLiteral("first"));
    QCOMPARE(items.at(1).kind, ItemKind::image);
    QCOMPARE(items.at(2).text, QStringLiteral("third"));
}

void LibraryStoreTest::sweepRemovesOnlyInterruptedWrites()
{
    StoreFixture f;
    f.ingest(ClipContent::image(encodedImage(Qt::red, "PNG")), CaptureMethod::manual);
    const Item item = f.store->items().first();
    const QString assets = TrovellaPaths::assets(), thumbs = TrovellaPaths::thumbs();
    // The item's own files are made old too, so that their survival is not owed to their age.
    setAge(*item.assetPath(), 600);
    setAge(*item.thumbPath(), 600);
    // Files no item names: a user's picture and thumbnail stay.
    writeFile(assets + "/korphan001.png", encodedImage(Qt::blue, "PNG"), 120);
    writeFile(thumbs + "/korphan001.jpg", "thumb", 120);
    // Old and oddly named, but without the leading dot and the trovella-part marker, so it is not
    // one of the store's own temporaries.
    writeFile(assets + "/korphan002.png.Ab12Cd", "not our temporary", 120);
    // Interrupted writes go; one still under way (too new) stays.
    writeFile(assets + "/.korphan003.png.trovella-part-Ab12Cd34", "partial", 120);
    writeFile(thumbs + "/.korphan003.jpg.trovella-part-Zz99Yy88", "partial", 120);
    // It has the name of an interrupted write but was written just now, so its age alone saves it.
    writeFile(assets + "/.kfresh0001.png.trovella-part-Qq11Rr22", "being written");

    // The spy is connected before the sweep starts, so that a quick finish is not missed.
    QSignalSpy swept(f.store.get(), &LibraryStore::sweepFinished);
    f.store->removeInterruptedWrites();
    QVERIFY(swept.wait(10000));
    QStringList expected{*item.assetName, "korphan001.png", "korphan002.png.Ab12Cd",
                         ".kfresh0001.png.trovella-part-Qq11Rr22"};
    // Both lists are sorted before they are compared, since the order of the files in the folder
    // means nothing here.
    expected.sort();
    QStringList got = filesIn(assets);
    got.sort();
    QCOMPARE(got, expected);
    got = filesIn(thumbs);
    got.sort();
    expected = QStringList{item.id + ".jpg", "korphan001.jpg"};
    expected.sort();
    QCOMPARE(got, expected);
}

void LibraryStoreTest::copyWithoutItsLogKeepsEveryImage()
{
    // A library the app made, copied by a backup that leaves out the -wal
    // file while the rows are still in it.
    auto f = std::make_unique<StoreFixture>();
    for (const QColor color : {Qt::red, Qt::green, Qt::blue})
        f->ingest(ClipContent::image(encodedImage(color, "PNG")), CaptureMethod::clipboard);
    const QString database = TrovellaPaths::database();
    const QString copy = libraryHome().filePath("copy-without-log.sqlite");
    QFile::remove(copy);
    // Copied while the database is still open, because closing it would normally move the rows
    // from the log into the main file.
    QVERIFY(QFile::copy(database, copy));
    // The store goes before the database it uses, and both are closed before the files are
    // exchanged.
    f->store.reset();
    f->db.reset();
    // A log left beside the copy could be replayed into it and bring the rows back.
    for (const QString suffix : {"", "-wal", "-shm"})
        QFile::remove(database + suffix);
    QVERIFY(QFile::rename(copy, database));
    QStringList files;
    for (const QString &folder : {TrovellaPaths::assets(), TrovellaPaths::thumbs()})
        for (const QString &name : filesIn(folder)) {
            // Made older than a write under way, so the files cannot be spared merely for being
            // new.
            setAge(folder + "/" + name, 120);
            files << folder + "/" + name;
        }
    // Three images with an asset and a thumbnail each.
    QCOMPARE(files.size(), 6);

    // The next start on the copy, which holds none of the rows.
    Database db(database);
    // Confirms the premise: the library opens, yet it names none of the six files.
    QCOMPARE(db.counts().value(ItemFilter::all), 0);
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    LibraryStore store(db, pasteboard, LibraryStore::Platform{&workspace, std::make_shared<FakeTextRecognizer>()});
    QSignalSpy swept(&store, &LibraryStore::sweepFinished);
    store.removeInterruptedWrites();
    QVERIFY(swept.wait(10000));
    // A file without a row may be the last copy of a user's picture, so the sweep must not take a
    // missing row as leave to delete.
    for (const QString &file : std::as_const(files))
        QVERIFY2(QFileInfo::exists(file), qPrintable(file + " was deleted"));
}

void LibraryStoreTest::movedLibraryRefusesAndKeepsTheHandOff_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("kind");
    QTest::newRow("deleted, a shared text") << "delete" << "trovellatext";
    QTest::newRow("deleted, a shared image") << "delete" << "trovellaimage";
    QTest::newRow("moved with a link to a new folder, a shared text") << "link" << "trovellatext";
    QTest::newRow("moved with a link to a new folder, a shared image") << "link" << "trovellaimage";
}

void LibraryStoreTest::movedLibraryRefusesAndKeepsTheHandOff()
{
    QFETCH(QString, change);
    QFETCH(QString, kind);
    StoreFixture f;
    f.ingest(ClipContent::text("stored before"));
    const QString root = TrovellaPaths::root();
    const QString moved = root + ".moved", fresh = root + ".fresh";
    if (change == "delete") {
        // On Linux an open database file can still be written after it is deleted. A save would
        // seem to succeed and be lost, so the store has to notice that the folder is gone.
        QVERIFY(QDir(root).removeRecursively());
    } else {
        QVERIFY(QDir().rename(root, moved));
        QVERIFY(QDir().mkpath(fresh));
        // The old path now leads to a folder again, but to a different one, so it is not enough
        // for the store to find that the path exists.
        QVERIFY(QFile::link(fresh, root));
    }
    QVERIFY(QDir().mkpath(LibraryStore::handOffFolder()));
    const QString path = LibraryStore::handOffFolder() + "/1E1E1E1E-0000-0000-0000-000000000000." + kind;
    writeFile(path, kind == "trovellatext" ? QByteArray("shared after the move") : encodedImage(Qt::cyan, "PNG"));

    QSignalSpy done(f.store.get(), &LibraryStore::ingestFinished);
    f.store->importShare(QUrl::fromLocalFile(path));
    QVERIFY(done.wait(10000));
    const QString message = f.store->errorMessage();
    // The results are collected before the clean-up removes them and checked after it, because a
    // failed check returns and would leave the changed folder to the next row.
    const QStringList written = filesIn(root + "/assets") + filesIn(root + "/thumbs");
    const bool kept = QFileInfo::exists(path);
    // Put back for the next test.
    QFile::remove(path);
    // Removes the link itself. When the path is a real folder this does nothing, and the next line
    // deletes the folder.
    QFile::remove(root);
    QDir(root).removeRecursively();
    QDir(moved).removeRecursively();
    QDir(fresh).removeRecursively();

    QCOMPARE(message, QStringLiteral("Trovella could not save that item. The library folder was moved or deleted "
                                     "while Trovella was running; quit and reopen Trovella."));
    QVERIFY(kept);
    // Nothing may be written at the old path, neither into a recreated folder nor through the
    // link.
    QCOMPARE(written, QStringList());
}

void LibraryStoreTest::failedCapturesAreStoredOnceTheLockGoes_data()
{
    QTest::addColumn<bool>("byTimer");
    QTest::newRow("tried again on the timer") << true;
    QTest::newRow("tried again after the next stored capture") << false;
}

void LibraryStoreTest::failedCapturesAreStoredOnceTheLockGoes()
{
    QFETCH(bool, byTimer);
    StoreFixture f;
    // The second row sets an hour, so its retry cannot come from the timer and must be set off by
    // the next stored capture.
    f.store->setRetryInterval(byTimer ? std::chrono::milliseconds(300) : std::chrono::hours(1));
    QVERIFY(QDir().mkpath(LibraryStore::handOffFolder()));
    const QString share = LibraryStore::handOffFolder() + "/2F2F2F2F-0000-0000-0000-000000000000.trovellatext";
    writeFile(share, "shared while locked");

    // Another program holds the write lock past the busy time-out.
    ForeignWriteLock lock;
    QSignalSpy done(f.store.get(), &LibraryStore::ingestFinished);
    f.store->ingest(ClipContent::image(encodedImage(Qt::magenta, "PNG")), CaptureMethod::snip, std::nullopt, true);
    f.store->importShare(QUrl::fromLocalFile(share));
    // Both saves may have to sit out the busy time-out first, hence the long limit.
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 20000);
    QCOMPARE(f.store->errorMessage(), QStringLiteral("Trovella could not save that item. database is locked. "
                                                     "The item will be saved once the library can be written again."));
    // The shared file stays while its text is not committed.
    QVERIFY(QFileInfo::exists(share));
    lock.release();

    // The lock is gone, so this capture succeeds, and its success makes the store try the two
    // failed ones again.
    if (!byTimer)
        f.ingest(ClipContent::text("stored once the lock is gone"));
    // The snip and the shared text make 2; the extra capture in the second row makes 3.
    QTRY_COMPARE_WITH_TIMEOUT(f.db->counts().value(ItemFilter::all), byTimer ? 2 : 3, 10000);
    QTRY_VERIFY(!QFileInfo::exists(share));
    // The retry stores the image once, not once for each try.
    QCOMPARE(f.db->counts().value(ItemFilter::images), 1);
    // The rows are in the database before the store has listed them, so the listing gets a wait of
    // its own.
    QTRY_COMPARE(f.store->items().size(), byTimer ? 2 : 3);
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// below.
QTEST_MAIN(LibraryStoreTest)
#include "tst_librarystore.moc"
