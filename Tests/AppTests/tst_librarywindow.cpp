// The library window's parts on a temporary library: the view's empty
// states, count line, URL routing, drops, deletion and inspector; the
// header's compact switch and search keys; the sidebar's moves and counts.

#include "../ServicesTests/StoreFixture.h"

#include "CaptureSettings.h"
#include "CaptureStack.h"
#include "FocusRing.h"
#include "IconButton.h"
#include "InspectorView.h"
#include "ItemDisplay.h"
#include "ItemGrid.h"
#include "ItemTable.h"
#include "LibraryHeader.h"
#include "LibraryView.h"
#include "LibraryWindow.h"
#include "PreviewWindow.h"
#include "SidebarView.h"
#include "FooterButton.h"
#include "KeyHint.h"
#include "TrovellaDefaults.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextBlock>

// QTest keeps column values as metatypes, so these types have to be declared before addColumn and
// QFETCH can use them in the data tables.
Q_DECLARE_METATYPE(LibraryView::EmptyState)
Q_DECLARE_METATYPE(LibraryView::Route)
Q_DECLARE_METATYPE(ItemFilter)

namespace {

// A header with bindings of its own.
struct HeaderRig {
    // These values are declared before the header because its bindings read and write them: they
    // exist when the header is built and are destroyed after it.
    QString mode = QStringLiteral("grid");
    bool inspector = false;
    ColumnVisibility columns = ColumnVisibility::all;
    LibraryHeader header;

    // Each binding is a getter and a setter that capture this, so the header reads and changes the
    // rig's own fields in place of a view's. The rig therefore has to stay where it was built.
    HeaderRig(LibraryStore &store, CaptureSettings &settings)
        : header(store, settings,
                 {{[this] { return mode; }, [this](const QString &m) { mode = m; }},
                  {[this] { return inspector; }, [this](const bool &b) { inspector = b; }},
                  {[this] { return columns; }, [this](const ColumnVisibility &c) { columns = c; }}})
    {
    }
};

} // namespace

class LibraryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyState_data();
    void emptyState();
    void subtitle_data();
    void subtitle();
    void route_data();
    void route();
    void itemLinkRevealsTheItem();
    void openedFilesGoToTheStore();
    void dropsGoToTheStore();
    void deleteAsksFirst();
    void dialogsShowMarkupAsWritten();
    void errorRightAfterADismissalShows();
    void previewOfALinkShowsTheInspector();
    void previewWindowLoadsTextLater();
    void storedViewModeChoosesTheList_data();
    void storedViewModeChoosesTheList();
    void inspectorWaitsForItems();
    void inspectorShowsTheWholeItem();
    void firstRunFollowsTheSnipShortcut();
    void firstRunIllustrationIsHidden();

    void headerCompactsBelow410();
    void headerTitleFitsItsRoom_data();
    void headerTitleFitsItsRoom();
    void badgeOfACappedListing();
    void hiddenSidebarPutsItsToggleInTheHeader();
    void escapeClearsThenLeaves();
    void inspectorToggleFollowsTheListing();

    void sidebarMoves_data();
    void sidebarMoves();
    void sidebarCounts();
    void pauseButton();
    void startsFocusedOnTheItems();
    void tabShowsAFocusRing();
    void inspectorGivesWayFirst();
    void smallestWindowReachesEveryFilter();
    void quickSearchTitleIsWhole();
    void firstPlaceFitsTheScreen_data();
    void firstPlaceFitsTheScreen();
    void placeIsRemembered();
    void ctrlWClosesTheWindow();

private:
    std::unique_ptr<StoreFixture> fixture;
    // Must outlive settings, which works on this object by reference. cleanup() resets settings
    // first, so init() can replace this one for the next test without leaving a live user behind.
    std::unique_ptr<QSettings> defaults;
    std::unique_ptr<CaptureSettings> settings;
    QTemporaryDir config;
};

