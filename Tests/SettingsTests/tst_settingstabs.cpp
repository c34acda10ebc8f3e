/*
 * Checks the pages of the settings window against a real CaptureSettings kept in a temporary ini
 * file, with fakes standing in for the hot key backend and the workspace. Data is followed both
 * ways: a click on a page must reach the settings, and a change made directly on the settings must
 * show on a page that is already open. Every test gets fresh settings, hot keys and workspace from
 * init(), and cleanup() takes them down in an order that keeps the store alive longest. Pages are
 * local to each test, so they are gone before the objects they refer to.
 */
#include "AccentSwatch.h"
#include "AppearanceSettingsTab.h"
#include "CaptureSettings.h"
#include "CaptureSettingsTab.h"
#include "Divider.h"
#include "FakeHotKeyBackend.h"
#include "FakeWorkspace.h"
#include "FirstRunView.h"
#include "LibraryStore.h"
#include "ShortcutRows.h"
#include "ShortcutWarning.h"
#include "Database.h"
#include "FakePasteboard.h"
#include "HotKeyCenter.h"
#include "KeyHint.h"
#include "LibraryButtonStyle.h"
#include "MiddleTruncatedLabel.h"
#include "SegmentedControl.h"
#include "SettingsSwitch.h"
#include "SettingsView.h"
#include "ShortcutSettingsTab.h"
#include "ThemePreview.h"
#include "ToneLabel.h"
#include "TrovellaPaths.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class SettingsTabsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void routing_data();
    void routing();
    void captureTabOpensTheLibraryFolder();
    void captureTabSaysWhenCopiesCannotBeSeen();
    void shortcutTabKeyList();
    void themeButtons();
    void accentSwatches();
    void cardSizeAndSwitches();
    void systemPreviewIsSplit();
    void refusedShortcutIsWarnedWhereShown_data();
    void refusedShortcutIsWarnedWhereShown();

private:
    // One directory serves the whole run, so a settings file written by one test is still there
    // for the next unless init() removes it.
    QTemporaryDir dir_;
    // Declared ahead of settings_, which is built on it, and after dir_, which holds its file.
    // Members are destroyed in reverse, so each outlives what depends on it.
    std::unique_ptr<QSettings> store_;
    std::unique_ptr<CaptureSettings> settings_;
    std::unique_ptr<HotKeyCenter> hotKeys_;
    // Records the URLs that pages ask it to open. Pages are given a reference to this object, so
    // init() assigns a new value to it and its address stays the same.
    FakeWorkspace workspace_;
};

void SettingsTabsTest::init()
{
    // Has to come before the QSettings is made, or values left by an earlier test would be loaded.
    // Several tests rely on defaults, such as the first theme button being checked at the start.
    QFile::remove(dir_.filePath(QStringLiteral("Trovella.conf")));
    store_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("Trovella.conf")), QSettings::IniFormat);
    settings_ = std::make_unique<CaptureSettings>(*store_);
    hotKeys_ = std::make_unique<HotKeyCenter>(std::make_unique<FakeHotKeyBackend>());
    workspace_ = FakeWorkspace();
}

void SettingsTabsTest::cleanup()
{
    // settings_ works on *store_, so it must go before the store does.
    hotKeys_.reset();
    settings_.reset();
    store_.reset();
}

void SettingsTabsTest::routing_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("page");
    QTest::newRow("capture") << "capture" << "CaptureSettingsTab";
    QTest::newRow("appearance") << "appearance" << "AppearanceSettingsTab";
    QTest::newRow("shortcuts") << "shortcuts" << "ShortcutSettingsTab";
    // This row and the next two fix the fallback: a name that does not match exactly, in letter
    // case too, leads to the Capture page and never to a null one.
    QTest::newRow("unknown") << "printing" << "CaptureSettingsTab";
    QTest::newRow("empty") << "" << "CaptureSettingsTab";
    QTest::newRow("case matters") << "Appearance" << "CaptureSettingsTab";
}

