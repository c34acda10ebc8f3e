/*
 * Drives the clipboard capture settings: the switches for each source, the editor for excluded
 * apps and the chooser that picks them. The widgets work on one CaptureSettings object over an ini
 * file in a temporary folder, both created anew for each test. Tests click a widget and compare
 * the settings object and the stored file, or change the settings and watch the widget follow.
 * File pickers and the scan for installed apps are passed in as functions, so no real dialog opens
 * and the results do not depend on the machine.
 */
#include "CaptureSettings.h"
#include "CaptureSourceList.h"
#include "AppChooser.h"
#include "ExclusionsEditor.h"
#include "KeyHint.h"
#include "LibraryButtonStyle.h"
#include "SettingsSwitch.h"
#include "ToneLabel.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class CaptureControlsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void switchesStoreAtOnce_data();
    void switchesStoreAtOnce();
    void pauseRowOnlyWhenAsked();
    void snipHintFollowsTheShortcut();
    void picks_data();
    void picks();
    void removeTheSelectedApp();
    void appChooser();
    void appChooserOther();
    void emptyList();

private:
    // A desktop file in the fixture folder; returns its path.
    QString entry(const QString &file, const QString &body);
    QList<ExcludedApp> stored() const;

    // Lives as long as the test class, so desktop files written by one test are still there in the
    // next; only the settings file is removed in init().
    QTemporaryDir dir_;
    std::unique_ptr<QSettings> store_;
    // Works on the QSettings above, and is declared after it so that it is destroyed first.
    std::unique_ptr<CaptureSettings> settings_;
};

void CaptureControlsTest::initTestCase()
{
    // The fixture folder holds the user's applications folder, read by the
    // app's one resolver from its first use on.
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
}

void CaptureControlsTest::init()
{
    // Removed before the new QSettings is created, so that each test starts from the defaults.
    QFile::remove(dir_.filePath(QStringLiteral("Trovella.conf")));
    store_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("Trovella.conf")), QSettings::IniFormat);
    settings_ = std::make_unique<CaptureSettings>(*store_);
}

void CaptureControlsTest::cleanup()
{
    // The settings refer to the store, so they go first.
    settings_.reset();
    store_.reset();
}

QString CaptureControlsTest::entry(const QString &file, const QString &body)
{
    const QString path = dir_.filePath(file);
    // Names such as "other/alpha.desktop" need their folder created before the file can be opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    out.write(body.toUtf8());
    return path;
}

QList<ExcludedApp> CaptureControlsTest::stored() const
{
    // Writes out pending changes first, so that the second QSettings object finds them under the
    // same file name.
    store_->sync();
    QSettings reread(store_->fileName(), QSettings::IniFormat);
    // A missing or unreadable list counts as empty, so a comparison with an empty list cannot tell
    // these cases apart.
    return ExcludedApp::listFromJson(reread.value(QStringLiteral("excludedApps")).toByteArray())
        .value_or(QList<ExcludedApp>());
}

// Each key names both the property of CaptureSettings and the entry in the ini file; the test uses
// it for both.
void CaptureControlsTest::switchesStoreAtOnce_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("images") << "captureImages";
    QTest::newRow("links") << "captureLinks";
    QTest::newRow("text") << "captureText";
    QTest::newRow("pause") << "paused";
}