// The home folder, configuration folder and settings suite are redirected before any test opens a
// store, which keeps the tests away from the user's own library and settings. The fixed locale
// gives the digit grouping that expected texts such as "5,000" rely on.
void LibraryWindowTest::initTestCase()
{
    useTemporaryHome();
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("TROVELLA_DEFAULTS_SUITE", "library-window-test");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void LibraryWindowTest::init()
{
    fixture = std::make_unique<StoreFixture>();
    // Both settings stores start empty, or one test would steer the next. For example,
    // storedViewModeChoosesTheList leaves "list" in this store, while startsFocusedOnTheItems
    // counts on a grid.
    TrovellaDefaults::store().clear();
    defaults = std::make_unique<QSettings>(config.filePath("settings.conf"), QSettings::IniFormat);
    defaults->clear();
    settings = std::make_unique<CaptureSettings>(*defaults);
}

void LibraryWindowTest::cleanup()
{
    // Reverse order of init(): the capture settings go before the objects they were created
    // beside, and the fixture with its store goes last.
    settings.reset();
    fixture.reset();
}

void LibraryWindowTest::emptyState_data()
{
    using S = LibraryView::EmptyState;
    // The rows fix an order of precedence. Listed items rule out an empty state even with a search
    // and a filter set; after that a search decides, then a filter other than all, and the
    // first-run state is what remains.
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("search");
    QTest::addColumn<ItemFilter>("filter");
    QTest::addColumn<S>("state");
    QTest::newRow("items listed") << false << "x" << ItemFilter::links << S::none;
    QTest::newRow("search wins over the filter") << true << "x" << ItemFilter::favorites << S::search;
    QTest::newRow("filter without search") << true << "" << ItemFilter::snips << S::filter;
    QTest::newRow("first run") << true << "" << ItemFilter::all << S::firstRun;
}

void LibraryWindowTest::emptyState()
{
    QFETCH(bool, empty);
    QFETCH(QString, search);
    QFETCH(ItemFilter, filter);
    QFETCH(LibraryView::EmptyState, state);
    QCOMPARE(LibraryView::emptyState(empty, search, filter), state);
}

void LibraryWindowTest::subtitle_data()
{
    // The singular is for exactly one, so zero reads "0 items". A search adds the word "matching",
    // and a capped listing replaces the plain count with the "first" wording.
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("searching");
    QTest::addColumn<bool>("capped");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << qint64(1) << false << false << "1 item";
    QTest::newRow("none") << qint64(0) << false << false << "0 items";
    QTest::newRow("found") << qint64(3) << true << false << "3 matching items";
    QTest::newRow("one found") << qint64(1) << true << false << "1 matching item";
    QTest::newRow("capped") << qint64(5000) << false << true << "Showing the first 5,000 items";
}

void LibraryWindowTest::subtitle()
{
    QFETCH(qint64, count);
    QFETCH(bool, searching);
    QFETCH(bool, capped);
    QFETCH(QString, text);
    QCOMPARE(LibraryView::subtitle(count, searching, capped), text);
}

void LibraryWindowTest::route_data()
{
    using R = LibraryView::Route;
    // A file's route depends on its extension, compared with case: "x.trovellatext" is a share
    // while "x.TrovellaText" is an ordinary file. An item link needs both the trovella scheme and
    // the host "item"; the last three rows each break one of these and are ignored.
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<R>("route");
    QTest::newRow("shared text") << QUrl::fromLocalFile("/t/x.trovellatext") << R::share;
    QTest::newRow("shared image") << QUrl::fromLocalFile("/t/x.trovellaimage") << R::share;
    QTest::newRow("extension in another case") << QUrl::fromLocalFile("/t/x.TrovellaText") << R::file;
    QTest::newRow("image file") << QUrl::fromLocalFile("/t/x.png") << R::file;
    QTest::newRow("item link") << QUrl("trovella://item/k23456789a") << R::item;
    QTest::newRow("other host") << QUrl("trovella://items/k23456789a") << R::ignored;
    QTest::newRow("other scheme with the host item") << QUrl("https://item/k23456789a") << R::ignored;
    QTest::newRow("no scheme") << QUrl("item/k23456789a") << R::ignored;
}

void LibraryWindowTest::route()
{
    QFETCH(QUrl, url);
    QFETCH(LibraryView::Route, route);
    QCOMPARE(LibraryView::route(url), route);
}

void LibraryWindowTest::itemLinkRevealsTheItem()
{
    const QList<Item> items = fixture->insertTexts(3);
    LibraryView view(*fixture->store, *settings);
    QVERIFY(!view.showInspector());
    view.openURL(QUrl("trovella://item/" + items[1].id));
    QCOMPARE(fixture->store->selectedID(), items[1].id);
    QVERIFY(view.showInspector());
    QVERIFY(view.inspectorShown());

    // The id is the last path component, also before a trailing slash.
    view.openURL(QUrl("trovella://item/" + items[0].id + "/"));
    QCOMPARE(fixture->store->selectedID(), items[0].id);
    // Selects another item than the foreign link below names. If that link were followed, the
    // selection would move from items[1] to items[2] and the check would notice.
    view.openURL(QUrl("trovella://item/" + items[1].id));

    // Links of another host change nothing.
    view.setShowInspector(false);
    // The inspector is hidden just before this, so a link that wrongly revealed an item would also
    // show up as an open inspector.
    view.openURL(QUrl("trovella://other/" + items[2].id));
    QCOMPARE(fixture->store->selectedID(), items[1].id);
    QVERIFY(!view.showInspector());
}

void LibraryWindowTest::openedFilesGoToTheStore()
{
    LibraryView view(*fixture->store, *settings);
    const QString share = libraryHome().filePath("note.trovellatext");
    QFile file(share);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("A shared sentence");
    file.close();
    // wait() below counts a signal that arrives while it runs the event loop. The test thus relies
    // on openURL returning before the store has finished taking the file in.
    QSignalSpy done(fixture->store.get(), &LibraryStore::ingestFinished);
    view.openURL(QUrl::fromLocalFile(share));
    QVERIFY(done.wait(10000));
    QCOMPARE(fixture->store->items().size(), 1);
    QCOMPARE(fixture->store->items().first().text, QStringLiteral("A shared sentence"));
    QVERIFY(QFile::exists(share));

    // Another file is imported as an image: a text file is refused by name.
    view.openURL(QUrl::fromLocalFile(libraryHome().filePath("note.TrovellaText")));
    // The refusal may surface as an error message or as a beep, and either one ends the wait. The
    // item count below then shows that nothing was stored.
    QTRY_VERIFY(!fixture->store->errorMessage().isEmpty() || fixture->workspace.beeps > 0);
    QCOMPARE(fixture->store->items().size(), 1);
}

void LibraryWindowTest::dropsGoToTheStore()
{
    LibraryView view(*fixture->store, *settings);
    view.resize(1000, 600);
    view.show();
    QWidget *column = view.detailColumn();
    const QPoint middle = column->rect().center();

    QMimeData text;
    text.setText(QStringLiteral("dropped words"));
    // The event keeps a pointer to the mime data and does not own it, so the data has to live as
    // long as the events that use it. sendEvent delivers at once, which is why the accepted flag
    // can be read on the next line.
    QDragEnterEvent enter(middle, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(column, &enter);
    QVERIFY(enter.isAccepted());
    QVERIFY(view.dropTargeted());

    QSignalSpy done(fixture->store.get(), &LibraryStore::ingestFinished);
    // The overlay flag is cleared by the drop itself, before the store has finished. The text is
    // listed only after ingestFinished, so the item is looked at after the wait.
    QDropEvent drop(middle, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(column, &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(!view.dropTargeted());
    QVERIFY(done.wait(10000));
    QCOMPARE(fixture->store->items().first().text, QStringLiteral("dropped words"));

    // Nothing the store can use: the drag is refused and shows no overlay.
    QMimeData other;
    other.setData(QStringLiteral("application/x-unknown"), "bytes");
    QDragEnterEvent refused(middle, Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(column, &refused);
    QVERIFY(!refused.isAccepted());
    QVERIFY(!view.dropTargeted());
}

void LibraryWindowTest::deleteAsksFirst()
{
    QList<Item> items = fixture->insertTexts(2);
    Item blank = items[0];
    // A title of nothing but white space counts as no title, and the question then names the item
    // "Untitled".
    blank.title = QStringLiteral("  \t");
    QCOMPARE(LibraryView::deleteTitle(blank), QStringLiteral("Delete “Untitled”?"));
    QCOMPARE(LibraryView::deleteTitle(items[1]), QStringLiteral("Delete “entry 1”?"));

    LibraryView view(*fixture->store, *settings);
    view.show();
    view.requestDelete(items[1]);
    QCOMPARE(view.pendingDelete()->id, items[1].id);
    // Asking for deletion records the pending item and opens the dialog; the item stays in the
    // store until the Delete button is clicked.
    QCOMPARE(fixture->store->items().size(), 2);
    auto *dialog = view.window()->findChild<QMessageBox *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->text(), QStringLiteral("Delete “entry 1”?"));
    // Wide enough for a long title in its title bar.
    {
        Item longTitle = items[0];
        longTitle.title = QStringLiteral("Snip of a long chat message from this morning");
        // A second view with its own window keeps this dialog apart from the one still open on the
        // first view, and the block's end destroys both the view and its dialog.
        LibraryView other(*fixture->store, *settings);
        other.show();
        other.requestDelete(longTitle);
        auto *wide = other.window()->findChild<QMessageBox *>();
        QVERIFY(wide);
        QTRY_VERIFY(wide->isVisible());
        QCOMPARE(wide->windowTitle(), LibraryView::deleteTitle(longTitle));
        QVERIFY(wide->width() >= wide->fontMetrics().horizontalAdvance(wide->windowTitle()) + 120);
        wide->button(QMessageBox::Cancel)->click();
    }

    // Cancelling keeps the item.
    dialog->button(QMessageBox::Cancel)->click();
    QVERIFY(!view.pendingDelete());
    QCOMPARE(fixture->store->items().size(), 2);

    view.requestDelete(items[1]);
    QTRY_VERIFY(view.window()->findChild<QMessageBox *>());
    for (QAbstractButton *button : view.window()->findChild<QMessageBox *>()->buttons()) {
        if (button->text() == QLatin1String("Delete"))
            button->click();
    }
    // The removal may finish after the click has returned, so the listing is polled. Checking the
    // id of the item left over shows that the right one of the two was deleted.
    QTRY_COMPARE(fixture->store->items().size(), 1);
    QCOMPARE(fixture->store->items().first().id, items[0].id);
    QVERIFY(!view.pendingDelete());
}

// A title or file name with angle brackets is text: not bold, not a link
// that opens a browser.
void LibraryWindowTest::dialogsShowMarkupAsWritten()
{
    // Only this copy gets the markup title; the stored item keeps its own. requestDelete builds
    // its question from the item it is handed.
    Item item = fixture->insertTexts(1).first();
    item.title = QStringLiteral("<b>Total</b> due");
    const QString error = QStringLiteral("Trovella could not read <a href=\"https://example.com\">x</a>.png.");
    LibraryView view(*fixture->store, *settings);
    view.show();
    // Reads each label through its accessible name. For a label that renders rich text, Qt gives
    // that name with the tags taken out, so "<b>Total</b> due" would come back as "Total due".
    // Finding the full string proves that the label treats it as plain text.
    const auto shown = [](QMessageBox *box) {
        QStringList texts;
        for (QLabel *label : box->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
        return texts;
    };

    view.requestDelete(item);
    auto *dialog = view.window()->findChild<QMessageBox *>();
    QVERIFY(dialog);
    QVERIFY2(shown(dialog).contains(LibraryView::deleteTitle(item)), qPrintable(shown(dialog).join(u'|')));
    dialog->button(QMessageBox::Cancel)->click();
    // A dismissed dialog stays a child of the window until its deletion runs. Without this wait
    // the next findChild could return the old question in place of the error alert.
    QTRY_VERIFY(!view.window()->findChild<QMessageBox *>());

    fixture->store->setErrorMessage(error);
    auto *alert = view.window()->findChild<QMessageBox *>();
    QVERIFY(alert);
    QVERIFY2(shown(alert).contains(error), qPrintable(shown(alert).join(u'|')));
    alert->buttons().first()->click();
    // Dismissing the alert also clears the store's message.
    QVERIFY(fixture->store->errorMessage().isEmpty());
}

// A failure reported right after a dismissal, while the dismissed alert
// waits for its deletion, still shows.
void LibraryWindowTest::errorRightAfterADismissalShows()
{
    LibraryView view(*fixture->store, *settings);
    view.show();
    // Looks for a visible box with exactly this message. Taking the first QMessageBox child would
    // not do, because a dismissed alert can still be among the children.
    const auto shownAlert = [&](const QString &message) -> QMessageBox * {
        for (QMessageBox *box : view.window()->findChildren<QMessageBox *>())
            if (box->isVisible() && box->informativeText() == message)
                return box;
        return nullptr;
    };
    fixture->store->setErrorMessage(QStringLiteral("first"));
    QTRY_VERIFY(shownAlert(QStringLiteral("first")));
    shownAlert(QStringLiteral("first"))->buttons().first()->click();
    // Set straight after the click, with no return to the event loop, so that a deferred deletion
    // of the first alert has not run yet. This is the moment at which a leftover alert could keep
    // the new one from being shown.
    fixture->store->setErrorMessage(QStringLiteral("second"));
    QTRY_VERIFY(shownAlert(QStringLiteral("second")));
    shownAlert(QStringLiteral("second"))->buttons().first()->click();
    QVERIFY(fixture->store->errorMessage().isEmpty());
}

void LibraryWindowTest::previewOfALinkShowsTheInspector()
{
    fixture->ingest(ClipContent::link(QStringLiteral("https://example.com/page")));
    const Item link = fixture->store->items().first();
    LibraryView view(*fixture->store, *settings);
    // A link has no file to preview. The call selects the item and opens the inspector instead,
    // and previewURL stays empty; the text item further down does get a local file.
    view.preview(link);
    QCOMPARE(fixture->store->selectedID(), link.id);
    QVERIFY(view.showInspector());
    QVERIFY(view.previewURL().isEmpty());

    fixture->ingest(ClipContent::text(QStringLiteral("some words")));
    const Item text = fixture->store->items().first();
    view.preview(text);
    QVERIFY(view.previewURL().isLocalFile());
    // The preview window is titled with the item, not the stored file's name.
    QWidget *window = nullptr;
    // The preview is a top-level window of its own and not a child of the view, so it is looked up
    // among the application's windows by object name and visibility.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == u"preview" && w->isVisible())
            window = w;
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), ItemDisplay::displayTitle(text));
    window->close();
}

// A text of megabytes is read and laid out on a worker: the window shows at
// once and gets the whole text later; a second file shown meanwhile wins.
void LibraryWindowTest::previewWindowLoadsTextLater()
{
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The line is 20 bytes with its newline, so 200,000 copies make 4,000,000 bytes. The last
    // newline opens one more, empty block, which is why 200,001 blocks are expected below.
    write(QStringLiteral("long.txt"), QByteArray("line of a long text\n").repeated(200000));
    write(QStringLiteral("short.txt"), "short text");
    PreviewWindow window;
    window.showFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("long.txt"))));
    // Still empty directly after showFile: the text has not been loaded inside the call.
    QVERIFY(window.textView()->document()->isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(window.textView()->document()->blockCount(), 200001, 20000);
    QCOMPARE(window.textView()->document()->firstBlock().text(), QStringLiteral("line of a long text"));

    // The three requests overlap with no event loop between them and the long one. Once the short
    // text is up, the half second below gives a late result of the long file time to arrive, and
    // the last check shows that it was dropped.
    window.showFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("long.txt"))));
    window.showFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("short.txt"))));
    QTRY_COMPARE(window.textView()->toPlainText(), QStringLiteral("short text"));
    QTest::qWait(500);
    QCOMPARE(window.textView()->toPlainText(), QStringLiteral("short text"));
    window.close();
}

