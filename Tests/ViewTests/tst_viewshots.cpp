/*
 * Fills a temporary library with two pictures, a link and several texts, draws the quick panel,
 * inspector, grid and table from it at fixed sizes, and passes each widget to save(). No picture
 * is compared with a stored one: a shot fails when the grab is null or the PNG can't be written.
 * The output folder is chosen once, before the shots, and later shots reuse widgets and settings
 * changed by earlier ones, so their order matters.
 */
#include "ViewFixture.h"

#include "Appearance.h"
#include "InspectorView.h"
#include "ItemGrid.h"
#include "ItemTable.h"
#include "QuickSearchModel.h"
#include "QuickSearchView.h"

#include <QPainter>

namespace {

// A screenshot-like picture: a window with a title bar and lines of "text".
QByteArray screenshot(const QColor &accent, QSize size = {800, 500})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xF4F4F4));
    QPainter p(&image);
    p.fillRect(0, 0, size.width(), 40, accent);
    p.setPen(Qt::NoPen);
    for (int y = 70; y < size.height() - 30; y += 28) {
        p.setBrush(QColor(0x9A9A9A));
        // Bar widths vary with y but repeat on each run: at y = 70, 2590 % 420 = 70 gives a bar
        // 270 wide; at y = 98, 3626 % 420 = 266 gives 466.
        p.drawRoundedRect(QRect(40, y, 200 + (y * 37) % 420, 12), 6, 6);
    }
    // The painter is still in scope, so it is ended by hand before the image is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Renders every view of this folder for a small library, so a person can
// look at them: set TROVELLA_SHOTS_DIR to keep the PNG files.
class ViewShotTests : public QObject {
    Q_OBJECT

    QString folder_;

    // A failing QVERIFY returns from this helper only, so the caller goes on to the next view
    // while the test still counts as failed.
    void save(QWidget &widget, const QString &name)
    {
        widget.show();
        QTest::qWait(150);
        QCoreApplication::processEvents();
        const QImage image = widget.grab().toImage();
        QVERIFY(!image.isNull());
        if (!folder_.isEmpty())
            QVERIFY(image.save(folder_ + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        useTemporaryHome();
        folder_ = qEnvironmentVariable("TROVELLA_SHOTS_DIR");
        if (!folder_.isEmpty())
            QDir().mkpath(folder_);
    }

    void renderEveryView()
    {
        SettingsFixture settings;
        StoreFixture f;
        f.ingest(ClipContent::image(screenshot(QColor(0x3A6EA5))), CaptureMethod::snip, false, {},
                 QStringLiteral("Dashboard snip"));
        f.ingest(ClipContent::image(screenshot(QColor(0xB5523B), {600, 600})), CaptureMethod::clipboard, false,
                 RunningApplication{QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"), 0});
        f.ingest(ClipContent::link(QStringLiteral("https://www.example.org/articles/colour")));
        f.ingest(ClipContent::text(QStringLiteral("The quick brown fox jumps over the lazy dog.\n"
                                                  "Second line of a longer note that goes on.")));
        for (int i = 0; i < 6; ++i)
            f.ingest(ClipContent::text(QStringLiteral("Meeting note %1: ship the quick panel").arg(i)));
        QTRY_VERIFY(f.db->pendingOCR().isEmpty());
        QTest::qWait(100);
        QList<Item> items = f.store->items();
        // This text goes straight to the database, not through the store, so the store is reloaded
        // before its list is read again.
        f.db->setOCR(items.last().id, QStringLiteral("Quarterly report\nRevenue by region"));
        f.reload();
        items = f.store->items();
        f.store->setNote(items.at(2).id, QStringLiteral("Read later\nfor the palette"));
        f.store->toggleFavorite(f.store->items().at(1));
        QVERIFY(waitForListing(*f.store));
        // Taken from the list after the listing has settled, so the id belongs to an item the
        // views can find.
        f.store->setSelectedID(f.store->items().at(1).id);

        QuickSearchModel model(*f.db);
        model.setQuery(QString());
        QVERIFY(waitForResults(model));
        model.move(1);
        QuickSearchView quick(model, {}, {});
        quick.resize(730, 450);
        save(quick, QStringLiteral("quick-panel"));

        QuickSearchModel none(*f.db);
        none.setQuery(QStringLiteral("zebra"));
        QVERIFY(waitForResults(none));
        QuickSearchView empty(none, {}, {});
        empty.resize(730, 450);
        save(empty, QStringLiteral("quick-panel-no-match"));

        for (const Item &item : f.store->items()) {
            // One inspector per name: the two images differ by capture method, while the seven
            // texts share a name, so just the first of them is drawn.
            static QSet<QString> seen;
            const QString name = rawValue(item.kind) + (item.method == CaptureMethod::snip ? "-snip" : "");
            if (seen.contains(name))
                continue;
            seen.insert(name);
            InspectorView inspector(*f.store, item, {}, {});
            inspector.resize(310, 900);
            save(inspector, QStringLiteral("inspector-") + name);
        }

        ItemGrid grid(*f.store, *settings.settings, {}, {});
        grid.resize(1000, 640);
        save(grid, QStringLiteral("grid-medium"));
        settings.settings->setCardSize(CardSize::small);
        grid.resize(700, 640);
        save(grid, QStringLiteral("grid-small"));

        ItemTable table(*f.store, {}, {});
        table.resize(1000, 560);
        save(table, QStringLiteral("table-wide"));
        table.resize(430, 560);
        save(table, QStringLiteral("table-compact"));

        // The scheme is forced in the shared Appearance, so it reaches the widgets already built;
        // nullopt clears it at the end.
        Appearance::shared().setForcedScheme(ColorScheme::dark);
        save(quick, QStringLiteral("quick-panel-dark"));
        table.resize(1000, 560);
        save(table, QStringLiteral("table-dark"));
        Appearance::shared().setForcedScheme(std::nullopt);
    }
};

QTEST_MAIN(ViewShotTests)
#include "tst_viewshots.moc"
