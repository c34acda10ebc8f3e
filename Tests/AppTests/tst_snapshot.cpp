// The snapshot environment's parsers and the capture of windows to PNG files.

#include "DebugSnapshot.h"
#include "DebugSnapshotWindows.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using Specs = QList<DebugSnapshot::ConnectSpec>;
// QTest stores and fetches row values by their meta-type, and these declarations let optionals
// serve as columns.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

class SnapshotTest : public QObject {
    Q_OBJECT

private slots:
    void welcomeStep_data();
    void welcomeStep();
    void connectSpecs_data();
    void connectSpecs();
    void importList();
    void filePrefix_data();
    void filePrefix();
    void environmentIsReadOnce();
    void windowsAreNumberedInCreationOrder();
    void captureSkipsHiddenAndNarrowWindows();
};

void SnapshotTest::welcomeStep_data()
{
    QTest::addColumn<QString>("text");
    // An empty optional means the text is no number. No step value could say that, since -1 is
    // itself a valid result.
    QTest::addColumn<std::optional<qint64>>("step");
    QTest::newRow("digits") << "2" << std::optional<qint64>(2);
    QTest::newRow("plus sign") << "+2" << std::optional<qint64>(2);
    QTest::newRow("minus sign") << "-1" << std::optional<qint64>(-1);
    QTest::newRow("largest") << "9223372036854775807" << std::optional<qint64>(9223372036854775807LL);
    // One above 2^63 - 1, the largest qint64. The overflow gives no value, neither a wrapped nor a
    // clamped one.
    QTest::newRow("too large") << "9223372036854775808" << std::optional<qint64>();
    QTest::newRow("trailing letter") << "2a" << std::optional<qint64>();
    // Nothing is trimmed: a space on either side makes the whole text invalid.
    QTest::newRow("leading space") << " 2" << std::optional<qint64>();
    QTest::newRow("trailing space") << "2 " << std::optional<qint64>();
    QTest::newRow("lone sign") << "+" << std::optional<qint64>();
    QTest::newRow("empty") << "" << std::optional<qint64>();
    // U+0662 is a decimal digit in Unicode, yet only ASCII digits count here.
    QTest::newRow("Arabic-Indic digit") << QString(QChar(0x0662)) << std::optional<qint64>();
}

void SnapshotTest::welcomeStep()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, step);
    QCOMPARE(DebugSnapshot::parseStep(text), step);
}

void SnapshotTest::connectSpecs_data()
{
    using Values = QMap<QString, QString>;
    QTest::addColumn<QString>("text");
    QTest::addColumn<Specs>("specs");
    // The values form a map, so a repeated key keeps one entry: a is 1 first and ends as 3.
    QTest::newRow("last value wins") << "X|a=1&b=2&a=3" << Specs{{"X", Values{{"a", "3"}, {"b", "2"}}}};
    QTest::newRow("split at the first equals") << "X|a=b=c" << Specs{{"X", Values{{"a", "b=c"}}}};
    // In this and the next two rows the pair lacks an equals sign, a key or a value. Only the pair
    // is dropped; the spec stays, with an empty map.
    QTest::newRow("no equals") << "X|a" << Specs{{"X", {}}};
    QTest::newRow("empty key") << "X|=1" << Specs{{"X", {}}};
    QTest::newRow("empty value") << "X|a=" << Specs{{"X", {}}};
    QTest::newRow("identifier alone") << "X" << Specs{{"X", {}}};
    QTest::newRow("empty pieces dropped") << ";;X;;" << Specs{{"X", {}}};
    QTest::newRow("bars inside the pairs") << "X|a=1|2" << Specs{{"X", Values{{"a", "1|2"}}}};
    // The semicolon parts the specs, the first bar ends the identifier and the first equals ends
    // the key. So the URL keeps its own "=1", and the spaces around "token=a b" stay in key and
    // value.
    QTest::newRow("two specs, kept as typed")
        << "feed|url=https://e.com/a?x=1;github| token=a b " << Specs{{"feed", Values{{"url", "https://e.com/a?x=1"}}},
                                                                     {"github", Values{{" token", "a b "}}}};
    // Bars alone still give one spec, whose identifier is two bars.
    QTest::newRow("bars only") << "|||" << Specs{{"||", {}}};
    QTest::newRow("nothing") << "" << Specs{};
}

void SnapshotTest::connectSpecs()
{
    QFETCH(QString, text);
    QFETCH(Specs, specs);
    QCOMPARE(DebugSnapshot::parseConnectSpecs(text), specs);
}

