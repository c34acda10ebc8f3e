/*
 * Exercises Database against real SQLite files in temporary folders: how it creates, upgrades and
 * refuses files, then storing, searching, counting, error handling, threading and closing. Qt Test
 * calls the private slots in order of declaration and runs a slot once per row of the matching
 * "_data" slot. Each test builds its own library, so no state passes from one to the next. Where
 * the answer must not come from the class under test, a second, plain sqlite3 connection to the
 * same file reads the schema, version and journal mode, or builds files that Database would not
 * make. Scopes matter here: a connection closed by its block releases its locks before the next
 * step looks at the file.
 */
#include "CoreFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace {

// A raw connection beside the one under test.
struct RawConnection {
    // Owned by this object: opened in the constructor and closed in the destructor, so the
    // enclosing scope decides how long the connection exists.
    sqlite3 *db = nullptr;
    explicit RawConnection(const QString &path) { sqlite3_open(QFile::encodeName(path).constData(), &db); }
    ~RawConnection() { sqlite3_close(db); }
    int exec(const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    // Runs one query and flattens the result: columns joined by '|', rows by a newline, so two
    // rows of two columns read "a|b\nc|d". SQL NULL becomes empty text. A statement that fails to
    // prepare leaves stmt null, and stepping a null statement gives no row, so an error looks the
    // same as an empty result.
    QString text(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        QStringList rows;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
            rows << columns.join(QLatin1Char('|'));
        }
        sqlite3_finalize(stmt);
        return rows.join(QLatin1Char('\n'));
    }
    int version() { return text("PRAGMA user_version").toInt(); }
    // The name is pasted into the SQL unescaped, so pass plain table names. The temporary byte
    // array behind constData() lives until the full expression ends, which is after text() has
    // returned. Views and indexes of that name count as well, since the type is not tested.
    bool hasTable(const QString &name)
    {
        return !text(QStringLiteral("SELECT name FROM sqlite_schema WHERE name='%1'").arg(name).toUtf8().constData())
                    .isEmpty();
    }
};

} // namespace

