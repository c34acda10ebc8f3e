/*
 * Checks the parts of the core that need no database: where the library folder lies, ids, hashing,
 * names of enum values, file locations and links of an item, equality, and text cut by visible
 * characters. The library root is worked out once per process and then kept, which shapes the
 * whole program. The first slot sets the environment before anything asks for the root, and later
 * slots share that answer. Other environments can therefore be tried only in another process, so
 * main() doubles as a small helper that prints the root and exits when dataFolder() starts this
 * same program with a flag.
 */
#include "Graphemes.h"
#include "Hashing.h"
#include "Item.h"
#include "TrovellaPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// Shared by dataFolder(), which passes it, and main(), which looks for it as the first argument.
const char *printRootFlag = "--print-root";
}

class ItemsTest : public QObject {
    Q_OBJECT

    QTemporaryDir work;

private slots:
    // Qt Test calls this before the other slots. Both settings must be in place before the first
    // call to TrovellaPaths::root(), because that call fixes the result.
    void initTestCase()
    {
        // A relative TROVELLA_HOME is taken against the working directory at first use.
        QVERIFY(QDir::setCurrent(work.path()));
        qputenv("TROVELLA_HOME", "library/home");
    }

    // Changes both the variable and the working directory after the first use. A root computed on
    // each call would become "/elsewhere", and one stored as a relative path would now lead to
    // another folder.
    void rootIsResolvedOnceAndAbsolute()
    {
        const QString expected = work.path() + QStringLiteral("/library/home");
        QCOMPARE(TrovellaPaths::root(), expected);
        QCOMPARE(TrovellaPaths::database(), expected + QStringLiteral("/trovella.sqlite"));
        QCOMPARE(TrovellaPaths::assets(), expected + QStringLiteral("/assets"));
        QCOMPARE(TrovellaPaths::thumbs(), expected + QStringLiteral("/thumbs"));

        qputenv("TROVELLA_HOME", "/elsewhere");
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        QCOMPARE(TrovellaPaths::root(), expected);
    }

    // An empty TROVELLA_HOME counts as unset. "@" stands for the temporary
    // home folder; an absent variable is unset.
    void dataFolder_data()
    {
        // A null QString in the first two columns means that the variable is absent from the
        // environment, as opposed to being set to something.
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("printed");
        QTest::newRow("data home") << "@" << "@/data" << "ROOT=@/data/Trovella";
        // A data home that is not absolute is passed over, and the default below HOME is used as
        // if it were not set.
        QTest::newRow("relative data home is ignored") << "@" << "rel/data" << "ROOT=@/.local/share/Trovella";
        QTest::newRow("no data home") << "@" << QString() << "ROOT=@/.local/share/Trovella";
        QTest::newRow("no home") << QString() << QString()
                                 << "ERROR=no data folder for the library: HOME is not set to an absolute path";
        // Here HOME does have a value but a relative one, and the outcome is the same error as
        // with no HOME at all.
        QTest::newRow("relative home") << "home" << QString()
                                       << "ERROR=no data folder for the library: HOME is not set to an absolute path";
    }
    void dataFolder()
    {
        QFETCH(QString, home);
        QFETCH(QString, dataHome);
        QFETCH(QString, printed);
        QTemporaryDir folder;
        // Takes the text by value, so the row's own string stays as it is. With the folder /tmp/x,
        // "@/data" becomes "/tmp/x/data".
        const auto expand = [&](QString s) { return s.replace(u'@', folder.path()); };
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Sets the variable to an empty value instead of removing it, which is the case the rows
        // are meant to cover. HOME and XDG_DATA_HOME are removed next, so values inherited from
        // the test run cannot leak in.
        env.insert(QStringLiteral("TROVELLA_HOME"), QString());
        env.remove(QStringLiteral("HOME"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        if (!home.isNull())
            env.insert(QStringLiteral("HOME"), expand(home));
        if (!dataHome.isNull())
            env.insert(QStringLiteral("XDG_DATA_HOME"), expand(dataHome));
        QProcess process;
        process.setProcessEnvironment(env);
        // Relative values such as "home" would resolve inside this temporary folder if the program
        // did accept them.
        process.setWorkingDirectory(folder.path());
        process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(printRootFlag)});
        // Also returns false when the program could not be started, so this covers both failures.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        // The newline closes the match at the end, so a longer path that merely begins with the
        // expected one does not pass.
        QVERIFY2(output.contains(expand(printed) + u'\n'), qPrintable(output));
    }

