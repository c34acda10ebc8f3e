/*
 * Checks how shortcuts are built, shown, stored and translated for X11. Qt Test fills a table from
 * each `_data` slot and runs the slot of the same name once per row, so a column added there needs
 * a matching QFETCH. Shortcuts come from raw key values, Qt key events or JSON, and are compared
 * by key code, modifier mask and label. The last test takes the key codes on to evdev numbers and
 * the mask to X11 bits.
 */
#include "KeyCodeTable.h"
#include "Shortcut.h"

#include <QKeyEvent>
#include <QtTest>

class ShortcutTest : public QObject {
    Q_OBJECT
private slots:
    void display_data();
    void display();
    void fromKey_data();
    void fromKey();
    void fromKeyEvent();
    void fromJson_data();
    void fromJson();
    void jsonRoundTrip();
    void x11Translation();
};

void ShortcutTest::display_data()
{
    QTest::addColumn<quint64>("modifiers");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    // The mask joins four bits: 0x20000 Shift, 0x40000 Ctrl, 0x80000 Alt and 0x100000 Super. The
    // text follows a fixed order, not the numeric order of the bits, since Ctrl comes before
    // Shift.
    QTest::newRow("all four in fixed order") << quint64(0x1E0000) << "K" << "Ctrl+Alt+Shift+Super+K";
    QTest::newRow("snip default") << quint64(0xC0000) << "S" << "Ctrl+Alt+S";
    QTest::newRow("shift and super") << quint64(0x120000) << "S" << "Shift+Super+S";
    QTest::newRow("other bits ignored") << quint64(0x40000 | 0x1 | 0x200000) << "F5" << "Ctrl+F5";
}

void ShortcutTest::display()
{
    QFETCH(quint64, modifiers);
    QFETCH(QString, label);
    QFETCH(QString, expected);
    // The key code stays 1 even for the F5 row, so the text has to come from the label. The extra
    // parentheses keep the preprocessor from splitting the macro's arguments at the commas inside
    // the braces.
    QCOMPARE((Shortcut{1, modifiers, label}.display()), expected);
}

void ShortcutTest::fromKey_data()
{
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<quint64>("modifiers");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<quint64>("storedModifiers");
    QTest::addColumn<QString>("label");

    // Shift does not count as a modifier on its own, but it is kept once another one is present,
    // as the 0x120000 row shows.
    QTest::newRow("shift alone") << 1u << quint64(0x20000) << "s" << false << quint64(0) << "";
    QTest::newRow("no modifier") << 1u << quint64(0) << "s" << false << quint64(0) << "";
    QTest::newRow("shift with super keeps shift")
        << 1u << quint64(0x120000) << "s" << true << quint64(0x120000) << "S";
    QTest::newRow("other flag bits dropped")
        << 1u << quint64(0x40000 | 0x10000 | 0x800000) << "s" << true << quint64(0x40000) << "S";
    // Key code 49 gets its label by code, so a blank character is accepted here, while code 10
    // with blank characters is refused below.
    QTest::newRow("space is a special key")
        << 49u << quint64(0x80000) << " " << true << quint64(0x80000) << "Space";
    QTest::newRow("arrow glyph") << 123u << quint64(0x40000) << "" << true << quint64(0x40000)
                                 << QString::fromUtf8("\u2190");
    QTest::newRow("blank character of an unlisted key")
        << 10u << quint64(0x40000) << " \t" << false << quint64(0) << "";
    QTest::newRow("no characters") << 10u << quint64(0x40000) << "" << false << quint64(0) << "";
    // Trimming only decides whether the characters are blank. The label itself is the uppercased
    // original, so " a" becomes " A" with its leading space.
    QTest::newRow("label kept untrimmed")
        << 10u << quint64(0x40000) << " a" << true << quint64(0x40000) << " A";
}

void ShortcutTest::fromKey()
{
    QFETCH(quint32, keyCode);
    QFETCH(quint64, modifiers);
    QFETCH(QString, characters);
    QFETCH(bool, accepted);
    QFETCH(quint64, storedModifiers);
    QFETCH(QString, label);

    const auto shortcut = Shortcut::fromKey(keyCode, modifiers, characters);
    QCOMPARE(shortcut.has_value(), accepted);
    // In rejected rows the stored modifiers and label are mere fillers and are not compared.
    if (shortcut) {
        QCOMPARE(shortcut->keyCode, keyCode);
        QCOMPARE(shortcut->modifiers, storedModifiers);
        QCOMPARE(shortcut->keyLabel, label);
    }
}