class DatabaseTest : public QObject {
    Q_OBJECT

private slots:
    // Compares everything SQLite recorded about a new library with a stored text file, so a change
    // to a table, index or trigger must be matched by a change to schema.golden.
    void createdSchemaMatchesGolden()
    {
        TempLibrary library;
        RawConnection raw(library.path);
        QString dump = QStringLiteral("user_version=%1\njournal_mode=%2\n\n")
                           .arg(raw.version())
                           .arg(raw.text("PRAGMA journal_mode"));
        // IFNULL is needed because automatic indexes have a NULL sql column, and NULL would wipe
        // out the whole concatenated line. Sorting by name makes the dump independent of the order
        // in which objects were created.
        dump += raw.text("SELECT type || ' ' || name || ' ' || tbl_name || char(10) || IFNULL(sql, '') || char(10) "
                         "FROM sqlite_schema ORDER BY name");
        dump += QLatin1Char('\n');
        QFile golden(QStringLiteral(TROVELLA_TEST_DATA "/schema.golden"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const QString expected = QString::fromUtf8(golden.readAll());
        // Prints the full dump before the comparison fails, so that it can be read and set against
        // the golden file as a whole.
        if (dump != expected)
            qWarning().noquote() << "created schema:\n" << dump;
        QCOMPARE(dump, expected);
    }

    void migration_data()
    {
        QTest::addColumn<QString>("prepare"); // run on a new library before reopening; empty: no file
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("connectionTables");
        QTest::newRow("fresh file") << QString() << 2 << true;
        // Turns a current library back into an older one: the two connection tables go and the
        // version number drops to 1, while items and its search index stay.
        QTest::newRow("version 1")
            << "DROP TABLE connection_seen; DROP TABLE connections; PRAGMA user_version=1;" << 2 << true;
        // Version 0 is also what a blank or foreign file reports, so the opener has to recognise
        // this one by the objects it still holds and add the missing ones.
        QTest::newRow("version 0 with some objects")
            << "DROP TABLE connection_seen; DROP TABLE connections; DROP TABLE items_fts; PRAGMA user_version=0;"
            << 2 << true;
    }
    void migration()
    {
        QFETCH(QString, prepare);
        QFETCH(int, version);
        QFETCH(bool, connectionTables);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trovella.sqlite"));
        const Item kept = makeItem(ItemKind::text, QStringLiteral("kept across opens"));
        // The block ends before the reopening below, so the first connection is closed by then.
        // The item goes in before the script runs, which lets the last check show that the upgrade
        // kept existing rows.
        if (!prepare.isEmpty()) {
            Database first(path);
            QVERIFY(first.insert(kept));
            first.exec(prepare);
        }
        Database db(path);
        RawConnection raw(path);
        QCOMPARE(raw.version(), version);
        QCOMPARE(raw.hasTable(QStringLiteral("connections")), connectionTables);
        QCOMPARE(raw.hasTable(QStringLiteral("connection_seen")), connectionTables);
        // WAL mode is recorded in the file itself, which is why a separate connection can see what
        // Database chose.
        QCOMPARE(raw.text("PRAGMA journal_mode"), QStringLiteral("wal"));
        if (!prepare.isEmpty())
            QCOMPARE(db.item(kept.id), kept);
    }

    // The first three scripts leave user_version at 0 and must be refused for their contents. The
    // last two carry a version above 2 and must be refused for that number.
    void foreignAndNewerFilesAreRefusedUntouched_data()
    {
        QTest::addColumn<QByteArray>("script"); // builds the file in rollback-journal mode
        QTest::addColumn<QString>("reason");
        const QString foreign = QStringLiteral("it is not a Trovella library.");
        const QString newer = QStringLiteral("a newer version of Trovella made it.");
        QTest::newRow("another program's tables")
            << QByteArray("CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'x');")
            << foreign;
        QTest::newRow("another program's items table")
            << QByteArray("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO items VALUES (1, 'x');")
            << foreign;
        // The table has the column names that rowReadingNeverFails also uses for items, so a
        // familiar items table is not enough when an unknown object stands beside it.
        QTest::newRow("a view beside our items")
            << QByteArray("CREATE TABLE items(pk INTEGER PRIMARY KEY AUTOINCREMENT, id, kind, method, created_at, "
                          "title, text, asset, width, height, source_app, source_bundle, hash, note, ocr, "
                          "description, favorite, ocr_done); CREATE VIEW recent AS SELECT * FROM items;")
            << foreign;
        QTest::newRow("version 7")
            << QByteArray("CREATE TABLE items(id TEXT); PRAGMA user_version=7;") << newer;
        // The table has no id column, yet the expected reason is still the newer version: the
        // number decides before the shape of the tables does.
        QTest::newRow("version 9 with a renamed column")
            << QByteArray("CREATE TABLE items(pk INTEGER PRIMARY KEY, uid TEXT); PRAGMA user_version=9;") << newer;
    }
    // A refusal must come before any write. Even a switch to WAL would alter the file header, so
    // the test compares the bytes from before and after the attempt.
    void foreignAndNewerFilesAreRefusedUntouched()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trovella.sqlite"));
        {
            // Closed at the end of this block, so everything is in the main file and no lock
            // remains when the bytes are read.
            RawConnection raw(path);
            QCOMPARE(raw.exec(script.constData()), SQLITE_OK);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        try {
            // Opening must throw. If it does not, QFAIL records the failure and leaves the
            // function, so the checks below run only after a refusal.
            Database db(path);
            QFAIL("opened the file");
        } catch (const DBError &error) {
            QCOMPARE(error.description(), QStringLiteral("Could not open library at ") + path + QStringLiteral(": ") + reason);
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // A leftover -wal file would show that the refused file had been put into WAL mode on the
        // way.
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
        // Opened after the byte comparison, so that this connection cannot affect it. "delete" is
        // SQLite's default rollback-journal mode, the one the script left behind.
        RawConnection raw(path);
        QCOMPARE(raw.text("PRAGMA journal_mode"), QStringLiteral("delete"));
    }

    // SQLite reads a file of zero bytes as a database with no objects and version 0. Unlike the
    // foreign files above it holds nothing to protect, so it is set up as a new library.
    void emptyFileBecomesALibrary()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trovella.sqlite"));
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        Database db(path);
        RawConnection raw(path);
        QCOMPARE(raw.version(), 2);
    }

    // The second argument asks for a read-only open, which must not create anything: the error
    // carries SQLite's own message, and the path must still be free afterwards.
    void readOnlyOpenOfMissingFileFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing.sqlite"));
        try {
            Database db(path, true);
            QFAIL("opened a missing file");
        } catch (const DBError &error) {
            QCOMPARE(error.description(), QStringLiteral("Could not open library at ") + path
                                              + QStringLiteral(": unable to open database file"));
        }
        QVERIFY(!QFileInfo::exists(path));
    }

    // A constructor that throws never gets its destructor run, so the connection and any
    // transaction it began must be released on the way out. The test makes an upgrade fail, then
    // checks that the file is unchanged and unlocked.
    void failedMigrationLeavesNothingOpen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trovella.sqlite"));
        {
            Database first(path);
            first.exec(QStringLiteral("DROP TABLE connection_seen; DROP TABLE connections; PRAGMA user_version=1;"));
        }
        {
            // Another writer holds the write lock past the busy time-out.
            RawConnection other(path);
            // BEGIN IMMEDIATE takes the write lock without changing anything. The upgrade from
            // version 1 has to write, so it waits for the lock and then fails.
            QCOMPARE(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
            // The braces matter: Database(path) as a statement would declare a variable called
            // path instead of opening the file.
            QVERIFY_THROWS_EXCEPTION(DBError, Database{path});
            QCOMPARE(other.exec("COMMIT"), SQLITE_OK);
        }
        RawConnection raw(path);
        QCOMPARE(raw.version(), 1);
        QVERIFY(!raw.hasTable(QStringLiteral("connections")));
        // Nothing holds a lock or an open transaction on the file now.
        QCOMPARE(raw.exec("BEGIN IMMEDIATE; CREATE TABLE probe(x); ROLLBACK;"), SQLITE_OK);
        Database again(path);
        QCOMPARE(raw.version(), 2);
    }

    // A refused insert returns false rather than throwing. Three cases are covered: the same item
    // again, equal content in a second item, and different content under an id already in use.
    void insertRefusesDuplicates()
    {
        TempLibrary library;
        Database &db = *library.db;
        const Item item = makeItem(ItemKind::text, QStringLiteral("hello"));
        QVERIFY(db.insert(item));
        QVERIFY(!db.insert(item));
        Item sameHash = makeItem(ItemKind::text, QStringLiteral("hello"));
        QVERIFY(!db.insert(sameHash));
        Item sameID = makeItem(ItemKind::text, QStringLiteral("other"));
        sameID.id = item.id;
        QVERIFY(!db.insert(sameID));
        QCOMPARE(db.counts().value(ItemFilter::all), 1);
        // The stored item must be the first one, unaltered. An insert that replaced on conflict
        // would have left the text "other" under this id.
        QCOMPARE(db.item(item.id), item);
        QCOMPARE(db.itemByHash(item.hash), item);
        QCOMPARE(db.item(QStringLiteral("kmissing")), std::nullopt);
    }

    // The generator is passed in so that collisions can be forced: the first two draws are taken,
    // the third is free.
    void newItemIDSkipsStoredIDs()
    {
        TempLibrary library;
        const Item stored = makeItem(ItemKind::image, QStringLiteral("stored"));
        QVERIFY(library.db->insert(stored));
        QStringList draws{stored.id, stored.id, QStringLiteral("kfresh2345")};
        const QString id = library.db->newItemID([&] { return draws.takeFirst(); });
        QCOMPARE(id, QStringLiteral("kfresh2345"));
        // An empty list proves that all three values were drawn, so neither collision was accepted
        // or skipped. A fourth draw would have nothing to take.
        QVERIFY(draws.isEmpty());
        QCOMPARE(library.db->newItemID().size(), 10);
    }

    // Uses values that a careless column binding would damage: a fractional time, text outside
    // ASCII, a favourite flag and sizes set by hand. The check depends on Item's equality
    // comparing all these fields.
    void roundTripKeepsEveryField()
    {
        TempLibrary library;
        Item item = makeItem(ItemKind::image, QStringLiteral("pixels"), 1234.5678, QStringLiteral("Tïtle"));
        item.method = CaptureMethod::snip;
        item.sourceApp = QStringLiteral("Files");
        item.sourceBundleID = QStringLiteral("org.gnome.Nautilus");
        item.note = QStringLiteral("note \u2603");
        item.ocrText = QStringLiteral("ocr");
        item.aiDescription = QStringLiteral("described");
        item.favorite = true;
        item.width = 8000;
        item.height = 5000;
        QVERIFY(library.db->insert(item));
        QCOMPARE(library.db->item(item.id), item);
    }

    // Columns declared without a type keep whatever was stored, so text, blobs and fractions turn
    // up where numbers or strings are expected. Reading must replace odd values with defaults and
    // never throw.
    void rowReadingNeverFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("loose.sqlite"));
        {
            // A table without the usual constraints, as a damaged or foreign file might hold.
            RawConnection raw(path);
            // The first row has NULL in all columns but pk and id. In the second, 'video' and
            // 'robot' are unknown names and fall back to text and manual, '12.5' and '7' are
            // numbers held as text, 8.9 is cut to 8, and the flags 7 and 2 count as true. Version
            // 2 marks the file as current.
            QCOMPARE(raw.exec("CREATE TABLE items(pk INTEGER PRIMARY KEY, id, kind, method, created_at, title, text, "
                              "asset, width, height, source_app, source_bundle, hash, note, ocr, description, "
                              "favorite, ocr_done);"
                              "INSERT INTO items(id) VALUES ('knull');"
                              "INSERT INTO items VALUES (2, 'kodd', 'video', 'robot', '12.5', x'41ff42', "
                              "CAST(x'61e282' AS TEXT), 'a.png', '7', 8.9, 'App', NULL, 'h', '', '', '', 7, 2);"
                              "PRAGMA user_version=2;"),
                     SQLITE_OK);
        }
        Database db(path, true);
        const std::optional<Item> empty = db.item(QStringLiteral("knull"));
        QVERIFY(empty);
        QCOMPARE(empty->kind, ItemKind::text);
        QCOMPARE(empty->method, CaptureMethod::manual);
        QCOMPARE(empty->title, QString());
        QCOMPARE(empty->assetName, std::nullopt);
        QCOMPARE(empty->favorite, false);

