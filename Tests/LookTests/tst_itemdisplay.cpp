/*
 * Tests of the values that lists and cards show for an item: its icon, link host, title and age,
 * and the data it gives to a drag. Most slots are table-driven: a row sets a few fields on an item
 * from makeItem and states the exact result. initTestCase redirects the library to a temporary
 * folder, which the drag test needs because it creates and removes a real asset file.
 */
#include "ItemDisplay.h"
#include "TrovellaPaths.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Both enums are used as column types in the icon table.
Q_DECLARE_METATYPE(ItemKind)
Q_DECLARE_METATYPE(CaptureMethod)

namespace {

// Sets just the id, kind and text; tests that depend on the method, title, date or asset fill
// those in themselves.
Item makeItem(ItemKind kind, const QString &text = QString())
{
    Item item;
    item.id = QStringLiteral("k23456789a");
    item.kind = kind;
    item.text = text;
    return item;
}

} // namespace

class ItemDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        // Has to come before ensure() and before any asset path is used, or the drag test would
        // write outside the temporary folder.
        qputenv("TROVELLA_HOME", home_.path().toUtf8());
        TrovellaPaths::ensure();
    }

    void icon_data()
    {
        QTest::addColumn<ItemKind>("kind");
        QTest::addColumn<CaptureMethod>("method");
        QTest::addColumn<int>("icon");
        QTest::newRow("snipped image") << ItemKind::image << CaptureMethod::snip << int(TrovellaIcon::cornersOut);
        QTest::newRow("copied image") << ItemKind::image << CaptureMethod::clipboard << int(TrovellaIcon::image);
        QTest::newRow("saved image") << ItemKind::image << CaptureMethod::manual << int(TrovellaIcon::image);
        // The capture method matters for images alone: a snipped text still gets the text icon.
        QTest::newRow("text") << ItemKind::text << CaptureMethod::snip << int(TrovellaIcon::textAlignLeft);
        QTest::newRow("link") << ItemKind::link << CaptureMethod::connector << int(TrovellaIcon::link);
    }

    void icon()
    {
        QFETCH(ItemKind, kind);
        QFETCH(CaptureMethod, method);
        QFETCH(int, icon);
        Item item = makeItem(kind);
        item.method = method;
        QCOMPARE(int(ItemDisplay::icon(item)), icon);
    }

    void host_data()
    {
        QTest::addColumn<ItemKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::newRow("www dropped") << ItemKind::link << "https://www.example.com/a?b" << "example.com";
        QTest::newRow("no www") << ItemKind::link << "https://news.example.org" << "news.example.org";
        // Prefix removal is case-sensitive and the host's case is kept. QUrl::host() returns lower
        // case, so its result alone would not satisfy this row.
        QTest::newRow("upper-case WWW kept, case kept") << ItemKind::link << "https://WWW.Example.com/x" << "WWW.Example.com";
        QTest::newRow("port and user cut") << ItemKind::link << "http://me@www.host.dev:8080/p" << "host.dev";
        // The prefix includes the dot, so a host that merely begins with "www" stays whole.
        QTest::newRow("www inside kept") << ItemKind::link << "https://wwwx.org" << "wwwx.org";
        QTest::newRow("not a URL") << ItemKind::link << "two words" << "two words";
        // A link that parses but has no host falls back to its full text, like one that is not a
        // URL.
        QTest::newRow("URL without host") << ItemKind::link << "mailto:someone@example.com" << "mailto:someone@example.com";
        QTest::newRow("empty link") << ItemKind::link << "" << "";
        QTest::newRow("text item keeps its text") << ItemKind::text << "https://www.example.com" << "https://www.example.com";
    }

    void host()
    {
        QFETCH(ItemKind, kind);
        QFETCH(QString, text);
        QFETCH(QString, host);
        QCOMPARE(ItemDisplay::host(makeItem(kind, text)), host);
    }

    void displayTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "Untitled";
        QTest::newRow("spaces") << "   " << "Untitled";
        QTest::newRow("line breaks and tabs") << " \n\t " << "Untitled";
        // Trimming decides whether a title counts as empty; a title with content is shown with its
        // spaces.
        QTest::newRow("kept untrimmed") << "  Notes  " << "  Notes  ";
    }

    void displayTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        Item item = makeItem(ItemKind::text);
        item.title = title;
        QCOMPARE(ItemDisplay::displayTitle(item), shown);
    }

    // The age is measured against the given instant, never the clock: the
    // capture dates here lie far in the past.
    void age_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 seconds") << 59.0 << "Just now";
        QTest::newRow("59.9 seconds") << 59.9 << "Just now";
        // A negative age, from a capture date later than the given instant, reads like a fresh
        // one.
        QTest::newRow("captured after the date") << -3600.0 << "Just now";
        QTest::newRow("60 seconds") << 60.0 << "1 minute ago";
        QTest::newRow("5 minutes") << 300.0 << "5 minutes ago";
        QTest::newRow("2 hours") << 7200.0 << "2 hours ago";
        QTest::newRow("1 day") << 86400.0 << "yesterday";
        QTest::newRow("3 days") << 3 * 86400.0 << "3 days ago";
        QTest::newRow("8 days") << 8 * 86400.0 << "last week";
        QTest::newRow("3 months") << 92 * 86400.0 << "3 months ago";
        // 364 / 30 would already be 12, so months of a flat 30 days do not give this result.
        // Counted on the calendar from 12 January 1970, the date stops a day short of twelve
        // months.
        QTest::newRow("364 days") << 364 * 86400.0 << "11 months ago";
        QTest::newRow("365 days") << 365 * 86400.0 << "last year";
        QTest::newRow("2 years") << 731 * 86400.0 << "2 years ago";
    }

    void age()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        Item item = makeItem(ItemKind::text);
        // 1970-01-12 13:46:40 UTC. The month and year rows depend on this start date, so moving it
        // can change their expected texts.
        item.createdAt = 1'000'000;
        QCOMPARE(ItemDisplay::age(item, item.createdAt + seconds), text);
    }

    void dragData()
    {
        // dragData hands over a raw pointer that the caller must delete, hence the unique_ptr
        // around each result.
        const std::unique_ptr<QMimeData> text(ItemDisplay::dragData(makeItem(ItemKind::text, QStringLiteral("hello"))));
        QCOMPARE(text->text(), QStringLiteral("hello"));
        QVERIFY(!text->hasUrls());

        const std::unique_ptr<QMimeData> link(ItemDisplay::dragData(makeItem(ItemKind::link, QStringLiteral("https://example.com/a"))));
        QCOMPARE(link->urls(), QList<QUrl>{QUrl(QStringLiteral("https://example.com/a"))});

        const std::unique_ptr<QMimeData> notURL(ItemDisplay::dragData(makeItem(ItemKind::link, QStringLiteral("two words"))));
        // Link text that is not a URL is dragged as plain text instead of being lost.
        QVERIFY(!notURL->hasUrls());
        QCOMPARE(notURL->text(), QStringLiteral("two words"));

        Item image = makeItem(ItemKind::image);
        image.assetName = QStringLiteral("k23456789a.png");
        // assetPath() is dereferenced, so the asset name must be set first.
        QFile asset(*image.assetPath());
        QVERIFY(asset.open(QIODevice::WriteOnly));
        // These three bytes are no real picture: the drag passes on the file's URL, and the test
        // needs the file to exist, not to decode.
        asset.write("png");
        asset.close();
        const std::unique_ptr<QMimeData> present(ItemDisplay::dragData(image));
        QCOMPARE(present->urls(), QList<QUrl>{QUrl::fromLocalFile(*image.assetPath())});

        // The asset file is gone: an empty payload, not a failure.
        QVERIFY(QFile::remove(*image.assetPath()));
        const std::unique_ptr<QMimeData> gone(ItemDisplay::dragData(image));
        QVERIFY(gone->formats().isEmpty());
        // Without an asset name there is no file to offer, and the payload is empty in the same
        // way as for a deleted file.
        image.assetName.reset();
        const std::unique_ptr<QMimeData> none(ItemDisplay::dragData(image));
        QVERIFY(none->formats().isEmpty());
    }

private:
    // Removes the temporary library when the test object is destroyed.
    QTemporaryDir home_;
};

QTEST_MAIN(ItemDisplayTest)
#include "tst_itemdisplay.moc"