void SettingsTabsTest::routing()
{
    QFETCH(QString, tab);
    QFETCH(QString, page);
    SettingsEnvironment env;
    env.settings = settings_.get();
    env.hotKeys = hotKeys_.get();
    env.workspace = &workspace_;
    QWidget parent;
    QWidget *made = SettingsView::makePage(tab, env, &parent);
    QVERIFY(made);
    // The class name comes from the object's meta-object, so it tells the concrete page type
    // without a cast for each page.
    QCOMPARE(QString::fromLatin1(made->metaObject()->className()), page);
    // Being a child of parent means the page is deleted with it at the end of the test, so nothing
    // deletes made by hand.
    QCOMPARE(made->parentWidget(), &parent);
}

void SettingsTabsTest::captureTabOpensTheLibraryFolder()
{
    CaptureSettingsTab tab(*settings_, workspace_);
    tab.resize(716, 800);
    tab.show();
    // fullText() is compared because the label may be showing a shortened path; the tool tip
    // carries the whole one as well.
    QCOMPARE(tab.locationLabel()->fullText(), TrovellaPaths::root());
    QCOMPARE(tab.locationLabel()->toolTip(), TrovellaPaths::root());
    QCOMPARE(tab.showButton()->text(), QStringLiteral("Show in Folder"));
    // However long the path is, the button must not be squeezed below the width its text asks for.
    QCOMPARE(tab.showButton()->width(), tab.showButton()->sizeHint().width());
    QTest::mouseClick(tab.showButton(), Qt::LeftButton);
    // Comparing the whole list also proves that one click opens the folder once and opens nothing
    // else.
    QCOMPARE(workspace_.opened, QList<QUrl>{QUrl::fromLocalFile(TrovellaPaths::root())});
}

void SettingsTabsTest::captureTabSaysWhenCopiesCannotBeSeen()
{
    CaptureSettingsTab tab(*settings_, workspace_);
    tab.show();
    // isVisible() is false for any child of a window that has not been shown, so the checks on the
    // note mean something only from here on.
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QVERIFY(!tab.unwatchedNote()->isVisible());
    // No events are processed between the change and the check, so the note has to react within
    // the setter call itself.
    settings_->setClipboardWatchable(false);
    QVERIFY(tab.unwatchedNote()->isVisible());
    QVERIFY(tab.unwatchedNote()->text().contains(QStringLiteral("copied items are not saved")));
    settings_->setClipboardWatchable(true);
    QVERIFY(!tab.unwatchedNote()->isVisible());
}

void SettingsTabsTest::shortcutTabKeyList()
{
    ShortcutSettingsTab tab(*settings_, *hotKeys_, workspace_);
    tab.show();
    QStringList keys;
    for (KeyHint *hint : tab.findChildren<KeyHint *>())
        keys << hint->keys();
    // The list is compared in order, so moving, adding or dropping a key on the page means
    // changing it here too.
    QCOMPARE(keys, (QStringList{"Ctrl+F", "Space", "Return", "Ctrl+C", "Ctrl+Shift+V", "Ctrl+O", "Delete"}));
    int separators = 0;
    // Divider is found with dynamic_cast because findChildren() cannot pick it out by type. The
    // object name then leaves out dividers that serve another purpose.
    for (QWidget *child : tab.findChildren<QWidget *>())
        if (dynamic_cast<Divider *>(child) && child->objectName() == QLatin1String("separator")) {
            ++separators;
            QCOMPARE(child->x(), 14);
            QCOMPARE(child->y(), 0);
        }
    // Seven keys need six lines between them. Each line sits at the top of its parent, at y 0, and
    // is inset by 14.
    QCOMPARE(separators, 6);
    // Re-recording a shortcut leaves the list as it is.
    settings_->setSnipShortcut({38, Shortcut::control | Shortcut::option, QStringLiteral("J")});
    QCOMPARE(tab.findChildren<KeyHint *>().first()->keys(), QStringLiteral("Ctrl+F"));
}