void SnapshotTest::importList()
{
    // Cut at the colons, the text leaves a.png, /abs/b.png and four empty pieces. The empty ones
    // are skipped, and only the relative name is joined to /work/here.
    const QList<QUrl> urls = DebugSnapshot::importURLs(QStringLiteral("::a.png::/abs/b.png:"), QStringLiteral("/work/here"));
    QCOMPARE(urls, (QList<QUrl>{QUrl::fromLocalFile("/work/here/a.png"), QUrl::fromLocalFile("/abs/b.png")}));
    // Skipping matters here: an empty piece joined to the base folder would import the folder
    // itself.
    QVERIFY(DebugSnapshot::importURLs(QStringLiteral(":::"), QStringLiteral("/")).isEmpty());
}

void SnapshotTest::filePrefix_data()
{
    QTest::addColumn<QString>("show");
    QTest::addColumn<std::optional<QString>>("prefix");
    // An empty mode falls back to "library", so the files have a prefix even then.
    QTest::newRow("none") << "" << std::optional<QString>("library");
    QTest::newRow("welcome") << "welcome" << std::optional<QString>("welcome");
    QTest::newRow("unknown mode still names the files") << "other" << std::optional<QString>("other");
    // The prefix becomes the start of a file name, as in library-2.png. A text with a slash is
    // refused outright, not shortened to its last part.
    QTest::newRow("slash would leave the folder") << "../../etc/x" << std::optional<QString>();
    QTest::newRow("absolute path") << "/tmp/x" << std::optional<QString>();
}

void SnapshotTest::filePrefix()
{
    QFETCH(QString, show);
    QFETCH(std::optional<QString>, prefix);
    QCOMPARE(DebugSnapshot::filePrefix(show), prefix);
}

void SnapshotTest::environmentIsReadOnce()
{
    // The first call of DebugSnapshot::welcomeStep() fixes the value for the whole process, so the
    // 5 set later has no effect. A test that called it before this one would break the check.
    qputenv("TROVELLA_SNAPSHOT_STEP", "3");
    QCOMPARE(DebugSnapshot::welcomeStep(), 3);
    qputenv("TROVELLA_SNAPSHOT_STEP", "5");
    QCOMPARE(DebugSnapshot::welcomeStep(), 3);
}

void SnapshotTest::windowsAreNumberedInCreationOrder()
{
    // Installed before any of the widgets exists, because the order in question is that of their
    // creation.
    DebugSnapshotWindows::shared().install();
    QWidget first;
    QWidget child(&first);
    QWidget second;
    QWidget third;
    // Shown out of order: the creation order still counts.
    third.show();
    first.show();
    const QList<QWidget *> windows = DebugSnapshotWindows::shared().windows();
    QVERIFY(!windows.contains(&child));
    // Only relative positions are compared, so other windows in the list do no harm. indexOf gives
    // -1 for a missing one, which a >= 0 and the rising order rule out for all three. The second
    // window is never shown and still has to be listed.
    const qsizetype a = windows.indexOf(&first), b = windows.indexOf(&second), c = windows.indexOf(&third);
    QVERIFY(a >= 0 && a < b && b < c);

    // A child that becomes a window joins at the end.
    child.setParent(nullptr);
    child.show();
    // The child was created before second and third, yet it comes last: its place counts from when
    // it became a window.
    QCOMPARE(DebugSnapshotWindows::shared().windows().last(), &child);
}

void SnapshotTest::captureSkipsHiddenAndNarrowWindows()
{
    QTemporaryDir folder;
    QWidget hidden, narrow, shown;
    // Wide enough, but never shown. The next one is shown but only 100 wide, so each of the two
    // has a single reason to be skipped.
    hidden.resize(300, 200);
    narrow.resize(100, 200);
    shown.resize(240, 160);
    narrow.show();
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));

    const QStringList written = DebugSnapshot::capture({&hidden, &narrow, &shown}, QStringLiteral("library"), folder.path());
    // The number is the window's place in the list passed in, counted from 0, and skipped windows
    // keep theirs: hidden is 0, narrow is 1, shown is 2.
    QCOMPARE(written, QStringList{folder.filePath("library-2.png")});
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"library-2.png"});
    // The picture is in device pixels: at a ratio of 2 a window of 240 by 160 gives 480 by 320.
    QCOMPARE(QImage(folder.filePath("library-2.png")).size(), QSize(240, 160) * shown.devicePixelRatio());

    // A missing folder writes nothing and does not fail.
    QVERIFY(DebugSnapshot::capture({&shown}, QStringLiteral("x"), folder.filePath("missing")).isEmpty());
}

QTEST_MAIN(SnapshotTest)
#include "tst_snapshot.moc"
