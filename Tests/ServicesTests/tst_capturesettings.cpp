/*
 * Writes capture settings to INI files and reads them back, checking defaults, fallbacks for
 * unreadable values, change signals and the status line. Before each test and each data row, init
 * chooses a path and removes the file there, and freshStore opens a store on it. Tests that
 * prepare a file do so in an inner block, whose end writes it out before a second store reads it.
 * The tests that go through TrovellaDefaults::open use real configuration paths instead, and main
 * points those at a temporary directory.
 */
#include "CaptureSettings.h"
#include "TrovellaDefaults.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class CaptureSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void emptyStoreGivesDefaults();
    void storedValuesAreRead();
    void unreadableValuesFallBack_data();
    void unreadableValuesFallBack();
    void storedBooleans_data();
    void storedBooleans();
    void everyAssignmentIsWritten();
    void shortcutAssignmentRunsCallback();
    void statusLine_data();
    void statusLine();
    void suiteChoice_data();
    void suiteChoice();
    void settingsPathThatIsNoFile_data();
    void settingsPathThatIsNoFile();
    void alwaysExcludedIsExact();

private:
    std::unique_ptr<QSettings> freshStore();
    QTemporaryDir dir;
    QString path;
};

// The caller owns the store and must declare it before the CaptureSettings that writes to it.
// Locals are destroyed in reverse order, so the store then goes last.
std::unique_ptr<QSettings> CaptureSettingsTest::freshStore()
{
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

// QtTest calls this before each test function and again before each of its rows. The file is named
// after the function, so all rows of a test share one path, and the removal keeps a row from
// seeing the values of the row before.
void CaptureSettingsTest::init()
{
    path = dir.filePath(QStringLiteral("%1.conf").arg(QTest::currentTestFunction()));
    QFile::remove(path);
}

void CaptureSettingsTest::emptyStoreGivesDefaults()
{
    auto store = freshStore();
    CaptureSettings settings(*store);
    QCOMPARE(settings.theme(), AppTheme::system);
    QCOMPARE(settings.accent(), AccentChoice::terracotta);
    QCOMPARE(settings.cardSize(), CardSize::medium);
    QVERIFY(settings.cropThumbnails());
    QVERIFY(settings.showSidebarCounts());
    // The three capture switches start off, so nothing from the clipboard is captured until one is
    // turned on.
    QVERIFY(!settings.captureImages());
    QVERIFY(!settings.captureLinks());
    QVERIFY(!settings.captureText());
    QVERIFY(!settings.paused());
    QVERIFY(!settings.didOnboard());
    QVERIFY(settings.excludedApps().isEmpty());
    QCOMPARE(settings.snipShortcut().display(), QStringLiteral("Ctrl+Alt+S"));
    QCOMPARE(settings.snipShortcut().keyCode, 1u);
    QCOMPARE(settings.quickShortcut().display(), QStringLiteral("Ctrl+Alt+K"));
    QCOMPARE(settings.quickShortcut().keyCode, 40u);
    QVERIFY(settings.shortcutWarning().isEmpty());
    QVERIFY(!settings.anyClipboardCapture());
    // Reading never writes.
    QVERIFY(store->allKeys().isEmpty());
}

void CaptureSettingsTest::storedValuesAreRead()
{
    {
        // The end of this block destroys the settings and then the store, and QSettings writes its
        // pending changes when destroyed.
        auto store = freshStore();
        CaptureSettings settings(*store);
        settings.setTheme(AppTheme::dark);
        settings.setAccent(AccentChoice::graphite);
        settings.setCardSize(CardSize::large);
        settings.setCropThumbnails(false);
        settings.setCaptureLinks(true);
        settings.setDidOnboard(true);
        settings.setExcludedApps({{"org.gnome.TextEditor", "Text Editor"}});
        settings.setQuickShortcut({49, Shortcut::option, QStringLiteral("Space")});
    }
    // Another process sees the file: bools come back as text there.
    auto store = freshStore();
    CaptureSettings settings(*store);
    QCOMPARE(settings.theme(), AppTheme::dark);
    QCOMPARE(settings.accent(), AccentChoice::graphite);
    QCOMPARE(settings.cardSize(), CardSize::large);
    QVERIFY(!settings.cropThumbnails());
    QVERIFY(settings.captureLinks());
    // A switch that was not assigned keeps its default even though others are stored.
    QVERIFY(!settings.captureText());
    QVERIFY(settings.didOnboard());
    QCOMPARE(settings.excludedApps(),
             (QList<ExcludedApp>{{"org.gnome.TextEditor", "Text Editor"}}));
    QCOMPARE(settings.quickShortcut(), (Shortcut{49, Shortcut::option, QStringLiteral("Space")}));
    // One switch is enough: only links are on here.
    QVERIFY(settings.anyClipboardCapture());
}

// Each row stores one bad value. The type counts as well as the content, which is why some rows
// hold a QByteArray and others a string.
void CaptureSettingsTest::unreadableValuesFallBack_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("theme in another case") << "theme" << QVariant("Dark");
    // The word is spelled correctly, but the theme is expected as text and not as bytes.
    QTest::newRow("theme as bytes") << "theme" << QVariant(QByteArray("dark"));
    QTest::newRow("unknown accent") << "accent" << QVariant("red");
    QTest::newRow("unknown card size") << "cardSize" << QVariant("huge");
    QTest::newRow("shortcut without label")
        << "snipShortcut" << QVariant(QByteArray(R"({"keyCode":2,"modifiers":786432})"));
    // The opposite of the theme row: this JSON is complete, but shortcuts are accepted only as
    // bytes.
    QTest::newRow("shortcut as text")
        << "snipShortcut" << QVariant(R"({"keyCode":2,"modifiers":786432,"keyLabel":"D"})");
    QTest::newRow("shortcut not json") << "quickShortcut" << QVariant(QByteArray("garbage"));
    // Stored shortcuts pass the rule of recorded ones.
    QTest::newRow("bare key")
        << "snipShortcut" << QVariant(QByteArray(R"({"keyCode":0,"modifiers":0,"keyLabel":"A"})"));
    QTest::newRow("shift alone")
        << "snipShortcut" << QVariant(QByteArray(R"({"keyCode":0,"modifiers":131072,"keyLabel":"A"})"));
    QTest::newRow("key code the table does not know")
        << "quickShortcut" << QVariant(QByteArray(R"({"keyCode":4000,"modifiers":786432,"keyLabel":"A"})"));
    QTest::newRow("blank label")
        << "quickShortcut" << QVariant(QByteArray(R"({"keyCode":0,"modifiers":786432,"keyLabel":" \t"})"));
    QTest::newRow("excluded apps as text")
        << "excludedApps" << QVariant(R"([{"bundleID":"a","name":"A"}])");
    // One incomplete entry makes the whole list unreadable, and the result is an empty list.
    QTest::newRow("excluded app without name")
        << "excludedApps" << QVariant(QByteArray(R"([{"bundleID":"a"}])"));
    QTest::newRow("excluded apps not a list")
        << "excludedApps" << QVariant(QByteArray(R"({"bundleID":"a","name":"A"})"));
}