void CaptureControlsTest::switchesStoreAtOnce()
{
    QFETCH(QString, key);
    CaptureSourceList list(*settings_, true);
    list.show();
    const QHash<QString, SettingsSwitch *> switches{{"captureImages", list.imagesSwitch()},
                                                   {"captureLinks", list.linksSwitch()},
                                                   {"captureText", list.textSwitch()},
                                                   {"paused", list.pauseSwitch()}};
    SettingsSwitch *toggle = switches.value(key);
    // QHash::value() gives a null pointer for a key that is not in the table, so a wrong data row
    // stops here.
    QVERIFY(toggle);
    QVERIFY(!toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(toggle->isChecked());
    QCOMPARE(settings_->property(key.toLatin1()).toBool(), true);
    QSettings reread(store_->fileName(), QSettings::IniFormat);
    // Compared as text, since an ini file holds a boolean as the word true.
    QCOMPARE(reread.value(key).toString(), QStringLiteral("true"));

    // A change made elsewhere shows at once.
    settings_->setProperty(key.toLatin1(), false);
    QVERIFY(!toggle->isChecked());
    // The other three must have stayed off throughout, which shows that no switch is tied to a
    // second key.
    for (SettingsSwitch *other : switches)
        if (other != toggle)
            QVERIFY(!other->isChecked());
}

void CaptureControlsTest::pauseRowOnlyWhenAsked()
{
    CaptureSourceList without(*settings_, false);
    QVERIFY(!without.pauseSwitch());
    // Counting the children shows that the pause switch is not merely hidden: without the row only
    // three switches exist.
    QCOMPARE(without.findChildren<SettingsSwitch *>().size(), 3);
    CaptureSourceList with(*settings_, true);
    QCOMPARE(with.findChildren<SettingsSwitch *>().size(), 4);
}

void CaptureControlsTest::snipHintFollowsTheShortcut()
{
    CaptureSourceList list(*settings_, false);
    QCOMPARE(list.snipHint()->keys(), QStringLiteral("Ctrl+Alt+S"));
    // The list is already built at this point, so the hint has to follow the change signal and not
    // only read the shortcut once.
    settings_->setSnipShortcut({38, Shortcut::control | Shortcut::shift, QStringLiteral("J")});
    QCOMPARE(list.snipHint()->keys(), QStringLiteral("Ctrl+Shift+J"));
}

void CaptureControlsTest::picks_data()
{
    QTest::addColumn<QStringList>("before");   // "id=name"
    QTest::addColumn<QStringList>("picked");   // fixture files
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("writes");

    // The number of writes is the number of change signals: two new apps are added one by one and
    // give two.
    QTest::newRow("two new apps in one pick, in the pick's order")
        << QStringList{} << QStringList{"beta.desktop", "alpha.desktop"} << QStringList{"beta=Beta", "alpha=Alpha"}
        << 2;
    // The id comes from the file name, so other/alpha.desktop is "alpha" again although its name
    // is Alpha Nightly. The listed entry keeps its name and nothing is written.
    QTest::newRow("an id already listed, under another name")
        << QStringList{"alpha=Alpha"} << QStringList{"other/alpha.desktop"} << QStringList{"alpha=Alpha"} << 0;
    // Duplicates are also caught within one pick: the first file adds "alpha", and the second
    // finds it listed.
    QTest::newRow("the same app twice in one pick")
        << QStringList{} << QStringList{"alpha.desktop", "other/alpha.desktop"} << QStringList{"alpha=Alpha"} << 1;
    // notes.txt has no desktop entry group and link.desktop is of type Link; the valid file after
    // them is still added.
    QTest::newRow("files that are not desktop entries are skipped")
        << QStringList{} << QStringList{"notes.txt", "link.desktop", "beta.desktop"} << QStringList{"beta=Beta"}
        << 1;
    QTest::newRow("a name that contains .app stays as it is")
        << QStringList{} << QStringList{"helper.desktop"} << QStringList{"helper=Notes.app Helper"} << 1;
    // Below an applications folder the id is the relative path with dashes for slashes:
    // wine/Programs/KeePass.desktop becomes wine-Programs-KeePass. The folder counts as one
    // because XDG_DATA_HOME points to data.
    QTest::newRow("an entry in a subfolder of an applications folder")
        << QStringList{} << QStringList{"data/applications/wine/Programs/KeePass.desktop"}
        << QStringList{"wine-Programs-KeePass=KeePass"} << 1;
    // An empty pick stands for a cancelled dialog, and the list must come out untouched.
    QTest::newRow("cancelled") << QStringList{"alpha=Alpha"} << QStringList{} << QStringList{"alpha=Alpha"} << 0;
}

void CaptureControlsTest::picks()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, picked);
    QFETCH(QStringList, after);
    QFETCH(int, writes);

    // Adds the lines an application entry needs, so each fixture below states only its name and
    // icon.
    const auto app = [](const QString &body) {
        return QStringLiteral("[Desktop Entry]\nType=Application\nExec=true\n") + body;
    };
    entry(QStringLiteral("alpha.desktop"), app(QStringLiteral("Name=Alpha\nIcon=alpha-icon\n")));
    entry(QStringLiteral("beta.desktop"), app(QStringLiteral("Name=Beta\n")));
    entry(QStringLiteral("other/alpha.desktop"), app(QStringLiteral("Name=Alpha Nightly\n")));
    entry(QStringLiteral("helper.desktop"), app(QStringLiteral("Name=Notes.app Helper\n")));
    entry(QStringLiteral("link.desktop"), QStringLiteral("[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n"));
    entry(QStringLiteral("notes.txt"), QStringLiteral("Name=Not an entry\n"));
    entry(QStringLiteral("data/applications/wine/Programs/KeePass.desktop"), app(QStringLiteral("Name=KeePass\n")));

    // Splits "beta=Beta" at the first equals sign into the id "beta" and the name "Beta"; any
    // further sign stays in the name.
    const auto parse = [](const QStringList &rows) {
        QList<ExcludedApp> apps;
        for (const QString &row : rows)
            apps << ExcludedApp{row.section(QLatin1Char('='), 0, 0), row.section(QLatin1Char('='), 1)};
        return apps;
    };
    // Set before the editor and the spies exist, so this change is not counted among the writes.
    settings_->setExcludedApps(parse(before));

    ExclusionsEditor editor(*settings_, 110);
    QStringList paths;
    for (const QString &file : picked)
        paths << dir_.filePath(file);
    int asked = 0;
    editor.setPicker([&](QWidget *) {
        ++asked;
        return paths;
    });
    QSignalSpy changes(settings_.get(), &CaptureSettings::excludedAppsChanged);
    QSignalSpy added(&editor, &ExclusionsEditor::added);
    QTest::mouseClick(editor.addButton(), Qt::LeftButton);
    QCOMPARE(asked, 1);
    // The picked files are handled after the click has returned, and added marks the end, even
    // when no app was new. A cancelled pick is not waited for.
    if (!picked.isEmpty())
        QVERIFY(added.wait(5000));

    QCOMPARE(settings_->excludedApps(), parse(after));
    QCOMPARE(stored(), parse(after));
    QCOMPARE(changes.count(), writes);
    QCOMPARE(editor.list()->count(), int(after.size()));
    // New rows are not selected.
    QVERIFY(!editor.selection());
    QVERIFY(!editor.removeButton()->isEnabled());
}

