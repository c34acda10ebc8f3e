/*
 * Checks colours, light and dark switching, accent tints and the drawing of small widgets against
 * literal values. The cases share one Appearance object, whose desktop preference comes from a
 * fake source installed once in initTestCase. init clears both the forced scheme and that
 * preference before each run, so a test starts in light and may leave either one set. Tests with a
 * table take their rows from the slot of the same name ending in _data. Widget tests read
 * properties and palettes, or draw a button into an image and sample its pixels.
 */
#include "AccentColors.h"
#include "Appearance.h"
#include "CaptureSettings.h"
#include "FakeAppearanceSource.h"
#include "KeyHint.h"
#include "LibraryButtonStyle.h"
#include "LibraryPalette.h"
#include "PortalAppearanceSource.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusVariant>
#include <QHBoxLayout>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Lets a QVariant, and so a test data column such as the AccentChoice one in accentTones_data,
// hold these enums.
Q_DECLARE_METATYPE(ColorScheme)
Q_DECLARE_METATYPE(AccentChoice)

namespace {

// Finds a palette colour by the name of a test row. The name must be a key of the table, because
// the pointer found is dereferenced: a new row in paletteValues_data needs an entry here too.
const AdaptiveColor &role(const QByteArray &name)
{
    using namespace LibraryPalette;
    // Built on the first call. It holds pointers to the palette's own objects, so the returned
    // reference outlives the call.
    static const QHash<QByteArray, const AdaptiveColor *> roles{
        {"canvas", &canvas}, {"sidebar", &sidebar}, {"surface", &surface}, {"inset", &inset},
        {"line", &line},     {"paper", &paper},     {"paperInk", &paperInk}, {"muted", &muted}};
    return *roles.value(name);
}

// The tables write colours as 0xRRGGBB with an empty alpha byte; the result is opaque, so 0xBC471B
// becomes 0xFFBC471B.
QColor hex(QRgb rgb)
{
    return QColor::fromRgb(rgb | 0xFF000000u);
}

// The colour at a point, alpha included.
QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

// A grab of a widget shown on its own over a known backdrop.
QImage render(QWidget &widget)
{
    // The image below takes its size from the widget, so the widget needs its natural size first.
    widget.adjustSize();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined memory. Clearing it makes pixels the widget leaves alone read
    // as alpha 0, which the corner check in buttonPixels relies on.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the window background out of the image; with
    // it the area outside the rounded shape would be filled.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Straight alpha keeps the colour channels of a translucent pixel comparable with the opaque
    // fill.
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class LookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here ends the whole run before any test, so no test works with a missing
        // folder.
        QVERIFY(dir_.isValid());
        // The pointer is kept after the hand-over because the tests steer the desktop preference
        // through it.
        fake_ = new FakeAppearanceSource;
        Appearance::shared().setSource(fake_);
    }

    // Runs before each test and each data row. With nothing forced and no desktop preference the
    // scheme falls back to light, which many of the first checks below count on.
    void init()
    {
        Appearance::shared().setForcedScheme(std::nullopt);
        fake_->setPreferredScheme(std::nullopt);
    }

    // The row names double as the keys that role() looks up.
    void paletteValues_data()
    {
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        QTest::newRow("canvas") << hex(0xFCFBF9) << hex(0x191918);
        QTest::newRow("sidebar") << hex(0xF3F1ED) << hex(0x212120);
        QTest::newRow("surface") << hex(0xFFFFFF) << hex(0x282827);
        QTest::newRow("inset") << hex(0xEEECE8) << hex(0x323230);
        QTest::newRow("line") << hex(0xE3E0DA) << hex(0x3D3D3A);
        QTest::newRow("paper") << hex(0xFBF0D9) << hex(0x3C3328);
        QTest::newRow("paperInk") << hex(0x372C21) << hex(0xF5E5C9);
        QTest::newRow("muted") << hex(0x6E6A64) << hex(0xB4B2AB);
    }

    void paletteValues()
    {
        // resolve() is given its scheme, so both values can be checked while the app is still in
        // light; current() asks the shared appearance and needs it switched.
        const AdaptiveColor &color = role(QTest::currentDataTag());
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        QCOMPARE(color.resolve(ColorScheme::light), light);
        QCOMPARE(color.resolve(ColorScheme::dark), dark);
        // The current value follows the app's appearance.
        QCOMPARE(color.current(), light);
        Appearance::shared().setForcedScheme(ColorScheme::dark);
        QCOMPARE(color.current(), dark);
    }