void CaptureSettingsTest::unreadableValuesFallBack()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    {
        auto store = freshStore();
        store->setValue(key, value);
    }
    auto store = freshStore();
    CaptureSettings settings(*store);
    // All of these are checked in each row, so a row also shows that one bad value leaves the
    // other settings at their defaults.
    QCOMPARE(settings.theme(), AppTheme::system);
    QCOMPARE(settings.accent(), AccentChoice::terracotta);
    QCOMPARE(settings.cardSize(), CardSize::medium);
    QCOMPARE(settings.snipShortcut(), Shortcut::defaultSnip());
    QCOMPARE(settings.quickShortcut(), Shortcut::defaultQuick());
    QVERIFY(settings.excludedApps().isEmpty());
    // The bad value is left in place.
    QCOMPARE(store->value(key), value);
}

void CaptureSettingsTest::storedBooleans_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("read");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("YES") << "YES" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    // A number at the start decides, and the letters after it are ignored: 12 is not zero, so this
    // reads as true.
    QTest::newRow("number with text") << "12abc" << true;
    // Text that is neither a number nor a known word reads as false, and does not bring back the
    // default.
    QTest::newRow("not a boolean") << "banana" << false;
    QTest::newRow("empty") << "" << false;
}

void CaptureSettingsTest::storedBooleans()
{
    QFETCH(QString, stored);
    QFETCH(bool, read);
    {
        auto store = freshStore();
        // The two keys have opposite defaults, true for cropThumbnails and false for paused. If a
        // value were ignored, one of the two would show it: for banana, cropThumbnails would stay
        // true.
        store->setValue("cropThumbnails", stored);
        store->setValue("paused", stored);
    }
    auto store = freshStore();
    CaptureSettings settings(*store);
    // A stored value of any kind replaces the default of true.
    QCOMPARE(settings.cropThumbnails(), read);
    QCOMPARE(settings.paused(), read);
}