        const std::optional<Item> odd = db.item(QStringLiteral("kodd"));
        QVERIFY(odd);
        QCOMPARE(odd->kind, ItemKind::text);
        QCOMPARE(odd->method, CaptureMethod::manual);
        QCOMPARE(odd->createdAt, 12.5);
        // The title is the blob 41 FF 42: FF can never occur in UTF-8, so it becomes one U+FFFD
        // between A and B.
        QCOMPARE(odd->title, QStringLiteral("A\uFFFDB"));
        // Bad bytes become U+FFFD (Qt gives one per byte of a cut sequence).
        QVERIFY(odd->text.startsWith(QStringLiteral("a\uFFFD")));
        // The stored bytes are 61 E2 82, an 'a' and the first two bytes of a three-byte character.
        // However many replacement characters come out, nothing else may follow the 'a'.
        QVERIFY(QString(odd->text.mid(1)).count(QChar(0xFFFD)) == odd->text.size() - 1);
        QCOMPARE(odd->assetName, QStringLiteral("a.png"));
        QCOMPARE(odd->width, 7);
        QCOMPARE(odd->height, 8);
        QCOMPARE(odd->sourceApp, QStringLiteral("App"));
        QCOMPARE(odd->sourceBundleID, std::nullopt);
        QVERIFY(odd->favorite);
        QVERIFY(odd->ocrDone);
    }

    // Follows two items through each edit and checks that the search index keeps step with the
    // table. Only the image waits for text recognition.
    void editsAndRecognisedText()
    {
        TempLibrary library;
        Database &db = *library.db;
        Item image = makeItem(ItemKind::image, QStringLiteral("a"));
        Item text = makeItem(ItemKind::text, QStringLiteral("plain words"));
        QVERIFY(db.insert(image));
        QVERIFY(db.insert(text));
        QCOMPARE(db.pendingOCR(), QList<Item>{image});

        // Recognition that finds no text still marks the item as done. Otherwise a picture without
        // words would stay in the pending list for good.
        db.setOCR(image.id, QString());
        QVERIFY(db.item(image.id)->ocrDone);
        QVERIFY(db.pendingOCR().isEmpty());

        db.setTitle(text.id, QStringLiteral("Quarterly zeppelin"));
        QCOMPARE(db.items(ItemFilter::all, QStringLiteral("zeppelin"), 10).size(), 1);
        db.setNote(text.id, QStringLiteral("marmalade"));
        QCOMPARE(db.items(ItemFilter::all, QStringLiteral("marmalade"), 10).size(), 1);
        db.setFavorite(text.id, true);
        QCOMPARE(db.counts().value(ItemFilter::favorites), 1);
        // The title must still be found after the note and the favourite flag have changed, so
        // those edits may not drop the other indexed text.
        QCOMPARE(db.items(ItemFilter::all, QStringLiteral("zeppelin"), 10).size(), 1);

        // Edits of a missing id are no failure.
        db.setNote(QStringLiteral("kmissing"), QStringLiteral("x"));
        db.deleteItem(QStringLiteral("kmissing"));

        db.deleteItem(text.id);
        QCOMPARE(db.item(text.id), std::nullopt);
        QVERIFY(db.items(ItemFilter::all, QStringLiteral("zeppelin"), 10).isEmpty());
        // Counts the index directly, since a search could hide a leftover entry whose item is
        // gone. The one row left belongs to the image.
        RawConnection raw(library.path);
        QCOMPARE(raw.text("SELECT COUNT(*) FROM items_fts"), QStringLiteral("1"));
    }

    void countsPerFilter()
    {
        TempLibrary library;
        Database &db = *library.db;
        const ItemCounts empty = db.counts();
        QCOMPARE(empty.size(), 6);
        // The default of -1 tells a missing key from a real zero, so an empty library has to
        // report 0 for each filter explicitly.
        for (ItemFilter filter : allItemFilters)
            QCOMPARE(empty.value(filter, -1), 0);

        Item snip = makeItem(ItemKind::image, QStringLiteral("s"));
        snip.method = CaptureMethod::snip;
        Item image = makeItem(ItemKind::image, QStringLiteral("i"));
        image.favorite = true;
        QVERIFY(db.insert(snip));
        QVERIFY(db.insert(image));
        QVERIFY(db.insert(makeItem(ItemKind::link, QStringLiteral("https://a.example"))));
        QVERIFY(db.insert(makeItem(ItemKind::text, QStringLiteral("t"))));
        // Filters overlap: the snip is also an image, giving 2 images, and the favourite is
        // counted under images too. The five narrower counts add up to 6 for 4 items.
        const ItemCounts counts = db.counts();
        QCOMPARE(counts.value(ItemFilter::all), 4);
        QCOMPARE(counts.value(ItemFilter::snips), 1);
        QCOMPARE(counts.value(ItemFilter::images), 2);
        QCOMPARE(counts.value(ItemFilter::links), 1);
        QCOMPARE(counts.value(ItemFilter::text), 1);
        QCOMPARE(counts.value(ItemFilter::favorites), 1);
    }

    // Errors must reach the caller as DBError with SQLite's own wording. "another row available"
    // is its text for the SQLITE_ROW result, which run() treats as a failure.
    void statementErrors()
    {
        TempLibrary library;
        Database &db = *library.db;
        try {
            db.run(QStringLiteral("SELECT 1"));
            QFAIL("run accepted a statement that yields rows");
        } catch (const DBError &error) {
            QCOMPARE(error.description(), QStringLiteral("another row available"));
        }
        try {
            db.exec(QStringLiteral("NOT SQL"));
            QFAIL("exec accepted a bad script");
        } catch (const DBError &error) {
            QCOMPARE(error.description(), QStringLiteral("near \"NOT\": syntax error"));
        }
        QVERIFY_THROWS_EXCEPTION(DBError, db.run(QStringLiteral("INSERT INTO nowhere VALUES (?)"), {1}));
        // The connection stays usable.
        QVERIFY(db.insert(makeItem(ItemKind::text, QStringLiteral("after errors"))));
    }

    // In WAL mode a reader keeps working while a writer is busy, and sees the last committed
    // state. This also needs insert() to join a transaction that is already open instead of
    // committing by itself.
    void readerSeesSnapshotWhileWriterHoldsTransaction()
    {
        TempLibrary library;
        Database &writer = *library.db;
        QVERIFY(writer.insert(makeItem(ItemKind::text, QStringLiteral("committed"))));
        Database reader(library.path, true);
        writer.exec(QStringLiteral("BEGIN IMMEDIATE"));
        QVERIFY(writer.insert(makeItem(ItemKind::text, QStringLiteral("pending"))));
        QCOMPARE(reader.counts().value(ItemFilter::all), 1);
        QCOMPARE(reader.items(ItemFilter::all, QStringLiteral("committed"), 10).size(), 1);
        QVERIFY(reader.items(ItemFilter::all, QStringLiteral("pending"), 10).isEmpty());
        writer.exec(QStringLiteral("COMMIT"));
        // The second count sees the new row only because the reader does not keep a read
        // transaction open between calls, which would pin it to the older snapshot.
        QCOMPARE(reader.counts().value(ItemFilter::all), 2);
    }

    // Both threads share one Database. SQLite keeps the change count per connection, so running a
    // statement and reading its count must not be interrupted by the other thread.
    void insertResultBelongsToItsOwnStatement()
    {
        // One thread adds new items while another offers duplicates: each
        // insert must read its own change count.
        TempLibrary library;
        Database &db = *library.db;
        const Item existing = makeItem(ItemKind::text, QStringLiteral("existing"));
        QVERIFY(db.insert(existing));
        // The threads only count mistakes, and the checks are made after both have joined, since a
        // failed QVERIFY would merely return from the lambda.
        std::atomic<int> wrongNew{0}, wrongDuplicate{0};
        std::thread adder([&] {
            for (int i = 0; i < 300; ++i)
                if (!db.insert(makeItem(ItemKind::text, QStringLiteral("new %1").arg(i))))
                    ++wrongNew;
        });
        std::thread duplicator([&] {
            for (int i = 0; i < 300; ++i) {
                // A fresh id with the old content, so the clash is over the hash and not the id.
                Item copy = existing;
                copy.id = Item::newID();
                if (db.insert(copy))
                    ++wrongDuplicate;
                db.counts();
            }
        });
        adder.join();
        duplicator.join();
        QCOMPARE(wrongNew.load(), 0);
        QCOMPARE(wrongDuplicate.load(), 0);
        // The existing item plus 300 new ones gives 301, with none of the 300 duplicates stored.
        QCOMPARE(db.counts().value(ItemFilter::all), 301);
    }

    // SQLite moves the log into the main file by itself when the last connection closes. With
    // another one open that does not happen, so close() has to see to it.
    void closeFoldsTheLogIntoTheFile()
    {
        // A reader of another connection is open, as the listing's are, so
        // the close is not the file's last one.
        TempLibrary library;
        Database reader(library.path, true);
        reader.counts();
        for (int i = 0; i < 5; ++i)
            QVERIFY(library.db->insert(makeItem(ItemKind::text, QStringLiteral("kept %1").arg(i))));
        library.db->close();
        // What a backup that leaves out the -wal file keeps.
        const QString copy = library.dir.filePath(QStringLiteral("copy.sqlite"));
        QVERIFY(QFile::copy(library.path, copy));
        // The copy has no log beside it, so all five rows must already have been in the main file.
        QCOMPARE(Database(copy, true).counts().value(ItemFilter::all), 5);
        try {
            library.db->counts();
            QFAIL("a closed library answered");
        } catch (const DBError &error) {
            QCOMPARE(error.description(), QStringLiteral("The library is closed."));
        }
        library.db->close(); // twice is harmless
    }

    // Each row names a change made behind an open library and tells whether the path still leads
    // to the very file that is open.
    void fileAtItsPath_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("atPath");
        QTest::newRow("untouched") << "none" << true;
        QTest::newRow("folder deleted") << "delete" << false;
        QTest::newRow("folder moved, a link to a new one in its place") << "link elsewhere" << false;
        QTest::newRow("folder moved, a link to it in its place") << "link to moved" << true;
        QTest::newRow("file replaced by a copy") << "copy" << false;
    }

    // An open file survives the removal or renaming of its folder, so the connection alone gives
    // no sign of the change. What counts is the identity of the file, not its name or contents.
    void fileAtItsPath()
    {
        QFETCH(QString, change);
        QFETCH(bool, atPath);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Trovella"));
        const QString moved = dir.filePath(QStringLiteral("Trovella.old"));
        QVERIFY(QDir().mkpath(folder));
        Database db(folder + QStringLiteral("/trovella.sqlite"));
        QVERIFY(db.insert(makeItem(ItemKind::text, QStringLiteral("before"))));
        if (change == "delete") {
            QVERIFY(QDir(folder).removeRecursively());
        } else if (change.startsWith("link")) {
            // The folder must be renamed first, to free its name for the link created below.
            QVERIFY(QDir().rename(folder, moved));
            const QString target = change == "link elsewhere" ? dir.filePath(QStringLiteral("new")) : moved;
            QVERIFY(QDir().mkpath(target));
            // Makes sure a library file exists in the target. In "link elsewhere" this creates a
            // second library, so the path leads to a valid but different file. In "link to moved"
            // it merely opens the original again.
            Database(target + QStringLiteral("/trovella.sqlite")).counts();
            QVERIFY(QFile::link(target, folder));
        } else if (change == "copy") {
            // Copy, remove and rename put a different file under the old name. Even matching bytes
            // must not make it pass for the open one.
            QVERIFY(QFile::copy(folder + QStringLiteral("/trovella.sqlite"), folder + QStringLiteral("/copy")));
            QVERIFY(QFile::remove(folder + QStringLiteral("/trovella.sqlite")));
            QVERIFY(QFile::rename(folder + QStringLiteral("/copy"), folder + QStringLiteral("/trovella.sqlite")));
        }
        QCOMPARE(db.isAtItsPath(), atPath);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(DatabaseTest)
#include "tst_database.moc"