    // The shadow is black with an alpha near 0.065. The mask drops the alpha byte before the
    // colour check. The margin leaves room for eight-bit rounding: 17/255 is 0.0667, off by
    // 0.0017.
    void shadowIsNotAdaptive()
    {
        const QColor shadow = LibraryPalette::shadow();
        QCOMPARE(shadow.rgb() & 0xFFFFFF, 0u);
        QVERIFY(qAbs(shadow.alphaF() - 0.065) < 0.003);
    }

    // Control tones are listed apart from accent tones because they can differ. Terracotta, blue,
    // violet, pink and graphite keep their light accent as the control tone in both schemes, green
    // darkens it in dark only, and amber and teal darken it in both.
    void accentTones_data()
    {
        QTest::addColumn<AccentChoice>("accent");
        QTest::addColumn<QColor>("accentLight");
        QTest::addColumn<QColor>("accentDark");
        QTest::addColumn<QColor>("controlLight");
        QTest::addColumn<QColor>("controlDark");
        QTest::newRow("terracotta") << AccentChoice::terracotta << hex(0xBC471B) << hex(0xFF995C) << hex(0xBC471B) << hex(0xBC471B);
        QTest::newRow("amber") << AccentChoice::amber << hex(0x8F5500) << hex(0xFFC25C) << hex(0x764600) << hex(0x6B3F00);
        QTest::newRow("green") << AccentChoice::green << hex(0x2A7541) << hex(0x7FD99A) << hex(0x2A7541) << hex(0x236337);
        QTest::newRow("teal") << AccentChoice::teal << hex(0x0B7478) << hex(0x5CD6D0) << hex(0x09666A) << hex(0x095B5E);
        QTest::newRow("blue") << AccentChoice::blue << hex(0x2360D1) << hex(0x82B1FF) << hex(0x2360D1) << hex(0x2360D1);
        QTest::newRow("violet") << AccentChoice::violet << hex(0x6A43C6) << hex(0xB9A1FF) << hex(0x6A43C6) << hex(0x6A43C6);
        QTest::newRow("pink") << AccentChoice::pink << hex(0xB3306B) << hex(0xFF93BD) << hex(0xB3306B) << hex(0xB3306B);
        QTest::newRow("graphite") << AccentChoice::graphite << hex(0x55555C) << hex(0xB4B4BD) << hex(0x55555C) << hex(0x55555C);
    }

    void accentTones()
    {
        QFETCH(AccentChoice, accent);
        QFETCH(QColor, accentLight);
        QFETCH(QColor, accentDark);
        QFETCH(QColor, controlLight);
        QFETCH(QColor, controlDark);
        QCOMPARE(accentColors(accent).resolve(ColorScheme::light), accentLight);
        QCOMPARE(accentColors(accent).resolve(ColorScheme::dark), accentDark);
        QCOMPARE(accentControlColors(accent).resolve(ColorScheme::light), controlLight);
        QCOMPARE(accentControlColors(accent).resolve(ColorScheme::dark), controlDark);
    }