void CaptureSettingsTest::everyAssignmentIsWritten()
{
    auto store = freshStore();
    CaptureSettings settings(*store);
    // The spies must exist before the first assignment, as they record only what is emitted after
    // they are made.
    QSignalSpy themeChanges(&settings, &CaptureSettings::themeChanged);
    QSignalSpy pausedChanges(&settings, &CaptureSettings::pausedChanged);

    // Equal values are still written (so the file holds them) but not announced.
    settings.setTheme(AppTheme::system);
    settings.setPaused(false);
    settings.setCropThumbnails(true);
    settings.setExcludedApps({});
    QCOMPARE(themeChanges.count(), 0);
    QCOMPARE(pausedChanges.count(), 0);

    // QSettings objects for the same file in one process share their data, so this reader sees the
    // assignments while the first store is still open.
    QSettings reader(path, QSettings::IniFormat);
    QCOMPARE(reader.value("theme").toString(), QStringLiteral("system"));
    QCOMPARE(reader.value("paused").toString(), QStringLiteral("false"));
    QCOMPARE(reader.value("cropThumbnails").toString(), QStringLiteral("true"));
    // An empty list is stored as an empty JSON array, so the key exists in the file.
    QCOMPARE(reader.value("excludedApps").toByteArray(), QByteArray("[]"));

    settings.setPaused(true);
    // From false to true is a real change and is announced exactly once.
    QCOMPARE(pausedChanges.count(), 1);
    QSettings again(path, QSettings::IniFormat);
    QCOMPARE(again.value("paused").toString(), QStringLiteral("true"));
}

void CaptureSettingsTest::shortcutAssignmentRunsCallback()
{
    auto store = freshStore();
    CaptureSettings settings(*store);
    int calls = 0;
    settings.onShortcutsChanged = [&] { ++calls; };
    const Shortcut shortcut{2, Shortcut::control | Shortcut::option, QStringLiteral("D")};
    settings.setSnipShortcut(shortcut);
    QCOMPARE(calls, 1);
    // Assigning an equal shortcut runs the callback again, unlike the change signals, which stay
    // silent for equal values.
    settings.setSnipShortcut(shortcut);
    QCOMPARE(calls, 2);
    settings.setQuickShortcut(Shortcut::defaultQuick());
    QCOMPARE(calls, 3);

    QSettings reader(path, QSettings::IniFormat);
    // Shortcuts are stored as JSON bytes. Parsing them back and comparing leaves the test
    // independent of the order of the members.
    QCOMPARE(Shortcut::fromJson(reader.value("snipShortcut").toByteArray()), shortcut);
    QCOMPARE(Shortcut::fromJson(reader.value("quickShortcut").toByteArray()),
             Shortcut::defaultQuick());
}

