/*
 * Checks how Database stores connections, their sync results and the items imported through them.
 * Every test opens its own TempLibrary, saves a connection first where an import needs one, and
 * reads the outcome back through connections(), seenKeys() and counts(). An import has two
 * separate checks against repeats: the entry keys remembered per connection, and the item hashes
 * shared by the whole library. Most import tests turn on the difference between these two.
 */
#include "CoreFixtures.h"

#include <QTest>

namespace {

Connection makeConnection(const QString &id, double createdAt = 10)
{
    Connection c;
    c.id = id;
    c.typeID = QStringLiteral("feed");
    c.name = QStringLiteral("Feed ") + id;
    c.config = {{QStringLiteral("url"), QStringLiteral("https://example.com/feed.xml")}};
    c.enabled = true;
    c.createdAt = createdAt;
    return c;
}

// The key is derived from the text alone, so items with equal text get equal keys even though
// their ids differ.
QList<ImportEntry> entries(const QList<Item> &items)
{
    QList<ImportEntry> result;
    for (const Item &item : items)
        result.append({QStringLiteral("key-") + item.text, item});
    return result;
}

} // namespace

class ConnectionsTest : public QObject {
    Q_OBJECT

private slots:
    // Saving an existing id updates the name, config, enabled flag and account. The type, creation
    // time and sync fields keep their stored values, so a stale copy cannot overwrite them.
    void saveInsertsThenEditsOnlyUserFields()
    {
        TempLibrary library;
        Database &db = *library.db;
        Connection first = makeConnection(QStringLiteral("c1"));
        first.account = QStringLiteral("octocat");
        db.saveConnection(first);
        db.saveConnection(makeConnection(QStringLiteral("c0"), 5));

        Connection edit = first;
        edit.typeID = QStringLiteral("github");
        edit.name = QStringLiteral("Renamed");
        // Quotes, a non-ASCII letter and an empty value must all survive being stored. A null and
        // an empty QString compare equal, so the test does not tell these two apart.
        edit.config = {{QStringLiteral("a"), QStringLiteral("\"quoted\" ü")}, {QStringLiteral("b"), QString()}};
        edit.enabled = false;
        edit.account.reset();
        // Had 99 been stored, the order would still be the same, since c0 has 5; the full
        // comparison below is what catches it.
        edit.createdAt = 99;
        edit.imported = 42;
        edit.lastSync = 7;
        db.saveConnection(edit);

        const QList<Connection> stored = db.connections();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0].id, QStringLiteral("c0")); // oldest first
        Connection expected = edit;
        expected.typeID = first.typeID;
        expected.createdAt = first.createdAt;
        expected.imported = 0;
        expected.lastSync.reset();
        QCOMPARE(stored[1], expected);
    }

    void unreadableConfigReadsEmpty_data()
    {
        // Each row is a text that is not an object of strings: wrong value type, broken JSON,
        // wrong container, nothing at all.
        QTest::addColumn<QString>("config");
        QTest::newRow("number value") << "{\"url\": 5}";
        QTest::newRow("not json") << "{url";
        QTest::newRow("array") << "[\"a\"]";
        QTest::newRow("empty") << "";
    }
    void unreadableConfigReadsEmpty()
    {
        QFETCH(QString, config);
        TempLibrary library;
        library.db->saveConnection(makeConnection(QStringLiteral("c1")));
        // Writes the column directly, because saveConnection() takes a map and could not produce
        // such text.
        library.db->run(QStringLiteral("UPDATE connections SET config=?"), {config});
        const QList<Connection> stored = library.db->connections();
        QCOMPARE(stored.size(), 1);
        // A bad config costs only the config: the connection is still listed with its name.
        QVERIFY(stored[0].config.isEmpty());
        QCOMPARE(stored[0].name, QStringLiteral("Feed c1"));
    }

    void syncResultSetsAndClearsError()
    {
        TempLibrary library;
        Database &db = *library.db;
        db.saveConnection(makeConnection(QStringLiteral("c1")));
        db.setSyncResult(QStringLiteral("c1"), 500, QStringLiteral("HTTP 500"));
        QCOMPARE(db.connections()[0].lastError, QStringLiteral("HTTP 500"));
        QCOMPARE(db.connections()[0].lastSync, 500.0);
        // No error means success, and it clears the stored message instead of leaving the old one.
        db.setSyncResult(QStringLiteral("c1"), 600, std::nullopt);
        QCOMPARE(db.connections()[0].lastError, std::nullopt);
        QCOMPARE(db.connections()[0].lastSync, 600.0);
        // An unknown id is ignored; an exception here would fail the test.
        db.setSyncResult(QStringLiteral("missing"), 1, std::nullopt);
    }

    void importCountsNewItemsAndRecordsEveryKey()
    {
        TempLibrary library;
        Database &db = *library.db;
        db.saveConnection(makeConnection(QStringLiteral("c1")));
        const Item existing = makeItem(ItemKind::link, QStringLiteral("https://b.example"));
        QVERIFY(db.insert(existing));

        Item a = makeItem(ItemKind::link, QStringLiteral("https://a.example"));
        Item b = makeItem(ItemKind::link, QStringLiteral("https://b.example")); // same hash as existing
        Item c = makeItem(ItemKind::link, QStringLiteral("https://c.example"));
        QList<ImportEntry> batch = entries({a, b, c});
        // Repeats the key of a with a different address, so its hash is new and only the key can
        // hold it back.
        batch.append({QStringLiteral("key-https://a.example"), makeItem(ItemKind::link, QStringLiteral("https://a2"))});

        // Of four entries a and c go in; b is refused by its hash and the last one by its key.
        QCOMPARE(db.importItems(batch, QStringLiteral("c1")), 2);
        QCOMPARE(db.connections()[0].imported, 2);
        // The key of b is recorded although its item was refused, so the next sync does not try it
        // again.
        QCOMPARE(db.seenKeys(QStringLiteral("c1")),
                 (QSet<QString>{"key-https://a.example", "key-https://b.example", "key-https://c.example"}));
        // The item inserted beforehand plus the two imported ones.
        QCOMPARE(db.counts().value(ItemFilter::all), 3);

        // The same batch again adds nothing and leaves the count alone.
        QCOMPARE(db.importItems(batch, QStringLiteral("c1")), 0);
        QCOMPARE(db.connections()[0].imported, 2);
        QCOMPARE(db.importItems({}, QStringLiteral("c1")), 0);
    }

    void failedImportRollsBackEverything()
    {
        TempLibrary library;
        Database &db = *library.db;
        db.saveConnection(makeConnection(QStringLiteral("c1")));
        Item a = makeItem(ItemKind::text, QStringLiteral("first"));
        Item b = makeItem(ItemKind::text, QStringLiteral("second"));
        Item c = makeItem(ItemKind::text, QStringLiteral("third"));
        // Makes the third insert fail after two have succeeded. ABORT undoes just the failing
        // statement, so the first two can vanish only if the import rolls back its own
        // transaction.
        db.exec(QStringLiteral("CREATE TRIGGER refuse_third BEFORE INSERT ON items WHEN new.text = 'third' "
                               "BEGIN SELECT RAISE(ABORT, 'third refused'); END;"));
        try {
            db.importItems(entries({a, b, c}), QStringLiteral("c1"));
            QFAIL("import went through a failing insert");
        } catch (const DBError &error) {
            QCOMPARE(error.description(), QStringLiteral("third refused"));
        }
        QVERIFY(db.seenKeys(QStringLiteral("c1")).isEmpty());
        QCOMPARE(db.counts().value(ItemFilter::all), 0);
        QCOMPARE(db.connections()[0].imported, 0);

        // The connection is usable again and no transaction was left open.
        db.exec(QStringLiteral("DROP TRIGGER refuse_third"));
        QCOMPARE(db.importItems(entries({a, b, c}), QStringLiteral("c1")), 3);
    }

    // The import must fail as a whole: the count below shows that the item did not stay behind
    // without a connection.
    void importForUnknownConnectionFails()
    {
        TempLibrary library;
        QVERIFY_THROWS_EXCEPTION(DBError, library.db->importItems(entries({makeItem(ItemKind::text, QStringLiteral("x"))}),
                                                                  QStringLiteral("nobody")));
        QCOMPARE(library.db->counts().value(ItemFilter::all), 0);
    }

    void deleteCascadesToSeenKeys()
    {
        TempLibrary library;
        Database &db = *library.db;
        db.saveConnection(makeConnection(QStringLiteral("c1")));
        db.saveConnection(makeConnection(QStringLiteral("c2")));
        const QList<ImportEntry> batch = entries({makeItem(ItemKind::text, QStringLiteral("one")),
                                                  makeItem(ItemKind::text, QStringLiteral("two"))});
        QCOMPARE(db.importItems(batch, QStringLiteral("c1")), 2);
        // Keys are kept per connection, so c2 has seen neither; the items are refused because c1
        // already brought in the same hashes.
        QCOMPARE(db.importItems(batch, QStringLiteral("c2")), 0); // keys new for c2, items refused
        db.deleteConnection(QStringLiteral("c1"));
        QCOMPARE(db.connections().size(), 1);
        QVERIFY(db.seenKeys(QStringLiteral("c1")).isEmpty());
        QCOMPARE(db.seenKeys(QStringLiteral("c2")).size(), 2);
        QCOMPARE(db.counts().value(ItemFilter::all), 2); // imported items stay

        db.saveConnection(makeConnection(QStringLiteral("c1")));
        // Without this the hashes would refuse both items and the import would return 0 whatever
        // the keys say. With the table empty, a result of 2 shows that the new c1 did not inherit
        // old keys.
        db.run(QStringLiteral("DELETE FROM items"));
        QCOMPARE(db.importItems(batch, QStringLiteral("c1")), 2);
    }
};

// The tests need no GUI. The include below brings in the meta-object code for the class defined in
// this .cpp file.
QTEST_GUILESS_MAIN(ConnectionsTest)
#include "tst_connections.moc"