    void portalValues_data()
    {
        QTest::addColumn<QVariant>("value");
        // A plain int stands for the optional scheme, so "no preference" needs a number that no
        // scheme uses.
        QTest::addColumn<int>("expected"); // -1 no preference
        QTest::newRow("no preference") << QVariant(0u) << -1;
        QTest::newRow("prefer dark") << QVariant(1u) << int(ColorScheme::dark);
        QTest::newRow("prefer light") << QVariant(2u) << int(ColorScheme::light);
        // A number outside 0 to 2 counts as no preference instead of falling to one of the
        // schemes.
        QTest::newRow("unknown value") << QVariant(7u) << -1;
        QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << -1;
        // Two QDBusVariant layers lie around the number, and both must come off before it is read.
        // A portal's Read() reply arrives in this shape.
        QTest::newRow("wrapped twice") << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u))))) << int(ColorScheme::dark);
    }

    void portalValues()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        const auto scheme = PortalAppearanceSource::schemeFromPortalValue(value);
        QCOMPARE(scheme ? int(*scheme) : -1, expected);
    }

    // Walks through light, dark from the desktop, forced light, and dark again once the force is
    // dropped. The signal count after each stage shows that only a real change of the scheme in
    // use is announced.
    void appearanceFollowsDesktopUnlessForced()
    {
        auto &appearance = Appearance::shared();
        // Created after init has run, so the reset done there is not counted.
        QSignalSpy changed(&appearance, &Appearance::changed);
        QCOMPARE(appearance.scheme(), ColorScheme::light);

        fake_->setPreferredScheme(ColorScheme::dark);
        QCOMPARE(appearance.scheme(), ColorScheme::dark);
        QCOMPARE(changed.count(), 1);
        // The application palette moves with the scheme: Window takes the canvas colour and Base
        // the surface colour.
        QCOMPARE(QApplication::palette().color(QPalette::Window), hex(0x191918));
        QCOMPARE(QApplication::palette().color(QPalette::Base), hex(0x282827));

        appearance.setForcedScheme(ColorScheme::light);
        QCOMPARE(appearance.scheme(), ColorScheme::light);
        QCOMPARE(QApplication::palette().color(QPalette::Window), hex(0xFCFBF9));
        // The desktop changing back and forth does not move a forced scheme.
        fake_->setPreferredScheme(std::nullopt);
        fake_->setPreferredScheme(ColorScheme::dark);
        QCOMPARE(appearance.scheme(), ColorScheme::light);
        // Still two: the desktop's changes under the force emitted nothing.
        QCOMPARE(changed.count(), 2);

        // Dropping the force brings back the desktop's latest preference, dark, and that is the
        // third change.
        appearance.setForcedScheme(std::nullopt);
        QCOMPARE(appearance.scheme(), ColorScheme::dark);
        QCOMPARE(changed.count(), 3);
    }

    // The scheme is set on the parent but asked of the child, so the lookup has to climb the
    // parent chain and the palette has to be inherited. Clearing it returns the child to the app's
    // scheme, light here.
    void widgetSchemeOverridesApp()
    {
        QWidget parent;
        auto *child = new QWidget(&parent);
        Appearance::setWidgetScheme(&parent, ColorScheme::dark);
        QCOMPARE(Appearance::schemeOf(child), ColorScheme::dark);
        QCOMPARE(child->palette().color(QPalette::Window), hex(0x191918));
        Appearance::setWidgetScheme(&parent, std::nullopt);
        QCOMPARE(Appearance::schemeOf(child), ColorScheme::light);
    }

    void themeSetsAccentAndTint()
    {
        // The settings live in an INI file in the temporary folder, away from the user's own.
        // Locals are destroyed in reverse order, so root goes before the settings it follows, and
        // those before the store.
        QSettings store(dir_.filePath(QStringLiteral("theme.conf")), QSettings::IniFormat);
        CaptureSettings settings(store);
        QWidget root;
        auto *child = new QWidget(&root);
        auto *grandChild = new QWidget(child);

        // Without a theme the accent is terracotta and the tint is the system's.
        QCOMPARE(TrovellaAccent::of(grandChild), AccentChoice::terracotta);
        QCOMPARE(TrovellaAccent::color(grandChild), hex(0xBC471B));
        const QColor systemTint = Appearance::palette(ColorScheme::light).color(QPalette::Highlight);
        QCOMPARE(grandChild->palette().color(QPalette::Highlight), systemTint);
        // If the system tint happened to be terracotta, the check above could not tell the two
        // apart.
        QVERIFY(systemTint != hex(0xBC471B));

        settings.setAccent(AccentChoice::amber);
        TrovellaTheme::apply(settings, &root);
        QCOMPARE(TrovellaAccent::of(grandChild), AccentChoice::amber);
        // The tint is the control tone: for amber in light that is 0x764600, not the accent tone
        // 0x8F5500.
        QCOMPARE(grandChild->palette().color(QPalette::Highlight), hex(0x764600));

        // apply() is not called again: the new accent has to reach the widgets from the settings
        // alone.
        settings.setAccent(AccentChoice::green);
        QCOMPARE(TrovellaAccent::color(grandChild), hex(0x2A7541));

        // A subtree may carry its own accent; the theme's tint follows the dark control tone.
        TrovellaAccent::set(child, AccentChoice::pink);
        QCOMPARE(TrovellaAccent::of(grandChild), AccentChoice::pink);
        Appearance::shared().setForcedScheme(ColorScheme::dark);
        // root still has the theme's green, whose dark control tone is 0x236337. The pink set on
        // child leaves it alone, while grandChild below resolves to pink's dark accent tone,
        // 0xFF93BD.
        QCOMPARE(root.palette().color(QPalette::Highlight), hex(0x236337));
        QCOMPARE(root.palette().color(QPalette::Window), hex(0x191918));
        QCOMPARE(TrovellaAccent::color(grandChild), hex(0xFF93BD));
    }

    void themeChoiceSetsAppearance()
    {
        TrovellaTheme::applyAppearance(AppTheme::dark);
        QCOMPARE(Appearance::shared().scheme(), ColorScheme::dark);
        TrovellaTheme::applyAppearance(AppTheme::system);
        QCOMPARE(Appearance::shared().scheme(), ColorScheme::light);
        // Light after choosing "system" could also be a forced light. Only following the desktop
        // to dark proves that the force is gone.
        fake_->setPreferredScheme(ColorScheme::dark);
        QCOMPARE(Appearance::shared().scheme(), ColorScheme::dark);
    }

    void buttonHeights_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("height");
        QTest::newRow("compact") << true << QStringLiteral("Copy") << 30;
        QTest::newRow("regular") << false << QStringLiteral("Copy") << 35;
        // A mark above the capital and letters reaching below the baseline make this title tall in
        // both directions.
        QTest::newRow("regular, tall font") << false << QStringLiteral("Ãgy") << 35;
    }

    void buttonHeights()
    {
        QFETCH(bool, compact);
        QFETCH(QString, title);
        QFETCH(int, height);
        LibraryButton button(title, LibraryButtonStyle(false, compact));
        QFont big = button.font();
        // A 40-pixel font is taller than either button, so the height can match only if it comes
        // from the style and not from the text.
        big.setPixelSize(40);
        button.setFont(big);
        button.adjustSize();
        QCOMPARE(button.height(), height);
        // Padding applies on both sides, with at least 10 pixels left for the title: 2 * 7 + 10 =
        // 24 for compact, 2 * 13 + 10 = 36 for regular.
        const int padding = compact ? 7 : 13;
        QVERIFY(button.width() >= 2 * padding + 10);
    }

    void buttonPixels_data()
    {
        QTest::addColumn<bool>("prominent");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QColor>("fill");
        // A prominent button is filled with the control tone of the default terracotta, which is
        // the same in both schemes; the dark accent tone would be 0xFF995C. A plain one takes the
        // surface colour.
        QTest::newRow("prominent light") << true << true << int(ColorScheme::light) << hex(0xBC471B);
        QTest::newRow("prominent dark") << true << true << int(ColorScheme::dark) << hex(0xBC471B);
        QTest::newRow("plain light") << false << true << int(ColorScheme::light) << hex(0xFFFFFF);
        QTest::newRow("plain dark") << false << true << int(ColorScheme::dark) << hex(0x282827);
        QTest::newRow("prominent disabled") << true << false << int(ColorScheme::light) << hex(0xBC471B);
    }

    void buttonPixels()
    {
        QFETCH(bool, prominent);
        QFETCH(bool, enabled);
        QFETCH(int, scheme);
        QFETCH(QColor, fill);
        QWidget root;
        // Set on the parent and not on the app, so the button must find its scheme through its
        // parent.
        Appearance::setWidgetScheme(&root, ColorScheme(scheme));
        auto *button = new LibraryButton(QStringLiteral("Save"), LibraryButtonStyle(prominent, false), &root);
        button->setEnabled(enabled);
        button->adjustSize();
        // The shadow effect paints through the parent; draw the button itself.
        button->setGraphicsEffect(nullptr);
        const QImage image = render(*button);
        // Just inside the left edge, mid-height: fill, clear of the border and the label.
        QColor probe = pixel(image, 4, image.height() / 2);
        if (!enabled) {
            // A disabled button is drawn at 45 % opacity: 255 * 0.45 rounds to 115, and 113 to 117
            // pass. The alpha is then made full so that near() below judges the colour alone.
            QVERIFY2(qAbs(probe.alpha() - qRound(255 * 0.45)) <= 2, qPrintable(QString::number(probe.alpha())));
            probe.setAlpha(255);
        }
        QVERIFY2(near(probe, fill), qPrintable(probe.name(QColor::HexArgb)));
        // The rounded corner's outermost pixel is outside the shape and not a hit.
        QCOMPARE(pixel(image, 0, 0).alpha(), 0);
        QVERIFY(!button->rect().isEmpty());
    }

    // Both clicks land within two pixels of the left edge. The first falls in the corner that the
    // rounding cuts off, the second at mid-height, where the shape reaches the edge.
    void buttonHitsOnlyItsRoundedShape()
    {
        LibraryButton button(QStringLiteral("Save"), LibraryButtonStyle(true, false));
        button.adjustSize();
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1)); // QPoint(0, 0) would mean the centre
        QCOMPARE(clicked.count(), 0);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, button.height() / 2));
        QCOMPARE(clicked.count(), 1);
    }

    // A muted key cap draws in the muted colour of the appearance in use.
    void keyHintTones()
    {
        // Both hints are built before the scheme changes, so a colour fixed at construction would
        // fail in one of the two passes.
        KeyHint plain(QStringLiteral("Ctrl+F"));
        KeyHint muted(QStringLiteral("Ctrl+F"), nullptr, true);
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            Appearance::shared().setForcedScheme(scheme);
            QCOMPARE(plain.keyColor(), Appearance::primary(scheme));
            QCOMPARE(muted.keyColor(), LibraryPalette::muted.resolve(scheme));
        }
        Appearance::shared().setForcedScheme(std::nullopt);
    }

    void keyHintKeepsItsWidth()
    {
        KeyHint shortKey(QStringLiteral("K"));
        KeyHint longKey(QStringLiteral("Ctrl+Alt+Shift+Super+PageDown"));
        QCOMPARE(shortKey.sizeHint().height(), 19);
        QCOMPARE(longKey.sizeHint().height(), 19);
        // The long text has 29 characters against one, so a size hint that shortened it would fail
        // here.
        QVERIFY(longKey.sizeHint().width() > 5 * shortKey.sizeHint().width());
        // Squeezed by a layout it keeps its natural size.
        QWidget row;
        auto *layout = new QHBoxLayout(&row);
        layout->addWidget(&longKey);
        // Far narrower than the long hint, so a widget that is allowed to shrink would be
        // squeezed.
        row.resize(20, 40);
        row.show();
        QVERIFY(longKey.width() >= longKey.sizeHint().width());
        QCOMPARE(longKey.height(), 19);
        // addWidget made row the parent of longKey, which lives on the stack. row is declared
        // later and destroyed first, and would delete its children, so longKey has to leave it
        // before the test ends.
        layout->removeWidget(&longKey);
        longKey.setParent(nullptr);
    }

    // Line breaks count as lines: a text of many short lines is cut too.
    void clampCountsLineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("shownLines");
        QTest::addColumn<bool>("cut");
        // Joins n short lines without a trailing separator, so the text has n - 1 breaks.
        const auto numbered = [](int n, const QString &sep) {
            QStringList l;
            for (int i = 1; i <= n; ++i)
                l << QStringLiteral("line %1").arg(i);
            return l.join(sep);
        };
        QTest::newRow("20 lines cut at 14") << numbered(20, QStringLiteral("\n")) << 14 << 14 << true;
        // A CR LF pair must count as one break; counted as two, the text would be cut too early.
        QTest::newRow("CR LF lines cut at 3") << numbered(5, QStringLiteral("\r\n")) << 3 << 3 << true;
        // The limit itself: three lines in room for three are not cut and get no ellipsis.
        QTest::newRow("exactly 3 lines kept") << numbered(3, QStringLiteral("\n")) << 3 << 3 << false;
        QTest::newRow("one short line kept") << QStringLiteral("short") << 3 << 1 << false;
    }
    void clampCountsLineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(int, shownLines);
        QFETCH(bool, cut);
        // At this size the short lines fit well within 300 pixels, so wrapping adds none and only
        // the breaks count.
        const QFont font = TrovellaFont::system(13);
        const QString shown = ToneLabel::clamp(text, font, 300, lines);
        // Breaks lie between lines: a result of three lines holds two.
        QCOMPARE(shown.count(u'\n') + 1, shownLines);
        // U+2026 is the ellipsis, which ends a text exactly when it was cut.
        QCOMPARE(shown.endsWith(QChar(0x2026)), cut);
        if (!cut)
            QCOMPARE(shown, text);
    }

    // Item titles, recognised text and descriptions come from outside: a
    // label shows their angle brackets instead of reading them as markup.
    void labelShowsMarkupAsWritten_data()
    {
        QTest::addColumn<int>("maxLines");
        // Zero means no limit; the other row sends the same text through the clamping path.
        QTest::newRow("whole") << 0;
        QTest::newRow("clamped") << 14;
    }
    void labelShowsMarkupAsWritten()
    {
        QFETCH(int, maxLines);
        const QString text = QStringLiteral("<b>Total</b> <a href=\"https://example.com\">due</a>");
        ToneLabel label(text, Tone::secondary, TrovellaFont::system(13));
        label.setMaxLines(maxLines);
        // Roomy enough for the text to fit on its line, so the clamped row has nothing to cut and
        // expects the full text as well.
        label.resize(600, 100);
        label.setText(text);
        // Reads the name offered to assistive tools, which must hold the tags character for
        // character.
        QCOMPARE(QAccessible::queryAccessibleInterface(&label)->text(QAccessible::Name), text);
    }

private:
    // Removes the folder and the settings file in it when the test object is destroyed.
    QTemporaryDir dir_;
    FakeAppearanceSource *fake_ = nullptr;
};

QTEST_MAIN(LookTest)
#include "tst_look.moc"
