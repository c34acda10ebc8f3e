/*
 * Qt Test checks for icon drawing, covering the TrovellaIcon enum, the system symbols and the
 * IconSet class that reads SVG files from a folder. Data-driven slots draw each listed name at 24
 * pixels and judge the result by counting pixels that are not fully transparent. Other slots pin
 * the mapping between enum values and raw strings, the tint, the sizes and the device pixel ratio.
 * The missing-file test builds its own temporary folder from the resource files, so no slot
 * depends on another having run first.
 */
#include "IconSet.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

int coveredPixels(const QImage &image)
{
    int n = 0;
    // One conversion up front means the loop reads alpha the same way whatever format the renderer
    // returned.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            n += qAlpha(argb.pixel(x, y)) > 0;
    return n;
}

} // namespace

class IconsTest : public QObject {
    Q_OBJECT

private slots:
    void everyIconDraws_data()
    {
        // The enum travels through the data table as an int and is cast back in the test.
        QTest::addColumn<int>("icon");
        for (TrovellaIcon icon : allTrovellaIcons())
            QTest::newRow(qPrintable(rawValue(icon))) << int(icon);
    }

    // Catches an icon left out of the resource file or a file the renderer cannot read.
    void everyIconDraws()
    {
        QFETCH(int, icon);
        const QImage image = iconImage(TrovellaIcon(icon), 24, Qt::black);
        QCOMPARE(image.size(), QSize(24, 24));
        // More than 20 of the 576 pixels must be touched, so a blank image or a few stray dots
        // fail while a thin outline passes.
        QVERIFY(coveredPixels(image) > 20);
    }