namespace {

// The order matters: the chooser shows the apps as they are given here, and the test below
// addresses its rows by number.
AppChooser::Entries fixtureApps()
{
    const auto app = [](const char *id, const char *name) {
        DesktopAppResolver::Entry e;
        e.id = QString::fromLatin1(id);
        e.name = QString::fromLatin1(name);
        e.path = QStringLiteral("/apps/") + e.id + QStringLiteral(".desktop");
        return e;
    };
    return {app("org.gnome.Calculator", "Calculator"), app("wine-Programs-KeePass", "KeePass"),
            app("org.keepassxc.KeePassXC", "KeePassXC"), app("firefox", "Firefox")};
}

} // namespace

// The installed apps by name, searchable, several ticked at once; one
// already excluded is marked and cannot be picked.
void CaptureControlsTest::appChooser()
{
    settings_->setExcludedApps({{"org.keepassxc.KeePassXC", "KeePassXC"}});
    QThread *scanner = nullptr;
    // The scan notes the thread it runs on, to show that reading the installed apps does not block
    // the window.
    AppChooser chooser(*settings_, [&scanner] {
        scanner = QThread::currentThread();
        return fixtureApps();
    }, {});
    QSignalSpy loaded(&chooser, &AppChooser::loaded);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowActive(&chooser));
    // The signal may already have come while the window was becoming active; wait() sees only
    // later ones, so the count is looked at first.
    QVERIFY(loaded.count() == 1 || loaded.wait(5000));
    QVERIFY(scanner && scanner != QThread::currentThread());
    QCOMPARE(chooser.shownNames(), (QStringList{"Calculator", "KeePass", "KeePassXC", "Firefox"}));
    QVERIFY(!chooser.excludeButton()->isEnabled());
    QVERIFY(chooser.searchField()->hasFocus());

    // Typing filters, in any case.
    QTest::keyClicks(chooser.searchField(), QStringLiteral("keep"));
    QCOMPARE(chooser.shownNames(), (QStringList{"KeePass", "KeePassXC"}));
    const QModelIndex excluded = chooser.list()->model()->index(1, 0);
    // The excluded app is shown ticked but disabled, so its state is visible and cannot be changed
    // here.
    QVERIFY(!(excluded.flags() & Qt::ItemIsEnabled));
    QCOMPARE(excluded.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Down to the list, Space ticks the first match.
    QTest::keyClick(chooser.searchField(), Qt::Key_Down);
    QVERIFY(chooser.list()->hasFocus());
    QTest::keyClick(chooser.list(), Qt::Key_Space);
    QVERIFY(chooser.excludeButton()->isEnabled());
    // A tick survives a new search; a click anywhere on a row ticks it.
    chooser.searchField()->clear();
    // With the search cleared all four rows are back, so Firefox is row 3 and KeePassXC row 2, no
    // longer row 1.
    const QModelIndex firefox = chooser.list()->model()->index(3, 0);
    QTest::mouseClick(chooser.list()->viewport(), Qt::LeftButton, {}, chooser.list()->visualRect(firefox).center());
    // The excluded one cannot be ticked.
    const QModelIndex keepassxc = chooser.list()->model()->index(2, 0);
    QTest::mouseClick(chooser.list()->viewport(), Qt::LeftButton, {}, chooser.list()->visualRect(keepassxc).center());
    // The result lists only new choices, as file paths and in row order. KeePass was ticked under
    // the filter and is still included, while the app excluded before is not.
    QCOMPARE(chooser.chosen(), (QStringList{"/apps/wine-Programs-KeePass.desktop", "/apps/firefox.desktop"}));
    QTest::keyClick(chooser.list(), Qt::Key_Return);
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
}