void LibraryWindowTest::storedViewModeChoosesTheList_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("table");
    // Only the exact text "list" chooses the table. Anything else, including an empty value and
    // "List" with a capital, falls back to the grid.
    QTest::newRow("list") << "list" << true;
    QTest::newRow("grid") << "grid" << false;
    QTest::newRow("empty text") << "" << false;
    QTest::newRow("unknown") << "List" << false;
}

void LibraryWindowTest::storedViewModeChoosesTheList()
{
    QFETCH(QString, stored);
    QFETCH(bool, table);
    fixture->insertTexts(1);
    // Stored before the view is built, since the view picks its list from this setting during
    // construction.
    TrovellaDefaults::write(TrovellaDefaults::store(), QStringLiteral("libraryViewMode"), stored);
    LibraryView view(*fixture->store, *settings);
    QCOMPARE(view.findChild<ItemTable *>() != nullptr, table);
    QCOMPARE(view.findChild<ItemGrid *>() != nullptr, !table);

    // The header's switch writes the setting.
    view.setViewMode(QStringLiteral("list"));
    QCOMPARE(TrovellaDefaults::string(TrovellaDefaults::store(), QStringLiteral("libraryViewMode")),
             std::optional<QString>("list"));
    // The setting is written within the call, while the widget may be replaced a little later, so
    // the table is polled for.
    QTRY_VERIFY(view.findChild<ItemTable *>());
}