void SettingsTabsTest::themeButtons()
{
    AppearanceSettingsTab tab(*settings_);
    tab.show();
    const QList<QAbstractButton *> buttons = tab.themeButtons();
    QCOMPARE(buttons.size(), 3);
    QCOMPARE(buttons[0]->text(), QStringLiteral("System"));
    QCOMPARE(buttons[2]->text(), QStringLiteral("Dark"));
    QCOMPARE(buttons[0]->accessibleDescription(), QStringLiteral("Follows the desktop appearance"));
    QVERIFY(buttons[1]->accessibleDescription().isEmpty());
    // Counts the checked buttons, so that a theme being selected also means that the previous one
    // was let go.
    const auto checked = [&buttons] {
        int n = 0;
        for (QAbstractButton *b : buttons)
            n += b->isChecked() ? 1 : 0;
        return n;
    };
    QVERIFY(buttons[0]->isChecked());
    QCOMPARE(checked(), 1);
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    QCOMPARE(settings_->theme(), AppTheme::dark);
    QVERIFY(buttons[2]->isChecked());
    QCOMPARE(checked(), 1);
    // QSettings objects on the same file within one process see each other's changes at once, so
    // this second one reads the new theme without a sync() on the first.
    QSettings reread(store_->fileName(), QSettings::IniFormat);
    QCOMPARE(reread.value(QStringLiteral("theme")).toString(), QStringLiteral("dark"));
    // Clicking the selected theme again keeps it.
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    QVERIFY(buttons[2]->isChecked());
    settings_->setTheme(AppTheme::system);
}

void SettingsTabsTest::accentSwatches()
{
    AppearanceSettingsTab tab(*settings_);
    tab.show();
    const QList<AccentSwatch *> swatches = tab.swatches();
    QCOMPARE(swatches.size(), 8);
    // With nothing stored, the first swatch is the selected one and its name is shown.
    QCOMPARE(tab.accentName()->text(), QStringLiteral("Terracotta"));
    // The ring has three strengths: 1.0 when selected, 0.45 when hovered and 0.0 otherwise. The
    // fifth swatch goes from 0.0 to 0.45 and back below.
    QCOMPARE(swatches[0]->ringOpacity(), 1.0);
    QCOMPARE(swatches[4]->ringOpacity(), 0.0);
    QEnterEvent enter(QPointF(15, 15), QPointF(15, 15), QPointF(15, 15));
    QApplication::sendEvent(swatches[4], &enter);
    QCOMPARE(swatches[4]->ringOpacity(), 0.45);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(swatches[4], &leave);
    QCOMPARE(swatches[4]->ringOpacity(), 0.0);

    // The click goes through the settings and returns to the page as the new name and selection,
    // and the old swatch must give its selection up.
    QTest::mouseClick(swatches[4], Qt::LeftButton);
    QCOMPARE(settings_->accent(), AccentChoice::blue);
    QCOMPARE(tab.accentName()->text(), QStringLiteral("Blue"));
    QVERIFY(swatches[4]->selected());
    QVERIFY(!swatches[0]->selected());
    QCOMPARE(swatches[4]->toolTip(), QStringLiteral("Blue"));
    // Changed elsewhere: the name follows.
    settings_->setAccent(AccentChoice::graphite);
    QCOMPARE(tab.accentName()->text(), QStringLiteral("Graphite"));
    QVERIFY(swatches[7]->selected());
}

void SettingsTabsTest::cardSizeAndSwitches()
{
    AppearanceSettingsTab tab(*settings_);
    tab.show();
    QCOMPARE(tab.cardSize()->selectedIndex(), 1);
    // A segmented control does not move on a click by itself, so index 0 being selected afterwards
    // shows that the page stored the size and then moved the control.
    QTest::mouseClick(tab.cardSize()->segments()[0], Qt::LeftButton);
    QCOMPARE(settings_->cardSize(), CardSize::small);
    QCOMPARE(tab.cardSize()->selectedIndex(), 0);
    QCOMPARE(tab.cardSize()->segments()[0]->font().weight(), QFont::DemiBold);

    QVERIFY(tab.cropSwitch()->isChecked());
    QTest::mouseClick(tab.cropSwitch(), Qt::LeftButton);
    QVERIFY(!settings_->cropThumbnails());
    QVERIFY(tab.countsSwitch()->isChecked());
    // The opposite direction from the crop switch: here the setting changes first and the switch
    // has to follow.
    settings_->setShowSidebarCounts(false);
    QVERIFY(!tab.countsSwitch()->isChecked());
    QCOMPARE(tab.cropSwitch()->accessibleName(), QStringLiteral("Crop images to fill cards"));
}

