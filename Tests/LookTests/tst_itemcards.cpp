/*
 * Pixel-level tests of how library items are drawn as cards and as previews. Most slots paint an
 * item into a QImage and probe chosen pixels against palette colours, while a few check plain
 * values such as the subtitle text and the link tint. initTestCase must run first: it points the
 * library at a temporary folder, replaces the appearance source and fills the four shared items,
 * whose image files are written to that folder. Later slots change copies of those items, so they
 * can run in any order. One slot makes contact sheets for viewing by eye and saves them when an
 * environment variable names a folder.
 */
#include "Appearance.h"
#include "FakeAppearanceSource.h"
#include "ItemCard.h"
#include "ItemPreview.h"
#include "LibraryPalette.h"
#include "ThumbnailCache.h"
#include "ThumbnailView.h"
#include "TrovellaPaths.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

// Lets the scheme be used as a column type in the data tables.
Q_DECLARE_METATYPE(ColorScheme)

namespace {

constexpr int cardWidth = 240;
constexpr int previewHeight = 150;

QColor hex(QRgb rgb)
{
    return QColor::fromRgb(rgb | 0xFF000000u);
}

// Compares red, green and blue separately and ignores alpha. The tolerance is inclusive: with the
// default 4, a red of 188 matches 184 to 192. A negated call therefore needs just one channel to
// be further away.
bool near(const QColor &a, const QColor &b, int tolerance = 4)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &c)
{
    return c.name(QColor::HexArgb);
}

// A striped picture, so a fitted image and its backdrop are told apart.
QImage picture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x3060C0));
    QPainter p(&image);
    // Green stripes 20 pixels wide start at every 40th column, leaving 20 pixels of blue between
    // them.
    for (int x = 0; x < size.width(); x += 40)
        p.fillRect(x, 0, 20, size.height(), QColor(0x50A060));
    return image;
}

Item baseItem(const QString &id, ItemKind kind)
{
    Item item;
    item.id = id;
    item.kind = kind;
    item.method = CaptureMethod::clipboard;
    // A fixed instant, 2023-11-14 22:13:20 UTC. Tests pass "now" as an offset from it, which keeps
    // ages such as "10 minutes ago" independent of the clock.
    item.createdAt = 1'700'000'000;
    item.sourceApp = QStringLiteral("Firefox");
    return item;
}

// Writes the thumbnail and asset files as well as filling the item, so the temporary home must be
// in place before the first call. The asset name has to be set before the paths are asked for,
// because both optionals are dereferenced.
Item imageItem(const QString &id, const QString &assetName, CaptureMethod method)
{
    Item item = baseItem(id, ItemKind::image);
    item.method = method;
    item.assetName = assetName;
    item.width = 800;
    item.height = 500;
    item.title = method == CaptureMethod::snip ? QStringLiteral("Build failure in CI") : QStringLiteral("Loading spinner");
    const QImage image = picture(QSize(800, 500));
    image.save(*item.thumbPath(), "JPG");
    // The bytes are PNG whatever the asset name says, so the ".gif" fixtures are GIFs by name
    // alone.
    image.save(*item.assetPath(), "PNG");
    return item;
}