void LibraryWindowTest::inspectorWaitsForItems()
{
    LibraryView view(*fixture->store, *settings);
    // showInspector() is the user's wish and inspectorShown() is what is on screen. With nothing
    // listed the wish is kept but not carried out; as soon as an item is listed the inspector
    // appears without being asked for again.
    view.setShowInspector(true);
    QVERIFY(!view.inspectorShown());
    QCOMPARE(view.shownEmptyState(), LibraryView::EmptyState::firstRun);
    fixture->insertTexts(1);
    QVERIFY(view.inspectorShown());
    QCOMPARE(view.shownEmptyState(), LibraryView::EmptyState::none);
    QVERIFY(view.showInspector());

    fixture->store->setFilter(ItemFilter::favorites);
    // A filter change reloads the listing in the background, and the empty state can be judged
    // only after that. The library still holds an item, so the state is "filter" and not "first
    // run".
    QVERIFY(waitForListing(*fixture->store));
    QCOMPARE(view.shownEmptyState(), LibraryView::EmptyState::filter);
    QVERIFY(!view.inspectorShown());
    QVERIFY(view.showInspector());
}

void LibraryWindowTest::inspectorShowsTheWholeItem()
{
    // 11 characters repeated 500 times make 5,500, long enough for the listing to carry a
    // shortened copy. The end of the test checks both that the copy is shorter and that the
    // inspector has the full text.
    const QString text = QStringLiteral("many words ").repeated(500);
    fixture->ingest(ClipContent::text(text));
    fixture->ingest(ClipContent::image(encodedImage(Qt::red, "PNG")));
    const Item image = fixture->store->items().first();
    // Once recognition has stored its own (empty) result.
    QTRY_VERIFY(fixture->db->item(image.id)->ocrDone);
    // These writes go straight to the database, behind the store, so the listing is stale until
    // reload(). They also have to follow the wait above, or recognition's own result could
    // overwrite the text.
    fixture->db->setOCR(image.id, QStringLiteral("Invoice 42"));
    fixture->db->run(QStringLiteral("UPDATE items SET description='a red square' WHERE id=?"), {image.id});
    fixture->reload();
    LibraryView view(*fixture->store, *settings);
    view.setShowInspector(true);
    // The inspector is looked up anew on each call because it may not exist yet or may have been
    // rebuilt. shownID() gives an empty string while there is none, which lets the checks poll.
    auto inspector = [&] { return view.findChild<InspectorView *>(); };
    auto shownID = [&] { return inspector() ? inspector()->item().id : QString(); };

    // The listing leaves out what only the inspector shows; it reads it.
    fixture->store->setSelectedID(image.id);
    QTRY_COMPARE(shownID(), image.id);
    QCOMPARE(inspector()->item().ocrText, QStringLiteral("Invoice 42"));
    QCOMPARE(inspector()->item().aiDescription, QStringLiteral("a red square"));
    // Later copies of the item from the listing do not take it away.
    fixture->store->toggleFavorite(fixture->store->items().first());
    QVERIFY(waitForListing(*fixture->store));
    QTRY_VERIFY(inspector()->item().favorite);
    QCOMPARE(inspector()->item().ocrText, QStringLiteral("Invoice 42"));

    // The newest item comes first, so the text that was stored before the image is at index 1.
    const Item listed = fixture->store->items().at(1);
    QVERIFY(listed.text.size() < text.size());
    fixture->store->setSelectedID(listed.id);
    QTRY_COMPARE(shownID(), listed.id);
    QCOMPARE(inspector()->item().text, text);
}