void SettingsTabsTest::systemPreviewIsSplit()
{
    // Draws a preview off screen. Magenta is there so that a spot the preview fails to paint
    // matches neither canvas colour.
    const auto render = [](AppTheme theme) {
        ThemePreview preview(theme);
        preview.resize(200, ThemePreview::previewHeight);
        QImage image(preview.size(), QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        preview.render(&image);
        return image;
    };
    // The canvas colour near the bottom of each half, below the tiles.
    const auto canvasAt = [](const QImage &image, int x) { return image.pixelColor(x, 88).rgb() & 0xFFFFFF; };
    const QImage system = render(AppTheme::system);
    const QImage light = render(AppTheme::light);
    const QImage dark = render(AppTheme::dark);
    // In a preview 200 pixels wide, x 60 lies in the left half and x 180 in the right. Only the
    // system theme may differ between the two; light and dark show one colour at both.
    QCOMPARE(canvasAt(system, 60), LibraryPalette::canvas.light());
    QCOMPARE(canvasAt(system, 180), LibraryPalette::canvas.dark());
    QCOMPARE(canvasAt(light, 60), LibraryPalette::canvas.light());
    QCOMPARE(canvasAt(light, 180), LibraryPalette::canvas.light());
    QCOMPARE(canvasAt(dark, 60), LibraryPalette::canvas.dark());
    QCOMPARE(canvasAt(dark, 180), LibraryPalette::canvas.dark());
}

void SettingsTabsTest::refusedShortcutIsWarnedWhereShown_data()
{
    QTest::addColumn<bool>("snipTaken");
    QTest::addColumn<bool>("quickTaken");
    QTest::newRow("none") << false << false;
    QTest::newRow("snip") << true << false;
    QTest::newRow("quick search") << false << true;
}

void SettingsTabsTest::refusedShortcutIsWarnedWhereShown()
{
    QFETCH(bool, snipTaken);
    QFETCH(bool, quickTaken);
    // The taken shortcuts are listed before the move below, because the centre owns the backend
    // afterwards and this pointer is then null. That is also why the test has a centre of its own
    // instead of using hotKeys_.
    auto backend = std::make_unique<FakeHotKeyBackend>();
    if (snipTaken)
        backend->takenByOthers << settings_->snipShortcut();
    if (quickTaken)
        backend->takenByOthers << settings_->quickShortcut();
    HotKeyCenter center(std::move(backend));
    center.define(1, settings_->snipShortcut(), {});
    center.define(2, settings_->quickShortcut(), {});
    // Comes after both define() calls, since the refusals it carries over to the settings arise
    // when the shortcuts are registered.
    settings_->updateShortcutWarning(center);
    QCOMPARE(settings_->snipShortcutRefused(), snipTaken);
    QCOMPARE(settings_->quickShortcutRefused(), quickTaken);

    // Returns the text of the first warning that is visible, or an empty string if there is none.
    // The root is shown first because a child of a hidden window never counts as visible.
    const auto warned = [](QWidget *root) {
        root->show();
        for (ShortcutWarning *warning : root->findChildren<ShortcutWarning *>())
            if (warning->isVisible())
                return warning->label()->text();
        return QString();
    };
    const QString warning = settings_->shortcutWarning();
    QCOMPARE(warning.isEmpty(), !snipTaken && !quickTaken);
    // The Capture tab and the empty library show the snip shortcut; the
    // Shortcuts tab both.
    CaptureSettingsTab capture(*settings_, workspace_);
    // In the "quick search" row a warning exists but snipTaken is false, so this page must stay
    // quiet while the shortcut rows below show it.
    QCOMPARE(warned(&capture), snipTaken ? warning : QString());
    ShortcutRows rows(*settings_, center, workspace_);
    QCOMPARE(warned(&rows), warning);
    // The order of these locals matters: they are destroyed from the last to the first, so the
    // view goes before the store, the store before the database, and the directory last.
    QTemporaryDir libraryDir;
    Database db(libraryDir.filePath(QStringLiteral("trovella.sqlite")));
    FakePasteboard pasteboard;
    LibraryStore library(db, pasteboard);
    FirstRunView empty(library, *settings_);
    QCOMPARE(warned(&empty), snipTaken ? warning : QString());
}

QTEST_MAIN(SettingsTabsTest)
#include "tst_settingstabs.moc"