void CaptureControlsTest::appChooserOther()
{
    int asked = 0;
    QStringList picked;
    // picked is captured by reference, so the same picker first acts as cancelled with an empty
    // list and later returns a file.
    AppChooser chooser(*settings_, [] { return fixtureApps(); }, [&](QWidget *) {
        ++asked;
        return picked;
    });
    QSignalSpy loaded(&chooser, &AppChooser::loaded);
    chooser.show();
    QVERIFY(loaded.wait(5000));
    chooser.setTicked(QStringLiteral("firefox"), true);
    // Cancelled: the chooser stays.
    chooser.otherButton()->click();
    QCOMPARE(asked, 1);
    QVERIFY(chooser.isVisible());
    picked = {QStringLiteral("/elsewhere/tool.desktop")};
    chooser.otherButton()->click();
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
    // The app ticked in the list is kept when a file is picked elsewhere; both are returned, the
    // ticked one first.
    QCOMPARE(chooser.chosen(), (QStringList{"/apps/firefox.desktop", "/elsewhere/tool.desktop"}));
}

void CaptureControlsTest::removeTheSelectedApp()
{
    settings_->setExcludedApps({{"alpha", "Alpha"}, {"beta", "Beta"}, {"gamma", "Gamma"}});
    ExclusionsEditor editor(*settings_, 110);
    editor.show();
    QVERIFY(!editor.removeButton()->isEnabled());
    QCOMPARE(editor.list()->count(), 3);
    // The height is the number given to the constructor, whatever the count of rows.
    QCOMPARE(editor.list()->height(), 110);

    QListWidget *list = editor.list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(editor.selection(), std::optional<QString>(QStringLiteral("beta")));
    QVERIFY(editor.removeButton()->isEnabled());
    QTest::mouseClick(editor.removeButton(), Qt::LeftButton);

    const QList<ExcludedApp> left{{"alpha", "Alpha"}, {"gamma", "Gamma"}};
    QCOMPARE(settings_->excludedApps(), left);
    QCOMPARE(stored(), left);
    // The selection does not move on to a neighbour, so a second click on the button cannot remove
    // another app.
    QVERIFY(!editor.selection());
    QVERIFY(!editor.removeButton()->isEnabled());
    QCOMPARE(editor.list()->count(), 2);
    QCOMPARE(editor.footerLabel()->text(), QStringLiteral("Excluded from clipboard capture"));
}

void CaptureControlsTest::emptyList()
{
    ExclusionsEditor editor(*settings_, 84);
    editor.show();
    // With nothing excluded the list is hidden altogether, and the footer text alone tells the
    // user so.
    QVERIFY(!editor.list()->isVisible());
    QCOMPARE(editor.footerLabel()->text(), QStringLiteral("No extra apps excluded"));
    QVERIFY(!editor.removeButton()->isEnabled());
    // An app added elsewhere shows at once; the list keeps its height.
    settings_->setExcludedApps({{"alpha", "Alpha"}});
    QVERIFY(editor.list()->isVisible());
    QCOMPARE(editor.list()->height(), 84);
    // The row shows the app's name, not its id "alpha".
    QCOMPARE(editor.list()->item(0)->text(), QStringLiteral("Alpha"));
}

QTEST_MAIN(CaptureControlsTest)
#include "tst_capturecontrols.moc"