void CaptureSettingsTest::statusLine_data()
{
    QTest::addColumn<bool>("images");
    QTest::addColumn<bool>("links");
    QTest::addColumn<bool>("text");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("watchable");
    QTest::addColumn<QString>("line");
    QTest::newRow("nothing") << false << false << false << false << true << "Saving snips only";
    QTest::newRow("links") << false << true << false << false << true << "Saving snips and copied links";
    QTest::newRow("images and text")
        << true << false << true << false << true << "Saving snips and copied images and text";
    // Three kinds are listed with commas, including one before the last "and"; two are joined by
    // "and" alone.
    QTest::newRow("all three")
        << true << true << true << false << true << "Saving snips and copied images, links, and text";
    // The pause is reported whatever the switches say, because nothing is copied while it lasts.
    QTest::newRow("paused wins")
        << true << true << true << true << true << "Clipboard capture paused. Snips still save.";
    QTest::newRow("paused with nothing on")
        << false << false << false << true << true << "Clipboard capture paused. Snips still save.";
    // A session that gives no way to see other apps' copies.
    QTest::newRow("switches on, clipboard not watchable")
        << true << true << false << false << false
        << "Saving snips only. Copied items are not saved in this session.";
    // With all switches off no copied item is missed, so the sentence about this session is left
    // out.
    QTest::newRow("nothing on, clipboard not watchable")
        << false << false << false << false << false << "Saving snips only";
}

void CaptureSettingsTest::statusLine()
{
    QFETCH(bool, images);
    QFETCH(bool, links);
    QFETCH(bool, text);
    QFETCH(bool, paused);
    QFETCH(bool, watchable);
    QFETCH(QString, line);
    auto store = freshStore();
    CaptureSettings settings(*store);
    QSignalSpy watchChanges(&settings, &CaptureSettings::clipboardWatchableChanged);
    settings.setCaptureImages(images);
    settings.setCaptureLinks(links);
    settings.setCaptureText(text);
    settings.setPaused(paused);
    settings.setClipboardWatchable(watchable);
    // The second, equal call must not announce anything. The value starts as true, so the signal
    // comes once for false and not at all for true.
    settings.setClipboardWatchable(watchable);
    QCOMPARE(watchChanges.size(), watchable ? 0 : 1);
    QCOMPARE(settings.statusLine(), line);
    // Depends on the switches alone: neither the pause nor an unwatchable clipboard changes it.
    QCOMPARE(settings.anyClipboardCapture(), images || links || text);
    // The switches keep their stored values.
    QCOMPARE(CaptureSettings(*store).captureImages(), images);
}

void CaptureSettingsTest::suiteChoice_data()
{
    QTest::addColumn<QString>("suite");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("unset or empty") << "" << "Trovella.conf";
    // Letters, digits, hyphens and dots are allowed within a name, and ".conf" is added to it.
    QTest::newRow("named suite") << "trovella-test.1" << "trovella-test.1.conf";
    // The suite becomes a file name, so a slash could lead out of the settings folder. A refused
    // name is replaced by the default one, and the folder check in suiteChoice must hold for each
    // row.
    QTest::newRow("path is refused") << "../elsewhere" << "Trovella.conf";
    QTest::newRow("dot-dot is refused") << ".." << "Trovella.conf";
    QTest::newRow("spaces are refused") << "my suite" << "Trovella.conf";
}

void CaptureSettingsTest::suiteChoice()
{
    QFETCH(QString, suite);
    QFETCH(QString, fileName);
    const auto store = TrovellaDefaults::open(suite);
    const QFileInfo file(store->fileName());
    QCOMPARE(file.fileName(), fileName);
    QCOMPARE(file.dir().dirName(), QStringLiteral("Trovella"));
}

// A FIFO would block the start in its first read, and a save would put a
// file in its place: both kinds start from the defaults in memory.
void CaptureSettingsTest::settingsPathThatIsNoFile_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("FIFO") << true;
    QTest::newRow("folder") << false;
}