    void everySystemSymbolDraws_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : SystemSymbol::names())
            QTest::newRow(qPrintable(name)) << name;
    }

    void everySystemSymbolDraws()
    {
        QFETCH(QString, name);
        QVERIFY(coveredPixels(SystemSymbol::image(name, 24, Qt::black)) > 20);
    }

    void rawValues_data()
    {
        // A raw value can differ from the enumerator's name, as inspector and window show, so
        // these pairs are spelled out. The test checks both directions, string from enum and enum
        // from string.
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("raw");
        QTest::newRow("inspector") << int(TrovellaIcon::inspector) << QStringLiteral("sidebar-simple-right");
        QTest::newRow("window") << int(TrovellaIcon::window) << QStringLiteral("app-window");
        QTest::newRow("pause") << int(TrovellaIcon::pause) << QStringLiteral("pause-fill");
        QTest::newRow("play") << int(TrovellaIcon::play) << QStringLiteral("play-fill");
        QTest::newRow("arrowSquareOut") << int(TrovellaIcon::arrowSquareOut) << QStringLiteral("arrow-square-out");
        QTest::newRow("first") << int(TrovellaIcon::archiveTray) << QStringLiteral("archive-tray");
        QTest::newRow("last") << int(TrovellaIcon::window) << QStringLiteral("app-window");
    }

    void rawValues()
    {
        QFETCH(int, icon);
        QFETCH(QString, raw);
        QCOMPARE(rawValue(TrovellaIcon(icon)), raw);
        QCOMPARE(fromRawValue<TrovellaIcon>(raw), std::optional<TrovellaIcon>(TrovellaIcon(icon)));
    }

    void unknownRawValues()
    {
        // Adding or removing an icon means changing this count as well.
        QCOMPARE(allTrovellaIcons().size(), size_t(42));
        // An enumerator's name is not accepted in place of its raw value, which here is
        // "sidebar-simple-right".
        QCOMPARE(fromRawValue<TrovellaIcon>(QStringLiteral("inspector")), std::nullopt);
        // Matching is case-sensitive: "check" is an icon's name, "Check" is not.
        QCOMPARE(fromRawValue<TrovellaIcon>(QStringLiteral("Check")), std::nullopt);
        QCOMPARE(fromRawValue<TrovellaIcon>(QString()), std::nullopt);
    }

    // Template rendering: the artwork's own colour is ignored, only the tint shows.
    void iconsTakeTheTint()
    {
        const QImage image = iconImage(TrovellaIcon::starFill, 32, QColor(0x2360D1)).convertToFormat(QImage::Format_ARGB32);
        const QColor centre = image.pixelColor(16, 16);
        QCOMPARE(centre.alpha(), 255);
        // rgb() carries 0xFF alpha in its top byte, so the mask leaves just the three colour
        // channels to compare.
        QCOMPARE(centre.rgb() & 0xFFFFFF, 0x2360D1u);
        int wrong = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The tint's hue is about 219 degrees, far from the wrap at 360, so a plain
                // difference is enough. A black or grey pixel has hue -1 and therefore counts as
                // wrong.
                const QColor c = image.pixelColor(x, y);
                // Edge pixels lose precision when unpremultiplied; judge the solid ones.
                if (c.alpha() >= 64 && qAbs(c.hue() - QColor(0x2360D1).hue()) > 2)
                    ++wrong;
            }
        QCOMPARE(wrong, 0);
    }

    void sizesAreIndependent()
    {
        const QImage small = iconImage(TrovellaIcon::check, 15, Qt::black);
        const QImage large = iconImage(TrovellaIcon::check, 32, Qt::black);
        // Drawn again after the 32-pixel version, so a result kept from the other size would show
        // up as a difference.
        const QImage smallAgain = iconImage(TrovellaIcon::check, 15, Qt::black);
        QCOMPARE(small.size(), QSize(15, 15));
        QCOMPARE(large.size(), QSize(32, 32));
        QCOMPARE(smallAgain, small);
        QVERIFY(coveredPixels(large) > coveredPixels(small));
        // A device pixel ratio multiplies the pixels, not the size.
        const QImage sharp = iconImage(TrovellaIcon::check, 15, Qt::black, 2.0);
        QCOMPARE(sharp.size(), QSize(30, 30));
        QCOMPARE(sharp.deviceIndependentSize(), QSizeF(15, 15));
    }

    // A folder without one icon's file: that icon is blank space, the others still draw.
    void missingFileDrawsBlank()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList names;
        for (TrovellaIcon icon : allTrovellaIcons()) {
            // The name is recorded before the skip below, so the set is asked for star-fill
            // although the folder has no such file.
            names << rawValue(icon);
            if (icon == TrovellaIcon::starFill)
                continue;
            QVERIFY(QFile::copy(QStringLiteral(":/Icons/%1.svg").arg(rawValue(icon)),
                                dir.filePath(rawValue(icon) + QStringLiteral(".svg"))));
        }
        // An unreadable file counts as missing too.
        QFile broken(dir.filePath(QStringLiteral("star.svg")));
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("<svg");
        broken.close();

        const IconSet set(dir.path(), names);
        // The name was passed to the constructor, so a false answer here comes from the absent
        // file and not from an unknown name.
        QVERIFY(!set.contains(QStringLiteral("star-fill")));
        QVERIFY(!set.contains(QStringLiteral("star")));
        const QImage blank = set.image(QStringLiteral("star-fill"), 14, Qt::black);
        QCOMPARE(blank.size(), QSize(14, 14));
        QCOMPARE(coveredPixels(blank), 0);
        QVERIFY(coveredPixels(set.image(QStringLiteral("check"), 14, Qt::black)) > 0);

        // Painting a missing icon leaves the canvas untouched.
        QImage canvas(20, 20, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        // Painting detaches the canvas from this copy, which keeps the white pixels for the
        // comparison.
        const QImage before = canvas;
        QPainter painter(&canvas);
        set.paint(QStringLiteral("star-fill"), painter, QRectF(2, 2, 14, 14), Qt::black);
        // The painter must let go of the canvas before its pixels are compared.
        painter.end();
        QCOMPARE(canvas, before);
    }

    void licenceShipsWithTheIcons()
    {
        QFile licence(QStringLiteral(":/Icons/LICENSE"));
        QVERIFY(licence.open(QIODevice::ReadOnly));
        QVERIFY(licence.readAll().contains("MIT License"));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included below, after the
// class.
QTEST_MAIN(IconsTest)
#include "tst_icons.moc"