// Draws one card at the image's origin, with a height of the state's preview height plus the info
// section. Probe coordinates in the tests are thus card coordinates.
QImage renderCard(const Item &item, const ItemCard::State &state, ColorScheme scheme,
                  AccentChoice accent = AccentChoice::terracotta)
{
    const int height = state.previewHeight + ItemCard::infoHeight();
    QImage image(cardWidth, height, QImage::Format_ARGB32_Premultiplied);
    // The canvas colour lies behind the card, so whatever the card leaves unpainted looks as it
    // would in the library.
    image.fill(LibraryPalette::canvas.resolve(scheme));
    QPainter painter(&image);
    ItemCard::paint(painter, QRectF(0, 0, cardWidth, height), item, state, Look{scheme, accent},
                    ThumbnailCache::load(item), item.createdAt + 600);
    painter.end();
    // Straight alpha makes the probed values plain colours rather than premultiplied ones.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The box around everything a full text preview of `text` draws on its paper.
QRect textPreviewInk(const QString &text, QSize size)
{
    // The image below starts uninitialised, so the measurement relies on the preview covering its
    // whole frame with paper.
    Item item = baseItem(QStringLiteral("k888888888"), ItemKind::text);
    item.text = text;
    const Look look{ColorScheme::light, AccentChoice::terracotta};
    QImage out(size, QImage::Format_ARGB32);
    QPainter painter(&out);
    ItemPreview::paint(painter, QRectF(QPointF(0, 0), size), item, false, false, look, QImage());
    painter.end();
    const QColor paper = LibraryPalette::paper.resolve(look.scheme);
    // Starts null and grows by one pixel at a time. If nothing differs from the paper it stays
    // null, with bottom() and right() at -1. The tolerance of 8 keeps the faintest antialiasing
    // out of the box.
    QRect ink;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (!near(out.pixelColor(x, y), paper, 8))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace

class ItemCardsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        // Set before ensure() and before any fixture is saved, so the files land in the temporary
        // folder and not in the user's own library.
        qputenv("TROVELLA_HOME", home_.path().toUtf8());
        TrovellaPaths::ensure();
        // A fake source keeps the results from depending on the desktop's own light or dark
        // setting.
        Appearance::shared().setSource(new FakeAppearanceSource);

        snip_ = imageItem(QStringLiteral("k222222222"), QStringLiteral("k222222222.png"), CaptureMethod::snip);
        gif_ = imageItem(QStringLiteral("k333333333"), QStringLiteral("k333333333.gif"), CaptureMethod::clipboard);
        // The favourite flag is what the star test needs; it compares this item with a copy that
        // has the flag cleared.
        gif_.favorite = true;
        text_ = baseItem(QStringLiteral("k444444444"), ItemKind::text);
        text_.title = QStringLiteral("Quote");
        text_.text = QStringLiteral("Simplicity is prerequisite for reliability. ").repeated(4);
        text_.note = QStringLiteral("From the lecture notes\nsecond line");
        link_ = baseItem(QStringLiteral("k555555555"), ItemKind::link);
        link_.method = CaptureMethod::connector;
        // With no source app, the subtitle falls back to the label of the capture method.
        link_.sourceApp.reset();
        link_.title = QStringLiteral("Release notes");
        link_.text = QStringLiteral("https://www.example.com/blog/2024/release-notes");
    }

    // Not a check: writes the fixture library's cards for a person to look at.
    void renderFixtureLibrary_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }

    void renderFixtureLibrary()
    {
        QFETCH(ColorScheme, scheme);
        const QList<Item> items{snip_, gif_, text_, link_};
        const int gap = 20;
        const int height = previewHeight + ItemCard::infoHeight();
        // Four cards give a width of 20 + 4 * 260 = 1060. The last 64 pixels of height hold the
        // 44-pixel compact previews and a 20-pixel margin.
        QImage sheet(gap + items.size() * (cardWidth + gap), 2 * (height + gap) + gap + 64, QImage::Format_ARGB32);
        sheet.fill(LibraryPalette::canvas.resolve(scheme));
        QPainter painter(&sheet);
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < items.size(); ++i) {
                const QRectF rect(gap + i * (cardWidth + gap), gap + row * (height + gap), cardWidth, height);
                // The top row shows the cards at rest; in the bottom row the first is selected and
                // the second hovered.
                const qreal hover = row == 1 && i == 1 ? 1 : 0;
                // The shadow goes down first so that the card covers its inner part.
                ItemCard::paintShadow(painter, rect, hover);
                ItemCard::paint(painter, rect, items[i], ItemCard::State{row == 1 && i == 0, hover, previewHeight, row == 0},
                                Look{scheme, AccentChoice::terracotta}, ThumbnailCache::load(items[i]),
                                items[i].createdAt + 600);
            }
        // The compact forms, as rows and quick search show them.
        for (int i = 0; i < items.size(); ++i)
            ItemPreview::paint(painter, QRectF(gap + i * 60, 2 * (height + gap) + gap, 44, 44), items[i], true, true,
                               Look{scheme, AccentChoice::terracotta}, ThumbnailCache::load(items[i]));
        painter.end();
        // Without the variable the sheet is still painted, so a crash in painting is caught, but
        // no file is written. The row's tag goes into the name, as in cards-light.png.
        const QString dir = QString::fromUtf8(qgetenv("TROVELLA_LOOK_RENDERS"));
        if (!dir.isEmpty())
            QVERIFY(sheet.save(QDir(dir).filePath(QStringLiteral("cards-%1.png").arg(QTest::currentDataTag()))));
    }

    void selectedBorderIsAccent_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<AccentChoice>("accent");
        QTest::addColumn<QColor>("border");
        QTest::newRow("terracotta light") << ColorScheme::light << AccentChoice::terracotta << hex(0xBC471B);
        QTest::newRow("terracotta dark") << ColorScheme::dark << AccentChoice::terracotta << hex(0xFF995C);
        QTest::newRow("blue dark") << ColorScheme::dark << AccentChoice::blue << hex(0x82B1FF);
    }

    void selectedBorderIsAccent()
    {
        QFETCH(ColorScheme, scheme);
        QFETCH(AccentChoice, accent);
        QFETCH(QColor, border);
        // Halfway down the info section, clear of the rounded corners and of the preview.
        const int y = previewHeight + ItemCard::infoHeight() / 2;
        // Both pixel columns of the 2-pixel border, hovered or not.
        for (qreal hover : {0.0, 1.0}) {
            const QImage selected = renderCard(text_, {true, hover, previewHeight, true}, scheme, accent);
            QVERIFY2(near(selected.pixelColor(0, y), border), qPrintable(describe(selected.pixelColor(0, y))));
            QVERIFY2(near(selected.pixelColor(1, y), border), qPrintable(describe(selected.pixelColor(1, y))));
            // Inside the border the selected info section carries a faint accent tint.
            const QColor surface = LibraryPalette::surface.resolve(scheme);
            // Column 4 is past the two border columns. The two checks below bracket the tint: some
            // channel must differ from the surface by more than 1, yet none by more than 20.
            const QColor tinted = selected.pixelColor(4, y);
            QVERIFY(!near(tinted, surface, 1));
            QVERIFY(near(tinted, surface, 20));
        }
        const QImage plain = renderCard(text_, {false, 0, previewHeight, true}, scheme, accent);
        // An unselected card must be clearly off the accent, by more than 40 in some channel, and
        // its border must not reach column 2.
        QVERIFY(!near(plain.pixelColor(0, y), border, 40));
        QVERIFY(near(plain.pixelColor(2, y), LibraryPalette::surface.resolve(scheme), 1));
    }

    // Views that paint several cards clip them to their own area; the card keeps to it.
    void cardKeepsTheCallersClip()
    {
        const int height = previewHeight + ItemCard::infoHeight();
        QImage out(cardWidth, height, QImage::Format_ARGB32);
        out.fill(Qt::red);
        QPainter painter(&out);
        // Clips to the left half, columns 0 to 119. The card has to intersect its own clipping
        // with this one; replacing it would let paint reach the right half.
        painter.setClipRect(QRect(0, 0, cardWidth / 2, height));
        ItemCard::paint(painter, QRectF(0, 0, cardWidth, height), text_, {true, 0, previewHeight, true},
                        Look{ColorScheme::light, AccentChoice::terracotta}, QImage(), text_.createdAt);
        painter.end();
        // Proves that the card was painted at all, since the red probes would also pass if nothing
        // had been drawn.
        QVERIFY(near(out.pixelColor(0, height / 2), hex(0xBC471B)));
        // Points on the right, top and bottom edges, where the selected border would show if the
        // clip were lost. Red must survive exactly.
        for (const QPoint probe : {QPoint(cardWidth - 1, height / 2), QPoint(cardWidth * 3 / 4, 0),
                                   QPoint(cardWidth * 3 / 4, height - 1)})
            QCOMPARE(out.pixelColor(probe), QColor(Qt::red));
    }

    void hoverDarkensTheBorder()
    {
        const int y = previewHeight + ItemCard::infoHeight() / 2;
        // Black over white gives equal channels, so red alone is enough. The expected values come
        // to about 235 at rest and 194 when hovered.
        const QColor resting = renderCard(text_, {false, 0, previewHeight, true}, ColorScheme::light).pixelColor(0, y);
        const QColor hovered = renderCard(text_, {false, 1, previewHeight, true}, ColorScheme::light).pixelColor(0, y);
        // Black at 0.09 and 0.28 (of the 0.85 label colour) over white.
        QVERIFY2(qAbs(resting.red() - qRound(255 * (1 - 0.09 * 0.85))) <= 3, qPrintable(describe(resting)));
        QVERIFY2(qAbs(hovered.red() - qRound(255 * (1 - 0.28 * 0.85))) <= 3, qPrintable(describe(hovered)));
    }

    void gifBadgeOnlyForLowerCaseGif_data()
    {
        QTest::addColumn<QString>("assetName");
        QTest::addColumn<bool>("badge");
        QTest::newRow(".gif") << QStringLiteral("k666666666.gif") << true;
        // The suffix test is case-sensitive, so an upper-case extension gets no badge.
        QTest::newRow(".GIF") << QStringLiteral("k666666666.GIF") << false;
        QTest::newRow(".png") << QStringLiteral("k666666666.png") << false;
    }

    void gifBadgeOnlyForLowerCaseGif()
    {
        QFETCH(QString, assetName);
        QFETCH(bool, badge);
        Item item = imageItem(QStringLiteral("k666666666"), assetName, CaptureMethod::clipboard);
        const QImage card = renderCard(item, {false, 0, previewHeight, true}, ColorScheme::dark);
        // Just inside the badge's bottom-right corner: 8 from the preview's corner, past its rounding.
        const QColor probe = card.pixelColor(cardWidth - 8 - 3, previewHeight - 8 - 3);
        // The badge is filled with the surface colour, so finding that colour at (229, 139) stands
        // for the badge being there.
        QCOMPARE(near(probe, LibraryPalette::surface.resolve(ColorScheme::dark)), badge);
    }

    void favouriteStarIsAccent()
    {
        const QImage card = renderCard(gif_, {false, 0, previewHeight, true}, ColorScheme::light, AccentChoice::violet);
        // The star's column, down the title row.
        const int x = cardWidth - 12 - 7;
        const int top = previewHeight + 11;
        bool found = false;
        // Scans rows 161 to 180 in column 221 and stops at the first accent pixel, so the star's
        // exact height does not matter.
        for (int y = top; y < top + 20 && !found; ++y)
            found = near(card.pixelColor(x, y), hex(0x6A43C6), 6);
        QVERIFY(found);
        // A copy, because gif_ is shared with other tests.
        Item plain = gif_;
        plain.favorite = false;
        const QImage noStar = renderCard(plain, {false, 0, previewHeight, true}, ColorScheme::light, AccentChoice::violet);
        // Absence is judged more strictly than presence: all 20 rows must be more than 30 away
        // from the accent in some channel.
        for (int y = top; y < top + 20; ++y)
            QVERIFY(!near(noStar.pixelColor(x, y), hex(0x6A43C6), 30));
    }

    void imageFitsWithMarginOrFills()
    {
        const Look look{ColorScheme::light, AccentChoice::terracotta};
        // At 800 by 500 in a 200-pixel square, fitting to the full width would give 200 by 125,
        // leaving at least 37 rows of backdrop above. Filling scales to 320 by 200 and cuts the
        // sides.
        const QImage thumbnail = picture(QSize(800, 500));
        for (bool crop : {false, true}) {
            QImage out(200, 200, QImage::Format_ARGB32);
            out.fill(Qt::red);
            QPainter painter(&out);
            ItemPreview::paint(painter, QRectF(0, 0, 200, 200), snip_, false, crop, look, thumbnail);
            painter.end();
            // Midway down the left edge rather than in a corner: a fitted picture leaves a margin
            // here, a filling one covers it.
            const QColor corner = out.pixelColor(2, 100);
            if (crop)
                QVERIFY(!near(corner, LibraryPalette::inset.resolve(look.scheme)));
            else
                QVERIFY2(near(corner, LibraryPalette::inset.resolve(look.scheme)), qPrintable(describe(corner)));
            // Fit leaves backdrop above the wide picture; fill covers the frame.
            QCOMPARE(near(out.pixelColor(100, 10), LibraryPalette::inset.resolve(look.scheme)), !crop);
        }
        // No picture yet: only the backdrop.
        QImage empty(100, 100, QImage::Format_ARGB32);
        QPainter painter(&empty);
        ItemPreview::paint(painter, QRectF(0, 0, 100, 100), snip_, false, false, look, QImage());
        painter.end();
        QVERIFY(near(empty.pixelColor(50, 50), LibraryPalette::inset.resolve(look.scheme), 0));
    }

    // A long text never lays out past six lines, nor past its frame.
    void textPreviewStopsAtSixLines()
    {
        Item item = text_;
        item.text = QStringLiteral("word ").repeated(1000);
        const Look look{ColorScheme::light, AccentChoice::terracotta};
        // At 600 pixels the frame is far taller than six lines, so the line limit has to stop the
        // text and not the height.
        QImage out(240, 600, QImage::Format_ARGB32);
        // Red counts as ink, so any part of the frame left unpainted would push lastInk down and
        // fail the limit.
        out.fill(Qt::red);
        QPainter painter(&out);
        ItemPreview::paint(painter, QRectF(0, 0, 240, 600), item, false, false, look, QImage());
        painter.end();
        int lastInk = 0;
        const QColor paper = LibraryPalette::paper.resolve(look.scheme);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                if (!near(out.pixelColor(x, y), paper, 8))
                    lastInk = y;
        // The quotation mark's frame ends at 16 + 23 = 39, so ink below row 60 must come from the
        // text.
        QVERIFY(lastInk > 60);
        // Top margin 16, quotation mark 23, gap 3 and six lines of at most 24 pixels give a limit
        // of row 186.
        QVERIFY2(lastInk < 16 + 23 + 3 + 6 * 24, qPrintable(QString::number(lastInk)));
        QVERIFY(near(out.pixelColor(120, 599), paper, 0)); // the frame is filled, nothing outside it
    }

    // In a card-sized frame the text stops above the 16-pixel margin at the bottom.
    void textPreviewKeepsItsBottomMargin()
    {
        // Six lines could reach row 186, but this frame is 150 high, so here the height is the
        // limit and ink must end above row 134.
        const QRect ink = textPreviewInk(QStringLiteral("word ").repeated(1000), QSize(240, previewHeight));
        QVERIFY2(ink.bottom() < previewHeight - 16, qPrintable(QString::number(ink.bottom())));
    }

    // Each line of a text starts a new line in the preview.
    void textPreviewKeepsLineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("line feeds") << QStringLiteral("one\ntwo\nthree");
        // A carriage return with its line feed must count as one break.
        QTest::newRow("carriage returns and line feeds") << QStringLiteral("one\r\ntwo\r\nthree");
    }

    void textPreviewKeepsLineBreaks()
    {
        QFETCH(QString, text);
        // If the breaks were lost, the three short words would fit on a single line and end above
        // row 78, the limit checked below.
        const QRect ink = textPreviewInk(text, QSize(240, 300));
        // Three lines of the 16-pixel serif below the quotation mark's 23-pixel frame.
        QVERIFY2(ink.bottom() > 16 + 23 + 3 + 2 * 18, qPrintable(QString::number(ink.bottom())));
    }

    // Past the sixth line the preview ends: the seventh line is not drawn into the sixth.
    void textPreviewLastLineKeepsToItsOwnLine()
    {
        // Six short lines use up the limit, and the wide seventh would give itself away if the
        // remaining text were squeezed into line six. The ink must stay left of column 56.
        const QRect ink = textPreviewInk(QStringLiteral("i\ni\ni\ni\ni\ni\nWWWWWWWWWWWWWWWWWWWW"), QSize(240, 600));
        // The quotation mark, "i" and an ellipsis; nothing as wide as the row of "W"s.
        QVERIFY2(ink.right() < 16 + 40, qPrintable(QString::number(ink.right())));
    }

    void linkTint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("hue");
        // An empty text sums to 0 and takes the same hue as any sum divisible by 5.
        QTest::newRow("empty text") << QString() << 0.60;
        // "a" 97, "b" 98: 195 % 5 = 0; the same bytes in another order share the hue.
        QTest::newRow("ab") << QStringLiteral("https://ab") << 0.60;
        QTest::newRow("ba") << QStringLiteral("https://www.ba/x") << 0.60;
        QTest::newRow("not a URL: its text") << QStringLiteral("c") << 0.36; // 99 % 5 = 4
        QTest::newRow("e") << QStringLiteral("e") << 0.47;                  // 101 % 5 = 1
    }

    void linkTint()
    {
        QFETCH(QString, text);
        QFETCH(double, hue);
        Item item = link_;
        item.text = text;
        const QColor tint = ItemPreview::linkTint(item);
        // A tolerance of 0.003 on the hue circle is about one degree, enough for rounding in the
        // colour and far less than the gap between the hues in the table.
        QVERIFY2(qAbs(tint.hsvHueF() - hue) < 0.003, qPrintable(QString::number(tint.hsvHueF())));
        QVERIFY(qAbs(tint.hsvSaturationF() - 0.48) < 0.003);
        QVERIFY(qAbs(tint.valueF() - 0.46) < 0.003);
    }

    void subtitle_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("hasSource");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip"); // empty: the date
        QTest::newRow("source app") << "" << true << "Firefox" << "Firefox · 10 minutes ago" << "";
        // An empty source app is still a source: it is shown as it is and does not fall back to
        // the method label.
        QTest::newRow("empty source app") << "" << true << "" << " · 10 minutes ago" << "";
        QTest::newRow("no source app: method label") << "" << false << "" << "Copied · 10 minutes ago" << "";
        QTest::newRow("one-line note") << "Check later" << true << "Firefox" << "Check later" << "Check later";
        // A note replaces source and age. Its line breaks become spaces in the subtitle, while the
        // tool tip keeps them.
        QTest::newRow("note of lines") << "one\ntwo\nthree" << true << "Firefox" << "one two three" << "one\ntwo\nthree";
    }

    void subtitle()
    {
        QFETCH(QString, note);
        QFETCH(bool, hasSource);
        QFETCH(QString, source);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        Item item = baseItem(QStringLiteral("k777777777"), ItemKind::text);
        item.note = note;
        // Keeps "no source" apart from "empty source", which a plain string column could not
        // express.
        item.sourceApp = hasSource ? std::optional<QString>(source) : std::nullopt;
        const auto subtitle = ItemCard::subtitle(item, item.createdAt + 600);
        QCOMPARE(subtitle.text, text);
        // The date's layout may vary with locale and time zone, so the test looks for just the
        // "23" of the year 2023.
        if (toolTip.isEmpty())
            QVERIFY(subtitle.toolTip.contains(QStringLiteral("23"))); // 2023-11-14 22:13 UTC
        else
            QCOMPARE(subtitle.toolTip, toolTip);
    }

    void cardShowsItsThumbnailOnceLoaded()
    {
        ThumbnailView view(snip_, ContentMode::fit);
        // The spy is attached after the view is built, so the signal has to arrive later, from the
        // event loop that QTRY_COMPARE keeps running.
        QSignalSpy loaded(&view, &ThumbnailView::loaded);
        QTRY_COMPARE(loaded.count(), 1);
        QVERIFY(!view.image().isNull());
        // A text item has no picture: nothing to draw, no failure.
        ThumbnailView none(text_, ContentMode::fill);
        QSignalSpy noneLoaded(&none, &ThumbnailView::loaded);
        // The signal is sent even when there is no picture, so a listener can count on hearing
        // from either kind of item.
        QTRY_COMPARE(noneLoaded.count(), 1);
        QVERIFY(none.image().isNull());
    }

private:
    // Holds the fixtures' files for as long as the test object lives and deletes them with it.
    QTemporaryDir home_;
    Item snip_, gif_, text_, link_;
};

QTEST_MAIN(ItemCardsTest)
#include "tst_itemcards.moc"