void CaptureSettingsTest::settingsPathThatIsNoFile()
{
    QFETCH(bool, fifo);
    // Each row has its own suite name, so the two never meet at the same path.
    const QString suite = fifo ? QStringLiteral("fifo-suite") : QStringLiteral("folder-suite");
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Trovella");
    const QString target = folder + QLatin1Char('/') + suite + QStringLiteral(".conf");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray native = QFile::encodeName(target);
    QVERIFY(fifo ? ::mkfifo(native.constData(), 0600) == 0 : QDir().mkdir(target));
    // Removes the FIFO or folder on each way out of the test, including a failed check.
    const auto removeTarget = qScopeGuard([&] { fifo ? QFile::remove(target) : QDir().rmdir(target); });

    // The log goes to standard error: catch it in a file meanwhile.
    QTemporaryFile log;
    QVERIFY(log.open());
    // Keeps a second descriptor for the real standard error, so that it can be put back after the
    // log has been caught.
    const int savedError = ::dup(STDERR_FILENO);
    ::dup2(log.handle(), STDERR_FILENO);
    // Opening runs in another thread because reading a FIFO without a writer can block for ever,
    // and the test must be able to notice that. The settings refer to the store, and moving the
    // two pointers into the pair leaves both objects where they are.
    auto opened = std::async(std::launch::async, [&] {
        auto store = TrovellaDefaults::open(suite);
        auto settings = std::make_unique<CaptureSettings>(*store);
        return std::make_pair(std::move(store), std::move(settings));
    });
    // Ten seconds is only the bound for a blocked read; a normal start becomes ready much sooner
    // and ends the wait.
    const bool finished = opened.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) {
        // A writer that comes and goes ends the blocked read.
        ::close(::open(native.constData(), O_WRONLY | O_NONBLOCK));
    }
    // get waits for the thread, so a blocked read must have been released above or the test would
    // hang here.
    auto [store, settings] = opened.get();
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    // Checked only now, with standard error restored, so that a failure message reaches the
    // console and not the log file.
    QVERIFY2(finished, "reading the settings waited for a writer");

    QCOMPARE(settings->theme(), AppTheme::system);
    QCOMPARE(settings->snipShortcut(), Shortcut::defaultSnip());
    // The assignment must take effect in memory while the path on disk stays as it was.
    settings->setTheme(AppTheme::dark);
    QCOMPARE(settings->theme(), AppTheme::dark);
    struct stat st {};
    // A save would have put a regular file here, so the type of the entry shows that nothing was
    // written. lstat looks at the entry itself and does not open it, which for a FIFO could block.
    QCOMPARE(::lstat(native.constData(), &st), 0);
    QVERIFY(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
    // Opened again by name to read from the start, because the log's own descriptor shares its
    // position with the writes made through standard error.
    QFile written(log.fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    // The path must be mentioned on exactly one line: the problem is reported, and reported only
    // once.
    QCOMPARE(std::count_if(lines.cbegin(), lines.cend(), [&](const QByteArray &line) { return line.contains(native); }), 1);
}

void CaptureSettingsTest::alwaysExcludedIsExact()
{
    const auto &ids = CaptureSettings::alwaysExcluded();
    QVERIFY(ids.contains("org.keepassxc.KeePassXC"));
    // The same id in lower case must not match, so the comparison respects case.
    QVERIFY(!ids.contains("org.keepassxc.keepassxc"));
    QVERIFY(!ids.contains("org.gnome.TextEditor"));
}

// Written out instead of using a QtTest main macro, because the environment has to be changed
// before the application object and the first QSettings exist. home is declared first and so is
// destroyed last, after the tests have finished with the directory.
int main(int argc, char **argv)
{
    // Keep the user's configuration out of reach.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    QCoreApplication app(argc, argv);
    CaptureSettingsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_capturesettings.moc"