void ShortcutTest::fromKeyEvent()
{
    // X11 key code 39 is S; Super arrives as Meta.
    QKeyEvent withScanCode(QEvent::KeyPress, Qt::Key_S, Qt::ShiftModifier | Qt::MetaModifier, 39,
                           0x53, 0, QStringLiteral("S"));
    // Scan code 39 less the X11 offset of 8 is evdev 31, which maps to key code 1. Shift plus Meta
    // gives 0x20000 + 0x100000 = 0x120000.
    QCOMPARE(Shortcut::fromKeyEvent(withScanCode),
             (Shortcut{1, 0x120000, QStringLiteral("S")}));

    // Without a scan code the Qt key names the position.
    QKeyEvent offscreen(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    // This constructor leaves the scan code at 0 and the text empty, so both position and label
    // must be found from Qt::Key_K.
    QCOMPARE(Shortcut::fromKeyEvent(offscreen), Shortcut::defaultQuick());

    QKeyEvent function(QEvent::KeyPress, Qt::Key_F5, Qt::ControlModifier);
    QCOMPARE(Shortcut::fromKeyEvent(function), (Shortcut{96, 0x40000, QStringLiteral("F5")}));

    QKeyEvent shiftOnly(QEvent::KeyPress, Qt::Key_S, Qt::ShiftModifier);
    QVERIFY(!Shortcut::fromKeyEvent(shiftOnly));
}

void ShortcutTest::fromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    // 786432 is 0xC0000, Ctrl plus Alt. Rows that decode must all describe this same shortcut,
    // because the test compares them with the default snip.
    QTest::newRow("complete") << QByteArray(R"({"keyCode":1,"modifiers":786432,"keyLabel":"S"})") << true;
    QTest::newRow("any key order, extra key")
        << QByteArray(R"({"keyLabel":"S","extra":true,"modifiers":786432,"keyCode":1})") << true;
    QTest::newRow("label missing") << QByteArray(R"({"keyCode":1,"modifiers":786432})") << false;
    QTest::newRow("code as text") << QByteArray(R"({"keyCode":"1","modifiers":786432,"keyLabel":"S"})") << false;
    QTest::newRow("negative code") << QByteArray(R"({"keyCode":-1,"modifiers":786432,"keyLabel":"S"})") << false;
    // 4294967296 is 2^32, one more than quint32 can hold; cut to 32 bits it would pass as key code
    // 0.
    QTest::newRow("code beyond 32 bits")
        << QByteArray(R"({"keyCode":4294967296,"modifiers":786432,"keyLabel":"S"})") << false;
    // A fraction has to be refused, not rounded down to a mask of 0.
    QTest::newRow("fractional modifiers") << QByteArray(R"({"keyCode":1,"modifiers":0.5,"keyLabel":"S"})") << false;
    QTest::newRow("label as number") << QByteArray(R"({"keyCode":1,"modifiers":786432,"keyLabel":5})") << false;
    QTest::newRow("array") << QByteArray("[1,786432,\"S\"]") << false;
    QTest::newRow("not json") << QByteArray("@ByteArray") << false;
}

void ShortcutTest::fromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    const auto shortcut = Shortcut::fromJson(json);
    QCOMPARE(shortcut.has_value(), decodes);
    if (shortcut)
        QCOMPARE(*shortcut, Shortcut::defaultSnip());
}

void ShortcutTest::jsonRoundTrip()
{
    // The arrow label is outside ASCII, so the trip also covers text encoding.
    const Shortcut shortcut{126, 0x1E0000, QString::fromUtf8("\u2191")};
    QCOMPARE(Shortcut::fromJson(shortcut.toJson()), shortcut);
}

void ShortcutTest::x11Translation()
{
    // S is evdev 31 (X11 39), K evdev 37; Space and F1 as the server numbers them.
    QCOMPARE(KeyCodeTable::evdevFromKeyCode(1), 31u);
    QCOMPARE(KeyCodeTable::evdevFromKeyCode(40), 37u);
    QCOMPARE(KeyCodeTable::evdevFromKeyCode(49), 57u);
    QCOMPARE(KeyCodeTable::evdevFromKeyCode(122), 59u);
    QVERIFY(!KeyCodeTable::evdevFromKeyCode(52));
    // Codes without an evdev number are skipped. For the rest the way back must give the same
    // code, so two codes sharing one evdev number would fail here.
    for (quint32 code = 0; code < 128; ++code)
        if (auto evdev = KeyCodeTable::evdevFromKeyCode(code))
            QCOMPARE(KeyCodeTable::keyCodeFromEvdev(*evdev), code);
    // 0x4D is Shift 0x01 + Control 0x04 + Mod1 0x08 + Mod4 0x40, with Alt on Mod1 and Super on
    // Mod4.
    QCOMPARE((Shortcut{1, 0x1E0000, "S"}.x11Modifiers()), quint16(0x4D));
}

QTEST_MAIN(ShortcutTest)
#include "tst_shortcut.moc"