void LibraryWindowTest::firstRunIllustrationIsHidden()
{
    LibraryView view(*fixture->store, *settings);
    view.resize(1160, 740);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *stack = view.findChild<CaptureStack *>();
    QVERIFY(stack && stack->isVisible());
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(stack);
    QVERIFY(element);
    // On screen the drawing is visible, but assistive technology is told that it is not, and it
    // has no name, so a screen reader has nothing to announce for it.
    QVERIFY(element->state().invisible);
    QVERIFY(element->text(QAccessible::Name).isEmpty());
}

void LibraryWindowTest::firstRunFollowsTheSnipShortcut()
{
    LibraryView view(*fixture->store, *settings);
    QCOMPARE(view.shownEmptyState(), LibraryView::EmptyState::firstRun);
    // Finds the hint by how its text begins, and does so on each call, so the test holds even if
    // the label is rebuilt when the shortcut changes.
    auto hint = [&view]() -> QLabel * {
        for (QLabel *label : view.findChildren<QLabel *>()) {
            if (label->text().startsWith(QLatin1String("Press ")))
                return label;
        }
        return nullptr;
    };
    auto hintText = [&hint] { return hint() ? hint()->text() : QString(); };
    QCOMPARE(hintText(), "Press " + settings->snipShortcut().display()
                             + " to snip part of your screen, or drop images, links and text here.");
    // The wrapped lines get their height in a wide window.
    view.resize(1160, 740);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(hint()->height() >= hint()->heightForWidth(hint()->width()));
    // Proves that the text really wraps at this width. If it fitted on one line, the height check
    // above would say nothing about wrapped lines.
    QVERIFY(hint()->heightForWidth(hint()->width()) > hint()->fontMetrics().lineSpacing());
    // Works on a copy, so nothing changes until setSnipShortcut hands it over. The hint of the
    // view that is already open must then follow the new shortcut.
    Shortcut changed = settings->snipShortcut();
    changed.keyCode = 2;
    changed.keyLabel = QStringLiteral("D");
    settings->setSnipShortcut(changed);
    QVERIFY(hintText().startsWith("Press " + changed.display() + " to snip"));
}

void LibraryWindowTest::headerCompactsBelow410()
{
    HeaderRig rig(*fixture->store, *settings);
    LibraryHeader &header = rig.header;
    // The limit itself belongs to the wide form: 410 is not compact, and 409.5 already is.
    QVERIFY(!LibraryHeader::isCompact(410));
    QVERIFY(LibraryHeader::isCompact(409.5));

    header.resize(410, header.sizeHint().height());
    header.show();
    QVERIFY(!header.compact());
    QCOMPARE(header.searchField()->placeholderText(), QStringLiteral("Search library"));
    // A shown widget gets its resize event inside resize(), so the new form and the shorter
    // placeholder can be checked at once. Growing it again shows that the switch works in both
    // directions.
    header.resize(409, header.height());
    QVERIFY(header.compact());
    QCOMPARE(header.searchField()->placeholderText(), QStringLiteral("Search"));
    header.resize(600, header.height());
    QVERIFY(!header.compact());
    // Never narrower than its minimum.
    QCOMPARE(header.minimumWidth(), 276);
}

void LibraryWindowTest::headerTitleFitsItsRoom_data()
{
    QTest::addColumn<ItemFilter>("filter");
    QTest::addColumn<QString>("title");
    QTest::newRow("all") << ItemFilter::all << "All Items";
    QTest::newRow("favorites") << ItemFilter::favorites << "Favorites";
    QTest::newRow("snips") << ItemFilter::snips << "Snips";
    QTest::newRow("images") << ItemFilter::images << "Images";
    QTest::newRow("links") << ItemFilter::links << "Links";
    QTest::newRow("text") << ItemFilter::text << "Text";
}

void LibraryWindowTest::headerTitleFitsItsRoom()
{
    QFETCH(ItemFilter, filter);
    QFETCH(QString, title);
    HeaderRig rig(*fixture->store, *settings);
    LibraryHeader &header = rig.header;
    // Wide or at the narrowest, a short title is shown whole, also when
    // it follows a longer one.
    for (const int width : {900, header.minimumWidth()}) {
        header.resize(width, header.sizeHint().height());
        header.show();
        // Setting another filter first makes the header replace one title by another, so room
        // measured for the old title would show up as a cut-off new one.
        fixture->store->setFilter(ItemFilter::favorites);
        QVERIFY(waitForListing(*fixture->store));
        QCoreApplication::processEvents();
        fixture->store->setFilter(filter);
        QVERIFY(waitForListing(*fixture->store));
        QCoreApplication::processEvents();
        QCOMPARE(header.shownTitle(), title);
    }
}