    // Runs ensure() twice: first with a plain file in the way, then from nothing. The folders are
    // made in order, with assets before thumbs.
    void ensureCreatesPrivateFolders()
    {
        const QString root = TrovellaPaths::root();
        // A file where a folder belongs stops ensure before the later folders.
        QVERIFY(QDir().mkpath(root));
        QFile blocker(TrovellaPaths::assets());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        try {
            TrovellaPaths::ensure();
            QFAIL("ensure succeeded over a file");
        } catch (const FileSystemError &error) {
            QVERIFY2(error.description().startsWith(TrovellaPaths::assets() + QStringLiteral(": ")),
                     qPrintable(error.description()));
        }
        // Shows that ensure() stopped at the first failure and did not carry on with the next
        // folder.
        QVERIFY(!QFileInfo::exists(TrovellaPaths::thumbs()));
        QVERIFY(QFile::remove(TrovellaPaths::assets()));
        // Removes the root that mkpath made with default permissions. ensure() must create it
        // anew, or the mode checked below would not be its own work.
        QVERIFY(QDir(root).removeRecursively());

        TrovellaPaths::ensure();
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(root).constData(), &st), 0);
        // The mask strips the file type bits from st_mode and leaves the permissions: 0700 gives
        // access to the owner alone.
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        QVERIFY(QFileInfo(TrovellaPaths::assets()).isDir());
        QVERIFY(QFileInfo(TrovellaPaths::thumbs()).isDir());
        TrovellaPaths::ensure(); // an existing folder is fine
    }

    // The alphabet has 31 characters and leaves out 0, 1, i, l and o, which are easy to misread.
    // An id is a fixed 'k' followed by nine random characters, and each of those positions is
    // counted separately.
    void newIDIsUniformOverAlphabet()
    {
        const QString alphabet = QStringLiteral("23456789abcdefghjkmnpqrstuvwxyz");
        constexpr int draws = 31000;
        QList<QList<int>> counts(9, QList<int>(alphabet.size(), 0));
        for (int n = 0; n < draws; ++n) {
            const QString id = Item::newID();
            QCOMPARE(id.size(), 10);
            QCOMPARE(id.at(0), QLatin1Char('k'));
            for (int i = 1; i < 10; ++i) {
                const qsizetype index = alphabet.indexOf(id.at(i));
                QVERIFY2(index >= 0, qPrintable(id));
                // Position 0 is the fixed letter, so positions 1 to 9 of the id go to rows 0 to 8
                // of the table.
                ++counts[i - 1][index];
            }
        }
        // Expected 1000 per cell, standard deviation about 31.
        for (const QList<int> &position : counts)
            for (int count : position)
                QVERIFY2(count > 800 && count < 1200, qPrintable(QString::number(count)));
    }

    void sha256_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << QString() << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        QTest::newRow("abc") << "abc" << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        // This row gives no fixed digest. sha256() then checks which encoding was hashed instead.
        QTest::newRow("non-ascii") << QStringLiteral("é") << "";
    }
    void sha256()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        // The overload for text must agree with the one for bytes when given the UTF-8 form. The
        // result is 32 bytes written as 64 lower-case hex digits.
        const QString fromText = Hashing::sha256(text);
        QCOMPARE(fromText, Hashing::sha256(text.toUtf8()));
        QCOMPARE(fromText.size(), 64);
        QCOMPARE(fromText, fromText.toLower());
        if (!digest.isEmpty())
            QCOMPARE(fromText, digest);
        else // "é" is C3 A9 in UTF-8, not the Latin-1 byte E9
            QVERIFY(fromText != Hashing::sha256(QByteArray("\xe9")));
    }

    // Names must match exactly: a capital letter, a trailing space or a null string gives no value
    // rather than a near guess. The loop checks that filterID() and fromRawValue() undo each other
    // for each listed filter.
    void rawValues()
    {
        QCOMPARE(fromRawValue<ItemKind>(QStringLiteral("image")), ItemKind::image);
        QCOMPARE(fromRawValue<CaptureMethod>(QStringLiteral("connector")), CaptureMethod::connector);
        QCOMPARE(fromRawValue<ItemFilter>(QStringLiteral("favorites")), ItemFilter::favorites);
        QCOMPARE(fromRawValue<ItemKind>(QStringLiteral("Image")), std::nullopt);
        QCOMPARE(fromRawValue<ItemFilter>(QStringLiteral("snips ")), std::nullopt);
        QCOMPARE(fromRawValue<CaptureMethod>(QString()), std::nullopt);
        for (ItemFilter filter : allItemFilters)
            QCOMPARE(fromRawValue<ItemFilter>(filterID(filter)), filter);
        QCOMPARE(label(CaptureMethod::manual), QStringLiteral("Saved manually"));
        QCOMPARE(title(ItemFilter::all), QStringLiteral("All Items"));
    }

    void locations_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("id");
        // A QVariant, since an invalid one can stand for "no asset name" while QVariant("") is a
        // name that is present but empty.
        QTest::addColumn<QVariant>("assetName");
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QString>("thumb");
        const QString a = QStringLiteral("/assets/");
        const QString t = QStringLiteral("/thumbs/");
        QTest::newRow("image") << int(ItemKind::image) << "k234" << QVariant("k234.png") << a + "k234.png" << t + "k234.jpg";
        QTest::newRow("image without asset") << int(ItemKind::image) << "k234" << QVariant() << "" << t + "k234.jpg";
        QTest::newRow("text") << int(ItemKind::text) << "k234" << QVariant() << "" << "";
        QTest::newRow("link") << int(ItemKind::link) << "k234" << QVariant() << "" << "";
        // An asset name must be a plain file name. One that contains a slash, is "." or "..", or
        // is empty gives no asset path. The thumbnail is unaffected because it is built from the
        // id.
        QTest::newRow("asset climbing out") << int(ItemKind::image) << "k234" << QVariant("../trovella.sqlite") << "" << t + "k234.jpg";
        QTest::newRow("asset with slash") << int(ItemKind::image) << "k234" << QVariant("x/y.png") << "" << t + "k234.jpg";
        QTest::newRow("asset dot") << int(ItemKind::image) << "k234" << QVariant(".") << "" << t + "k234.jpg";
        QTest::newRow("asset dot dot") << int(ItemKind::image) << "k234" << QVariant("..") << "" << t + "k234.jpg";
        QTest::newRow("asset empty") << int(ItemKind::image) << "k234" << QVariant("") << "" << t + "k234.jpg";
        // The reverse case: an id with a slash gives no thumbnail path, while the asset path still
        // comes from its own valid name.
        QTest::newRow("id with slash") << int(ItemKind::image) << "../k" << QVariant("k.png") << a + "k.png" << "";
    }
    void locations()
    {
        QFETCH(int, kind);
        QFETCH(QString, id);
        QFETCH(QVariant, assetName);
        QFETCH(QString, asset);
        QFETCH(QString, thumb);
        Item item;
        item.id = id;
        item.kind = ItemKind(kind);
        if (assetName.isValid())
            item.assetName = assetName.toString();
        const QString root = TrovellaPaths::root();
        // Empty expected text stands for no path at all. Otherwise it is the part after the root,
        // so "/assets/k234.png" is checked as root + "/assets/k234.png".
        QCOMPARE(item.assetPath(), asset.isEmpty() ? std::nullopt : std::optional<QString>(root + asset));
        QCOMPARE(item.assetURL(), asset.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl::fromLocalFile(root + asset)));
        QCOMPARE(item.thumbPath(), thumb.isEmpty() ? std::nullopt : std::optional<QString>(root + thumb));
        // The deep link takes the id as it stands, even in the row whose id is refused for a
        // thumbnail.
        QCOMPARE(item.deepLink(), QStringLiteral("trovella://item/") + id);
    }

    // A link needs both the right kind and text that is an address: the last row holds a good
    // address in a text item and still has none.
    void linkURL_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("web address") << int(ItemKind::link) << "https://example.com/a?b=1#c" << true;
        QTest::newRow("not an address") << int(ItemKind::link) << "not a url" << false;
        QTest::newRow("empty") << int(ItemKind::link) << "" << false;
        QTest::newRow("text item") << int(ItemKind::text) << "https://example.com" << false;
    }
    void linkURL()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        Item item;
        item.kind = ItemKind(kind);
        item.text = text;
        QCOMPARE(item.linkURL().has_value(), valid);
        if (valid)
            QCOMPARE(item.linkURL()->toString(), text);
    }

    // Equality compares contents, not just ids: after the note is edited the ids still match but
    // the items differ. Equal items must also have equal hashes.
    void equalityCoversEveryField()
    {
        Item a;
        a.id = QStringLiteral("k1");
        a.sourceApp = QString();
        Item b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.note = QStringLiteral("edited");
        QVERIFY(a != b);
        QCOMPARE(a.id, b.id);
        // Undoes the edited note first, so the next difference can come only from sourceApp, which
        // is set but empty in one item and not set in the other.
        b = a;
        b.sourceApp.reset(); // none differs from empty text
        QVERIFY(a != b);
    }

    void graphemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstTwo");
        QTest::newRow("empty") << QString() << 0 << QString();
        QTest::newRow("ascii") << "abc" << 3 << "ab";
        QTest::newRow("combining accent") << QStringLiteral("e\u0301x") << 2 << QStringLiteral("e\u0301x");
        // Three people joined by two zero-width joiners make one visible character, the two
        // regional letters make one flag, and z is the third. In UTF-16 that is 8 + 4 + 1 = 13
        // units, so cutting by units could split a character.
        QTest::newRow("flag after zwj family")
            << QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467\U0001F1E9\U0001F1EAz") << 3
            << QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467\U0001F1E9\U0001F1EA");
    }
    void graphemes()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, firstTwo);
        QCOMPARE(Graphemes::count(text), count);
        QCOMPARE(Graphemes::moreThan(text, count), false);
        // One below the real count must report more, except for empty text, where the limit
        // becomes -1 and the answer expected is still false.
        QCOMPARE(Graphemes::moreThan(text, count - 1), count > 0);
        QCOMPARE(Graphemes::prefix(text, 2), firstTwo);
        // Text that just fits comes back unchanged, with no ellipsis.
        QCOMPARE(Graphemes::capped(text, count), text);
        // The ellipsis is added after the two characters kept and does not use up one of them:
        // "abc" capped at 2 gives "ab…".
        if (count > 2)
            QCOMPARE(Graphemes::capped(text, 2), firstTwo + QChar(0x2026));
    }
};

// Written by hand rather than with a Qt Test macro, because the flag has to be handled before the
// test runner sees the arguments.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // dataFolder runs this program again to learn the root in an environment of its own.
    if (argc > 1 && qstrcmp(argv[1], printRootFlag) == 0) {
        // Prints one line starting with "ROOT=" or "ERROR=", which dataFolder() looks for. A
        // missing data folder is an expected answer here, so the exit code is 0 either way.
        try {
            std::printf("ROOT=%s\n", qPrintable(TrovellaPaths::root()));
        } catch (const FileSystemError &error) {
            std::printf("ERROR=%s\n", qPrintable(error.description()));
        }
        return 0;
    }
    // Created after the flag check, so the helper run makes no temporary working folder.
    ItemsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_items.moc"