void LibraryWindowTest::badgeOfACappedListing()
{
    LibraryView view(*fixture->store, *settings);
    QCOMPARE(view.header()->badgeText(), QStringLiteral("0"));
    // One item above the limit is the smallest number that caps the listing. The badge and the
    // count line then both speak of 5,000, the items shown, and not of the 5,001 stored.
    fixture->insertTexts(LibraryStore::listingLimit + 1);
    QVERIFY(fixture->store->hasMoreItems());
    QCOMPARE(view.header()->badgeText(), QStringLiteral("5,000+"));
    QCOMPARE(view.header()->subtitle(), QStringLiteral("Showing the first 5,000 items"));
}

void LibraryWindowTest::hiddenSidebarPutsItsToggleInTheHeader()
{
    LibraryView view(*fixture->store, *settings);
    view.show();
    QVERIFY(!view.header()->sidebarToggleShown());
    QVERIFY(view.sidebar()->isVisible());
    // The sidebar's own toggle hides it; the header's brings it back.
    auto sidebarToggle = view.sidebar()->findChild<SidebarToggle *>();
    QVERIFY(sidebarToggle);
    // The sidebar and the header each have a toggle, and both act on the view's column state.
    // Exactly one is within reach at a time: hiding the sidebar takes its own toggle away, so the
    // header has to show another or there would be no button to undo it.
    sidebarToggle->toggle();
    QCOMPARE(view.columns(), ColumnVisibility::detailOnly);
    QVERIFY(!view.sidebar()->isVisible());
    QVERIFY(view.header()->sidebarToggleShown());
    view.header()->findChild<SidebarToggle *>()->toggle();
    QCOMPARE(view.columns(), ColumnVisibility::all);
    QVERIFY(view.sidebar()->isVisible());
    QVERIFY(!view.header()->sidebarToggleShown());
}

void LibraryWindowTest::escapeClearsThenLeaves()
{
    LibraryView view(*fixture->store, *settings);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.findInLibrary();
    QLineEdit *field = view.header()->searchField();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("ab"));
    QCOMPARE(fixture->store->searchText(), QStringLiteral("ab"));
    // The first Escape empties the field and the store's search text but keeps the focus, so
    // typing can go on. Only with the field already empty does Escape give up the focus.
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(fixture->store->searchText(), QString());
    QCOMPARE(field->text(), QString());
    QVERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!field->hasFocus());
}

void LibraryWindowTest::inspectorToggleFollowsTheListing()
{
    LibraryView view(*fixture->store, *settings);
    view.setShowInspector(true);
    IconButton *toggle = nullptr;
    for (IconButton *button : view.header()->findChildren<IconButton *>()) {
        if (button->toolTip() == QLatin1String("Show or hide the inspector"))
            toggle = button;
    }
    QVERIFY(toggle);
    // With nothing listed the button is disabled, yet its name follows the wish set above, "Hide
    // inspector", although no inspector is on screen.
    QVERIFY(!toggle->isEnabled());
    QCOMPARE(toggle->accessibleName(), QStringLiteral("Hide inspector"));
    fixture->insertTexts(1);
    QVERIFY(toggle->isEnabled());
    toggle->click();
    QVERIFY(!view.showInspector());
    QCOMPARE(toggle->accessibleName(), QStringLiteral("Show inspector"));
}

void LibraryWindowTest::sidebarMoves_data()
{
    QTest::addColumn<ItemFilter>("from");
    QTest::addColumn<int>("step");
    QTest::addColumn<ItemFilter>("to");
    // The rows run through all and favourites, then snips, images, links and text. A step crosses
    // from one group to the next as if it were a single list, and it stops at either end instead
    // of wrapping round.
    QTest::newRow("up on the first stays") << ItemFilter::all << -1 << ItemFilter::all;
    QTest::newRow("down on the last stays") << ItemFilter::text << 1 << ItemFilter::text;
    QTest::newRow("across the groups") << ItemFilter::favorites << 1 << ItemFilter::snips;
    QTest::newRow("back across") << ItemFilter::snips << -1 << ItemFilter::favorites;
    QTest::newRow("within a group") << ItemFilter::images << 1 << ItemFilter::links;
}

void LibraryWindowTest::sidebarMoves()
{
    QFETCH(ItemFilter, from);
    QFETCH(int, step);
    QFETCH(ItemFilter, to);
    ColumnVisibility columns = ColumnVisibility::all;
    SidebarView sidebar(*fixture->store, *settings,
                        {[&] { return columns; }, [&](const ColumnVisibility &c) { columns = c; }});
    fixture->store->setFilter(from);
    QVERIFY(waitForListing(*fixture->store));
    // move() reports true even where the filter stays the same, as in the two rows at the ends.
    QVERIFY(sidebar.move(step));
    QCOMPARE(fixture->store->filter(), to);

    // The arrow keys step while the list has focus; the key is consumed at the ends too.
    sidebar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
    // The direct move above has already changed the filter, so the start is restored before the
    // same step is made with a key.
    fixture->store->setFilter(from);
    QVERIFY(waitForListing(*fixture->store));
    sidebar.filterList()->setFocus();
    QTest::keyClick(sidebar.filterList(), step < 0 ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(fixture->store->filter(), to);
}

void LibraryWindowTest::sidebarCounts()
{
    ColumnVisibility columns = ColumnVisibility::all;
    SidebarView sidebar(*fixture->store, *settings,
                        {[&] { return columns; }, [&](const ColumnVisibility &c) { columns = c; }});
    fixture->insertTexts(1);
    // Finds a row by its filter, so the checks do not depend on the order of the rows. It gives
    // null if there is none.
    auto row = [&](ItemFilter filter) {
        for (SidebarRow *r : sidebar.rows()) {
            if (r->filter() == filter)
                return r;
        }
        return static_cast<SidebarRow *>(nullptr);
    };
    QCOMPARE(sidebar.rows().size(), 6);
    QCOMPARE(row(ItemFilter::text)->count(), 1);
    QVERIFY(row(ItemFilter::text)->countShown());
    QCOMPARE(row(ItemFilter::text)->accessibleDescription(), QStringLiteral("1 item"));
    // A zero is left out of the drawing but still spoken as "0 items". The same holds when counts
    // are switched off below: the number disappears from view and its description stays.
    QVERIFY(!row(ItemFilter::images)->countShown());
    QCOMPARE(row(ItemFilter::images)->accessibleDescription(), QStringLiteral("0 items"));
    // The spoken count has no digit grouping, unlike the header's "5,000".
    QCOMPARE(SidebarRow::accessibilityValue(1234), QStringLiteral("1234 items"));
    QVERIFY(row(ItemFilter::all)->selected());

    settings->setShowSidebarCounts(false);
    QVERIFY(!row(ItemFilter::text)->countShown());
    QCOMPARE(row(ItemFilter::text)->accessibleDescription(), QStringLiteral("1 item"));

    // A click selects the filter and gives the list focus.
    sidebar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
    row(ItemFilter::links)->click();
    QCOMPARE(fixture->store->filter(), ItemFilter::links);
    QVERIFY(row(ItemFilter::links)->selected());
    QVERIFY(sidebar.filterList()->hasFocus());
}

void LibraryWindowTest::pauseButton()
{
    ColumnVisibility columns = ColumnVisibility::all;
    SidebarView sidebar(*fixture->store, *settings,
                        {[&] { return columns; }, [&](const ColumnVisibility &c) { columns = c; }});
    // The name says what a click will do, not the present state, so it changes to "Resume" once
    // capture is paused. The flag itself lives in the capture settings, which the sidebar reads
    // back.
    QCOMPARE(sidebar.pauseButton()->accessibleName(), QStringLiteral("Pause clipboard capture"));
    sidebar.pauseButton()->click();
    QVERIFY(settings->paused());
    QCOMPARE(sidebar.pauseButton()->accessibleName(), QStringLiteral("Resume clipboard capture"));
    QCOMPARE(sidebar.pauseButton()->toolTip(), QStringLiteral("Resume clipboard capture"));
    QCOMPARE(sidebar.statusText(), QStringLiteral("Clipboard capture paused. Snips still save."));
    sidebar.pauseButton()->click();
    QVERIFY(!settings->paused());
}

void LibraryWindowTest::startsFocusedOnTheItems()
{
    fixture->insertTexts(3);
    LibraryWindow window(*fixture->store, *settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QTRY_VERIFY(QApplication::focusWidget());
    // Not the sidebar toggle: the first Space would hide the sidebar.
    QVERIFY2(qobject_cast<ItemGrid *>(QApplication::focusWidget()),
             QApplication::focusWidget()->metaObject()->className());
    // A new list in its place keeps the focus on the items, without a ring.
    window.view()->setViewMode(QStringLiteral("list"));
    QCoreApplication::processEvents();
    QVERIFY2(qobject_cast<ItemTable *>(QApplication::focusWidget()),
             QApplication::focusWidget()->metaObject()->className());
    // The focus got here by program and not by the Tab key, so no ring is drawn although the table
    // has the focus.
    QVERIFY(!FocusRing::target());
}

void LibraryWindowTest::tabShowsAFocusRing()
{
    fixture->insertTexts(2);
    LibraryWindow window(*fixture->store, *settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QTRY_VERIFY(QApplication::focusWidget());
    QVERIFY(!FocusRing::target());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    // Where the first Tab lands is left open. A text field shows its focus without the ring, so
    // the ring has a target only if the focus is on another kind of control.
    if (qobject_cast<QLineEdit *>(focused))
        QVERIFY(!FocusRing::target());
    else
        QCOMPARE(FocusRing::target(), focused);
    // Through the controls: every one that is not a text field carries the ring.
    int ringed = 0;
    // Each key goes to the widget that has the focus at that moment, which walks the test through
    // the tab order. Text fields are passed over, and the check after the loop makes sure that at
    // least one ringed control was met.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!qobject_cast<QLineEdit *>(now) && !qobject_cast<QPlainTextEdit *>(now)) {
            QCOMPARE(FocusRing::target(), now);
            ++ringed;
        }
    }
    QVERIFY(ringed > 0);
    // A click moves focus without a ring.
    QTest::mouseClick(window.findChild<ItemGrid *>()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!FocusRing::target());
}

void LibraryWindowTest::inspectorGivesWayFirst()
{
    const QList<Item> items = fixture->insertTexts(3);
    LibraryWindow window(*fixture->store, *settings);
    window.view()->setShowInspector(true);
    fixture->store->setSelectedID(items[0].id);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // At the least width the three panes can't all have the room they would like, which forces the
    // splitter to choose. Its sizes come in the order sidebar, items, inspector.
    window.resize(LibraryWindow::minimumContentSize.width(), 600);
    QCoreApplication::processEvents();
    auto *split = window.findChild<QSplitter *>();
    QVERIFY(split);
    const QList<int> sizes = split->sizes();
    QCOMPARE(sizes.size(), 3);
    // The items keep at least the inspector's room, or the inspector is at its minimum.
    QVERIFY2(sizes[1] >= sizes[2] || sizes[2] == 260,
             qPrintable(QStringLiteral("%1 %2 %3").arg(sizes[0]).arg(sizes[1]).arg(sizes[2])));
}

void LibraryWindowTest::smallestWindowReachesEveryFilter()
{
    LibraryWindow window(*fixture->store, *settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(780, 480);
    QCoreApplication::processEvents();
    auto *sidebar = window.findChild<SidebarView *>();
    QVERIFY(sidebar);
    // A widget inside a scroll area is a child of the viewport, and the viewport is a child of the
    // area; hence two steps up from the list. The cast and the check below catch a change in that
    // nesting.
    auto *scroll = qobject_cast<QScrollArea *>(sidebar->filterList()->parentWidget()->parentWidget());
    QVERIFY(scroll);
    QWidget *viewport = scroll->viewport();
    // The list ends above the footer, never under it.
    int footerTop = sidebar->height();
    // The footer's top is the smallest y of its buttons in the sidebar's coordinates, starting
    // from the sidebar's full height so that any button lies above it.
    for (QAbstractButton *button : sidebar->findChildren<QAbstractButton *>())
        if (dynamic_cast<FooterButton *>(button))
            footerTop = qMin(footerTop, button->mapTo(sidebar, QPoint(0, 0)).y());
    QVERIFY(viewport->mapTo(sidebar, QPoint(0, viewport->height())).y() <= footerTop);
    // Choosing the last filter scrolls it into view whole.
    SidebarRow *last = sidebar->rows().last();
    fixture->store->setFilter(last->filter());
    QCoreApplication::processEvents();
    // The row's place is taken in the viewport's coordinates, so a row scrolled out above has a
    // negative y and one below ends past the viewport's height. contains() asks for the whole row,
    // not just a part.
    const QRect shown(last->mapTo(viewport, QPoint(0, 0)), last->size());
    QVERIFY2(viewport->rect().contains(shown),
             qPrintable(QStringLiteral("row %1,%2 %3x%4 in %5 (scroll max %6)")
                            .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                            .arg(viewport->height()).arg(scroll->verticalScrollBar()->maximum())));
}

void LibraryWindowTest::quickSearchTitleIsWhole()
{
    LibraryWindow window(*fixture->store, *settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(780, 480);
    QCoreApplication::processEvents();
    auto *sidebar = window.findChild<SidebarView *>();
    QVERIFY(sidebar);
    QCOMPARE(sidebar->width(), 218);
    QStringList titles;
    for (QAbstractButton *button : sidebar->findChildren<QAbstractButton *>())
        if (auto *entry = dynamic_cast<FooterButton *>(button)) {
            // The title as drawn must equal the full title; a shortened one would differ.
            QCOMPARE(entry->shownTitle(), entry->text());
            // The key hint stays whole inside the entry, beside or under the title.
            auto *hint = entry->findChild<KeyHint *>();
            QVERIFY(hint && hint->isVisible());
            QVERIFY(entry->rect().contains(hint->geometry()));
            // The hint has exactly the width it asks for, so it has not been squeezed to make room
            // for the title.
            QCOMPARE(hint->width(), hint->sizeHint().width());
            titles << entry->text();
        }
    QCOMPARE(titles, QStringList({QStringLiteral("Quick Search"), QStringLiteral("Settings")}));
}

// The first window fits the screen's free area with room for a title bar,
// and its least size never exceeds that area.
void LibraryWindowTest::firstPlaceFitsTheScreen_data()
{
    // Content height is the free height less 40 for space around the window and 24 for the title
    // bar: 738 - 40 - 24 = 674. The width stays 1160 where it fits and shrinks to the screen where
    // it doesn't, as with 683 in the last row.
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("content");
    QTest::newRow("1920×1080 with a panel") << QRect(0, 0, 1920, 1050) << LibraryWindow::defaultContentSize;
    QTest::newRow("1366×768 with a panel") << QRect(0, 30, 1366, 738) << QSize(1160, 738 - 40 - 24);
    QTest::newRow("1366×768 at scale factor 2") << QRect(0, 0, 683, 369) << QSize(683, 369 - 40 - 24);
}

void LibraryWindowTest::firstPlaceFitsTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(QSize, content);
    const int bar = 24;
    const QRect frame = LibraryWindow::firstGeometry(available, bar);
    // The first geometry includes the title bar, while the expected size is that of the content,
    // so the bar is added. For the second row that is 674 + 24 = 698, which leaves 40 of the 738
    // free, and at least 20 of it must lie above the window.
    QCOMPARE(frame.size(), QSize(content.width(), content.height() + bar));
    QVERIFY(available.contains(frame));
    QVERIFY(frame.top() - available.top() >= 20);
    const QSize least = LibraryWindow::minimumContentSizeFor(available, bar);
    QVERIFY(least.width() <= content.width() && least.height() <= content.height());
    // Holds only if neither side is larger than the usual minimum: a small screen may lower the
    // least size, but none raises it.
    QCOMPARE(least.boundedTo(LibraryWindow::minimumContentSize), least);
}

void LibraryWindowTest::placeIsRemembered()
{
    // Created with new because the window deletes itself when closed. The guarded pointer below
    // turns null at that point, and the second window is built only then.
    auto *first = new LibraryWindow(*fixture->store, *settings);
    first->setGeometry(QRect(140, 90, 1000, 640));
    first->show();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    QPointer<LibraryWindow> closing(first);
    first->close();
    QTRY_VERIFY(!closing);
    auto *second = new LibraryWindow(*fixture->store, *settings);
    // Only the size is compared; the position is left to the window manager.
    QCOMPARE(second->geometry().size(), QSize(1000, 640));
    QVERIFY(!second->isMaximized());

    // Maximised stays maximised.
    second->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(second));
    second->close();
    LibraryWindow third(*fixture->store, *settings);
    QVERIFY(third.isMaximized());
    // This window is on the stack, so it must not delete itself on close as the others do.
    third.setAttribute(Qt::WA_DeleteOnClose, false);
}

void LibraryWindowTest::ctrlWClosesTheWindow()
{
    auto *window = new LibraryWindow(*fixture->store, *settings);
    QPointer<LibraryWindow> open(window);
    window->show();
    // A shortcut reaches only an active window, so being exposed would not be enough here.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    // Closing deletes the window from the event loop, some time after the key press has returned,
    // so the pointer is polled.
    QTRY_VERIFY(!open);
}

QTEST_MAIN(LibraryWindowTest)
#include "tst_librarywindow.moc"
