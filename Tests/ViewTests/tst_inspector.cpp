/*
 * Drives the inspector of a single item and checks what it shows, what it writes and how it lays
 * itself out. Most tests build a library holding one known item, open a view on that item or on a
 * changed copy of it, then send keys, clicks, resizes or a new item. They read the result back
 * from the database, the store's listing, the clipboard or the widgets' geometry. The view is
 * given its own copy of the item, so a test can show content that the database row does not have.
 * Layout is measured after the event loop has run, because pending layout work is done there.
 */
#include "ViewFixture.h"

#include "Appearance.h"
#include "InspectorView.h"
#include "ItemGrid.h"
#include "ItemListModel.h"
#include "LibraryButtonStyle.h"
#include "LibraryPalette.h"
#include "ToneLabel.h"

#include <QAbstractEventDispatcher>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// isVisibleTo asks whether a label would show if the view did, so this also works on an inspector
// that was never shown. It collects fullText, as the text a label draws can hold extra break
// characters.
QStringList labelTexts(const QWidget &view)
{
    QStringList texts;
    for (const ToneLabel *label : view.findChildren<ToneLabel *>())
        if (label->isVisibleTo(&view))
            texts << label->fullText();
    return texts;
}

// Puts one known item beside three plain texts. Its creation time has to list it first, since
// typingWritesOncePerChange reads it as items().first().
struct InspectorFixture {
    StoreFixture f;
    Item item;

    explicit InspectorFixture(ItemKind kind = ItemKind::text)
    {
        f.insertTexts(3);
        item = fixtureItem(kind, QStringLiteral("Plan"), 2'000'000);
        // This insert goes straight to the database, so the store does not list the item until the
        // reload that follows.
        f.db->insert(item);
        f.reload();
    }
};

} // namespace

class InspectorTests : public QObject {
    Q_OBJECT

private slots:
    // Must run before any library is made: the folder is resolved on first use and then kept for
    // the whole process.
    void initTestCase() { useTemporaryHome(); }

    void details_data()
    {
        QTest::addColumn<Item>("item");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("labels");

        // The fixture gives every image a size of 640 by 480, which is where the Dimensions row
        // comes from.
        Item snip = fixtureItem(ItemKind::image, QStringLiteral("s"), 1);
        snip.method = CaptureMethod::snip;
        QTest::newRow("snip") << snip << QStringLiteral("Snip")
                              << QStringList{"Kind", "Captured", "Method", "Dimensions", "ID"};
        Item text = fixtureItem(ItemKind::text, QStringLiteral("t"), 1);
        QTest::newRow("text without source") << text << QStringLiteral("Text")
                                             << QStringList{"Kind", "Captured", "Method", "ID"};
        // An empty name that was set still gets its Source row, while the text above, whose source
        // was never set, gets none.
        Item link = fixtureItem(ItemKind::link, QStringLiteral("l"), 1);
        link.sourceApp = QString();
        QTest::newRow("link with an empty source name")
            << link << QStringLiteral("Link") << QStringList{"Kind", "Captured", "Method", "Source", "ID"};
    }

    void details()
    {
        QFETCH(Item, item);
        QFETCH(QString, header);
        QFETCH(QStringList, labels);
        QCOMPARE(InspectorView::headerText(item), header);
        QStringList names;
        for (const auto &row : InspectorView::details(item))
            names << row.first;
        QCOMPARE(names, labels);
        // These positions hold because the comparison above leaves the test on a mismatch: 0 is
        // Kind, 2 is Method and 3 is Dimensions.
        if (item.kind == ItemKind::image) {
            QCOMPARE(InspectorView::details(item).at(0).second, QStringLiteral("Image"));
            QCOMPARE(InspectorView::details(item).at(2).second, QStringLiteral("Region snip"));
            QCOMPARE(InspectorView::details(item).at(3).second, QStringLiteral("640 \u00D7 480"));
        }
    }

    void gifPlaysOnlyWithItsExactSuffix_data()
    {
        QTest::addColumn<QString>("assetName");
        QTest::addColumn<bool>("plays");
        QTest::newRow("gif") << QStringLiteral("kabcdefghj.gif") << true;
        QTest::newRow("capital GIF") << QStringLiteral("kabcdefghj.GIF") << false;
        QTest::newRow("png") << QStringLiteral("kabcdefghj.png") << false;
        // Ends in the right suffix and still must not play: a name that leads out of its folder is
        // refused first.
        QTest::newRow("not a plain name") << QStringLiteral("../x.gif") << false;
    }

    // No asset file is written here, so the expected answers depend on the name alone and not on
    // what is on disk.
    void gifPlaysOnlyWithItsExactSuffix()
    {
        QFETCH(QString, assetName);
        QFETCH(bool, plays);
        Item item = fixtureItem(ItemKind::image, QStringLiteral("i"), 1);
        item.assetName = assetName;
        QCOMPARE(InspectorView::playsAnimation(item), plays);
    }

    void typingWritesOncePerChange()
    {
        InspectorFixture x;
        // Attached after the fixture has loaded the library, so it counts only the changes made
        // from here on.
        QSignalSpy listings(x.f.store.get(), &LibraryStore::itemsChanged);
        InspectorView inspector(*x.f.store, x.item, {}, {});
        inspector.resize(310, 800);
        inspector.show();
        QCoreApplication::processEvents();
        // Opening writes nothing.
        QCOMPARE(listings.size(), 0);
        QCOMPARE(x.f.db->item(x.item.id)->title, QStringLiteral("Plan"));

        inspector.titleField()->setFocus();
        inspector.titleField()->moveCursor(QTextCursor::End);
        // A key code without a modifier types a lowercase letter, so "Plan" becomes "Plans"; the
        // last argument is a delay in milliseconds.
        QTest::keyClick(inspector.titleField(), Qt::Key_S, {}, 1);
        QCOMPARE(listings.size(), 1);
        QCOMPARE(x.f.db->item(x.item.id)->title, QStringLiteral("Plans"));
        QCOMPARE(x.f.store->items().first().title, QStringLiteral("Plans"));

        // Return does not break a title; clearing it stores an empty one.
        QTest::keyClick(inspector.titleField(), Qt::Key_Return);
        // Still 1: Return changed nothing in the title, so nothing was written.
        QCOMPARE(listings.size(), 1);
        inspector.titleField()->selectAll();
        QTest::keyClick(inspector.titleField(), Qt::Key_Delete);
        QCOMPARE(x.f.db->item(x.item.id)->title, QString());

        QTest::keyClicks(inspector.noteEditor(), QStringLiteral("ab"));
        // One change per edit: the typed s is 1, clearing the title is 2, and the two letters of
        // the note are 3 and 4.
        QCOMPARE(listings.size(), 4);
        QCOMPARE(x.f.db->item(x.item.id)->note, QStringLiteral("ab"));
    }

    // A text document's plain text turns a no-break space into a space and a line separator into a
    // newline. Saving that form would alter characters the user never touched, so the view has to
    // read its editors in another way.
    void editsKeepTheCharactersAsTyped()
    {
        InspectorFixture x;
        Item item = x.item;
        // Only the view's copy has these texts. The row still says "Plan", so the comparison below
        // shows that the whole title was written, with its no-break space, and not just the typed
        // letter.
        item.title = QStringLiteral("10\u00A0km");
        item.note = QStringLiteral("a\u2028b\nc");
        InspectorView inspector(*x.f.store, item, {}, {});
        inspector.titleField()->moveCursor(QTextCursor::End);
        QTest::keyClick(inspector.titleField(), Qt::Key_S, {}, 1);
        QCOMPARE(x.f.db->item(x.item.id)->title, QStringLiteral("10\u00A0kms"));
        inspector.noteEditor()->moveCursor(QTextCursor::End);
        QTest::keyClick(inspector.noteEditor(), Qt::Key_D, {}, 1);
        QCOMPARE(x.f.db->item(x.item.id)->note, QStringLiteral("a\u2028b\ncd"));
    }

    void typingDuringASearchKeepsTheListing()
    {
        SettingsFixture s;
        InspectorFixture x;
        x.f.store->setSearchText(QStringLiteral("Plan"));
        // A search is listed on a reader thread and published later; without this wait its reset
        // could arrive during the typing and be counted below.
        QVERIFY(waitForListing(*x.f.store));
        x.f.store->setSelectedID(x.item.id);
        ItemGrid grid(*x.f.store, *s.settings, {}, {});
        QSignalSpy resets(&grid.model(), &QAbstractItemModel::modelReset);
        InspectorView inspector(*x.f.store, x.item, {}, {});
        inspector.titleField()->moveCursor(QTextCursor::End);
        // Each step from "Plan" to "Planning" still matches the search, so the item has no reason
        // to leave the listing.
        QTest::keyClicks(inspector.titleField(), QStringLiteral("ning"));
        QCOMPARE(x.f.db->item(x.item.id)->title, QStringLiteral("Planning"));
        // A reset makes attached views drop their selection and rebuild, so an edit has to reach
        // the grid as a change to its row.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(grid.model().item(grid.model().rowOf(x.item.id)).title, QStringLiteral("Planning"));

        // A title that no longer matches keeps the item selected.
        inspector.titleField()->selectAll();
        // The first letter replaces the selected title, so the item stops matching "Plan" at once
        // and stays that way for the rest of the word.
        QTest::keyClicks(inspector.titleField(), QStringLiteral("Zebra"));
        QCOMPARE(x.f.store->selectedID(), x.item.id);
        QCOMPARE(x.f.store->selectedItem()->title, QStringLiteral("Zebra"));
    }

    // setItem brings news about an item that is already open, such as finished text recognition.
    // It must refresh the labels without overwriting a title the user has changed in the meantime.
    void hostUpdatesKeepTheEdits()
    {
        InspectorFixture x(ItemKind::image);
        Item item = x.item;
        item.ocrDone = false;
        InspectorView inspector(*x.f.store, item, {}, {});
        QVERIFY(labelTexts(inspector).contains(QStringLiteral("Reading text\u2026")));
        // Setting the text from code changes the document as typing does, so the view takes this
        // as an edit by the user.
        inspector.titleField()->setPlainText(QStringLiteral("Edited"));

        item.ocrDone = true;
        // Plays a host whose copy was taken before the edit; the field must keep "Edited".
        item.title = QStringLiteral("Stale");
        item.favorite = true;
        inspector.setItem(item);
        QCOMPARE(inspector.titleField()->toPlainText(), QStringLiteral("Edited"));
        QVERIFY(labelTexts(inspector).contains(QStringLiteral("No text found.")));
        QVERIFY(!labelTexts(inspector).contains(QStringLiteral("Reading text\u2026")));

        // The third state of the section: recognition is done and found something, so the text
        // replaces "No text found."
        item.ocrText = QStringLiteral("Invoice 42");
        inspector.setItem(item);
        QVERIFY(labelTexts(inspector).contains(QStringLiteral("Invoice 42")));
    }

    // The "Reading text…" indicator ticks only while it is on screen: a hidden
    // inspector wakes nothing up.
    void readingIndicatorTicksOnlyWhenShown()
    {
        InspectorFixture x(ItemKind::image);
        Item item = x.item;
        item.ocrDone = false;
        InspectorView inspector(*x.f.store, item, {}, {});
        // Asks this thread's event dispatcher for the timers of every child object, so a running
        // indicator is found without knowing which widget owns it.
        const auto timers = [&] {
            qsizetype count = 0;
            for (QObject *object : inspector.findChildren<QObject *>())
                count += QAbstractEventDispatcher::instance()->registeredTimers(object).size();
            return count;
        };
        QCOMPARE(timers(), 0);
        inspector.resize(310, 900);
        inspector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inspector));
        QVERIFY(timers() > 0);
        inspector.hide();
        // Polled and not compared once, so the timer may also stop on a later pass of the event
        // loop.
        QTRY_COMPARE(timers(), 0);
    }

    void sectionsByKind()
    {
        InspectorFixture x(ItemKind::text);
        InspectorView text(*x.f.store, x.item, {}, {});
        text.resize(310, 900);
        text.show();
        QStringList texts = labelTexts(text);
        QVERIFY(!texts.contains(QStringLiteral("Text in Image")));
        QVERIFY(!texts.contains(QStringLiteral("Generated Description")));
        QStringList buttons;
        // Unlike the labels, the buttons are collected whether visible or not, so for a text
        // "Open" must not exist at all, not merely be hidden.
        for (const LibraryButton *button : text.findChildren<LibraryButton *>())
            buttons << button->text();
        QVERIFY(!buttons.contains(QStringLiteral("Open")));

        // Never inserted into the database: the sections are built from the item handed to the
        // view.
        Item described = fixtureItem(ItemKind::link, QStringLiteral("l"), 1);
        described.aiDescription = QStringLiteral("A page about colour.");
        InspectorView link(*x.f.store, described, {}, {});
        link.resize(310, 900);
        link.show();
        texts = labelTexts(link);
        QVERIFY(texts.contains(QStringLiteral("https://example.org/l")));
        QVERIFY(texts.contains(QStringLiteral("Generated Description")));
        buttons.clear();
        for (const LibraryButton *button : link.findChildren<LibraryButton *>())
            buttons << button->text();
        QVERIFY(buttons.contains(QStringLiteral("Open")));
    }

    void textPreviewFitsItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("capped");
        const QString paragraph = QStringLiteral("a long paragraph of plain words ").repeated(10);
        QTest::newRow("one line") << QStringLiteral("Short") << 310 << false;
        QTest::newRow("wrapped in a narrow column") << paragraph << 280 << false;
        QTest::newRow("wrapped in a wide column") << paragraph << 420 << false;
        QTest::newRow("lines and a wrap") << QStringLiteral("one\ntwo\nthree\n") + paragraph << 300 << false;
        // The phrase has 32 characters. Ten repeats, 320 characters, stay below the cap even at a
        // width of 280; these sixty, 1920 characters, go past it at 310.
        QTest::newRow("taller than the cap") << paragraph.repeated(6) << 310 << true;
    }

    void textPreviewFitsItsText()
    {
        // As tall as the text wrapped at the column's width, at most 220;
        // only a taller text scrolls. The column is resized after it shows.
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, capped);
        InspectorFixture x(ItemKind::text);
        Item item = x.item;
        item.text = text;
        InspectorView inspector(*x.f.store, item, {}, {});
        // Starts at a different width than the one tested, 280 for 420 and 420 for the others, so
        // the column both grows and shrinks. A height worked out once, at the first width, would
        // fail.
        inspector.resize(width == 420 ? 280 : 420, 900);
        inspector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inspector));
        inspector.resize(width, 900);
        QCoreApplication::processEvents();

        QPlainTextEdit *preview = nullptr;
        // The title and note can be typed in, so being read-only is what tells the preview apart.
        for (QPlainTextEdit *editor : inspector.findChildren<QPlainTextEdit *>())
            if (editor->isReadOnly())
                preview = editor;
        QVERIFY(preview);
        const int height = preview->parentWidget()->height();
        QVERIFY2(height >= 44 && height <= 220, qPrintable(QString::number(height)));
        // Works both ways: a capped text is exactly 220 tall, and any other must stay below that,
        // not just reach it.
        QCOMPARE(height == 220, capped);
        // A scroll bar maximum of 0 means that nothing is out of view.
        QCOMPARE(preview->verticalScrollBar()->maximum() > 0, capped);
    }

    // A text of megabytes is laid out on a worker: the editor starts empty
    // and gets the whole text; an inspector closed before then drops it.
    void largeTextArrivesLater()
    {
        InspectorFixture x(ItemKind::text);
        Item item = x.item;
        // 100000 lines of 20 characters, line break included, make two million characters.
        item.text = QStringLiteral("line of a long text\n").repeated(100000);
        {
            // Destroyed straight away, while its text may still be in work; a result that arrives
            // later must not touch the dead view.
            InspectorView gone(*x.f.store, item, {}, {});
        }
        InspectorView inspector(*x.f.store, item, {}, {});
        QPlainTextEdit *preview = nullptr;
        for (QPlainTextEdit *editor : inspector.findChildren<QPlainTextEdit *>())
            if (editor->isReadOnly())
                preview = editor;
        QVERIFY(preview);
        // Holds because no events have run since the view was made, so a finished layout could not
        // have been delivered yet.
        QVERIFY(preview->document()->isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!preview->document()->isEmpty(), 20000);
        // One more than the lines written: the last line break opens a final empty block.
        QCOMPARE(preview->document()->blockCount(), 100001);
        QCOMPARE(preview->document()->firstBlock().text(), QStringLiteral("line of a long text"));
    }

    void actionsStackWhenNarrow()
    {
        InspectorFixture x(ItemKind::link);
        InspectorView inspector(*x.f.store, x.item, {}, {});
        // Matches the accessible name as well as the text, so a button without a caption is found
        // too. The cast gives both returns one type, which the lambda needs to deduce its result;
        // a missing button yields null.
        const auto find = [&](const QString &name) {
            for (LibraryButton *button : inspector.findChildren<LibraryButton *>())
                if (button->accessibleName() == name || button->text() == name)
                    return button;
            return static_cast<LibraryButton *>(nullptr);
        };
        inspector.resize(420, 900);
        inspector.show();
        QCoreApplication::processEvents();
        // Measured in the window, since the two buttons have different parents and their own y
        // values cannot be compared.
        const auto top = [](QWidget *w) { return w->mapTo(w->window(), QPoint(0, 0)).y(); };
        QCOMPARE(top(find(QStringLiteral("Copy"))), top(find(QStringLiteral("Delete item"))));
        inspector.resize(230, 900);
        QCoreApplication::processEvents();
        QVERIFY(top(find(QStringLiteral("Delete item"))) > top(find(QStringLiteral("Copy"))));

        // Groups that would touch on one line stack; with the gaps around the spacer they share it.
        QWidget *primary = find(QStringLiteral("Copy"))->parentWidget();
        QWidget *items = find(QStringLiteral("Delete item"))->parentWidget();
        QWidget *bar = primary->parentWidget();
        const int touching = primary->width() + items->width();
        // The groups need a gap of 12 between them. With 11 spare pixels they stack, with 12 they
        // fit on one line. The visible bar gets its resize event inside this call, so the checks
        // follow directly, before the event loop can let an outer layout set the width again.
        bar->resize(touching + 11, bar->height());
        QVERIFY(items->y() > primary->y());
        bar->resize(touching + 12, bar->height());
        QCOMPARE(items->y(), primary->y());
        QCOMPARE(items->x(), primary->width() + 12);
    }

    // A text without break opportunities wraps inside the column: the
    // header's close button and the actions stay on screen.
    void longLinkStaysInItsColumn_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrowest column") << 260;
        QTest::newRow("usual column") << 310;
    }
    void longLinkStaysInItsColumn()
    {
        QFETCH(int, width);
        InspectorFixture x(ItemKind::link);
        Item item = x.item;
        item.text = QStringLiteral("https://www.example.org/a/very/long/path/that/keeps/going/and/going/index.html"
                                   "?query=some+search+terms&utm_source=newsletter&utm_medium=email#section-42");
        // One long word in the details and a long link inside the description, so the header's
        // link is not the only text that could push the column wider.
        item.sourceApp = QStringLiteral("AnApplicationWhoseNameIsOneVeryLongWordWithoutAnyBreaks");
        item.aiDescription = QStringLiteral("See ") + item.text;
        InspectorView inspector(*x.f.store, item, {}, {});
        inspector.resize(width, 900);
        inspector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inspector));
        QCoreApplication::processEvents();
        const int inside = inspector.viewport()->width();
        // A content widget wider than the viewport would put its right edge out of sight, even if
        // each child fitted inside it.
        QVERIFY2(inspector.widget()->width() <= inside, qPrintable(QString::number(inspector.widget()->width())));
        for (QWidget *w : inspector.widget()->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(&inspector))
                continue;
            // This point lies just past the widget's last pixel, so a right edge equal to the
            // viewport's width still fits.
            const int right = w->mapTo(inspector.viewport(), QPoint(w->width(), 0)).x();
            QVERIFY2(right <= inside, qPrintable(w->metaObject()->className() + QStringLiteral(" ends at ")
                                                 + QString::number(right)));
        }
        // The link reads whole, only broken into lines.
        QStringList texts = labelTexts(inspector);
        QVERIFY(texts.contains(item.text));
        for (const ToneLabel *label : inspector.findChildren<ToneLabel *>())
            if (label->fullText() == item.text) {
                // Taller than two lines of its font, so the link really was wrapped and not cut to
                // a single line.
                QVERIFY(label->height() > 2 * label->fontMetrics().height());
                // The drawn text has zero-width spaces in it as places to break; without them it
                // must equal the link, character for character.
                QCOMPARE(QString(label->text()).remove(QChar(0x200B)), item.text);
            }
    }

    // Every value of the details grid shows whole: a wrapped value gets the
    // height of all its lines, none is cut after its first.
    void detailsShowWhole()
    {
        InspectorFixture x(ItemKind::image);
        Item item = x.item;
        item.sourceApp = QStringLiteral("An application with a rather long name");
        InspectorView inspector(*x.f.store, item, {}, {});
        inspector.resize(310, 900);
        inspector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inspector));
        QCoreApplication::processEvents();
        int checked = 0;
        // Finds each value's label by its full text and word wrap, so the test does not depend on
        // how the grid is built.
        for (const auto &[name, value] : InspectorView::details(item))
            for (const ToneLabel *label : inspector.findChildren<ToneLabel *>())
                if (label->fullText() == value && label->wordWrap()) {
                    ++checked;
                    // Measures the drawn text wrapped at the label's present width. The result may
                    // be taller than the rectangle passed in, and that is how a cut value shows
                    // up.
                    const QRect needed = label->fontMetrics().boundingRect(
                        label->contentsRect(), Qt::TextWordWrap | Qt::TextWrapAnywhere, label->text());
                    QVERIFY2(needed.height() <= label->contentsRect().height(),
                             qPrintable(name + QStringLiteral(": ") + value + QStringLiteral(" in ")
                                        + QString::number(label->width()) + QStringLiteral(" x ")
                                        + QString::number(label->height())));
                }
        // Keeps the loop from passing on nothing: a value without a matching label, or shown by
        // two of them, changes the count.
        QCOMPARE(checked, InspectorView::details(item).size());
    }

    // Open while the appearance turns dark: the note field follows at once.
    void noteFieldFollowsTheAppearance()
    {
        InspectorFixture x(ItemKind::text);
        // The appearance is shared by the whole process, so the scheme is forced before the view
        // is made, to give it a known start.
        Appearance::shared().setForcedScheme(ColorScheme::light);
        InspectorView inspector(*x.f.store, x.item, {}, {});
        inspector.show();
        QPlainTextEdit *note = inspector.noteEditor();
        QCOMPARE(note->palette().color(QPalette::Base), LibraryPalette::surface.resolve(ColorScheme::light));
        Appearance::shared().setForcedScheme(ColorScheme::dark);
        QCoreApplication::processEvents();
        QCOMPARE(note->palette().color(QPalette::Base), LibraryPalette::surface.resolve(ColorScheme::dark));
        QCOMPARE(note->palette().color(QPalette::PlaceholderText), LibraryPalette::muted.resolve(ColorScheme::dark));
        QCOMPARE(note->palette().color(QPalette::Text), Appearance::primary(ColorScheme::dark));
        // Takes the forced scheme away again, for the tests that follow and to check that the open
        // note field returns to the current scheme too.
        Appearance::shared().setForcedScheme(std::nullopt);
        QCoreApplication::processEvents();
        QCOMPARE(note->palette().color(QPalette::Base), LibraryPalette::surface.resolve(Appearance::shared().scheme()));
    }

    void copyDoesNotMoveOpen()
    {
        InspectorFixture x(ItemKind::link);
        InspectorView inspector(*x.f.store, x.item, {}, {});
        inspector.resize(310, 800);
        inspector.show();
        QCoreApplication::processEvents();
        LibraryButton *open = nullptr;
        for (LibraryButton *button : inspector.findChildren<LibraryButton *>())
            if (button->text() == u"Open")
                open = button;
        QVERIFY(open);
        const QPoint before = open->mapTo(&inspector, QPoint(0, 0));
        inspector.copyButton()->click();
        // Makes sure the button is showing its confirmation; otherwise an unmoved "Open" would
        // prove nothing.
        QVERIFY(inspector.copied());
        QCoreApplication::processEvents();
        QCOMPARE(open->mapTo(&inspector, QPoint(0, 0)), before);
    }

    void copyConfirmationEndsByItself()
    {
        InspectorFixture x(ItemKind::text);
        InspectorView inspector(*x.f.store, x.item, {}, {});
        // click() works on a widget that was never shown, so the copy is tested before any layout
        // takes place.
        inspector.copyButton()->click();
        QVERIFY(inspector.copied());
        QCOMPARE(inspector.copyButton()->text(), QStringLiteral("Copied"));
        QCOMPARE(x.f.pasteboard.text(), x.item.text);
        // The longer label gets the room it needs.
        inspector.resize(310, 800);
        inspector.show();
        QCoreApplication::processEvents();
        QCOMPARE(inspector.copyButton()->width(), inspector.copyButton()->sizeHint().width());
        const int copiedWidth = inspector.copyButton()->width();
        // The 5000 is the longest wait allowed, not the length of the confirmation; the loop also
        // runs the timer that ends it.
        QTRY_VERIFY_WITH_TIMEOUT(!inspector.copied(), 5000);
        QCOMPARE(inspector.copyButton()->text(), QStringLiteral("Copy"));
        QCoreApplication::processEvents();
        // "Copy" keeps the room of "Copied", so nothing beside it moves.
        QCOMPARE(inspector.copyButton()->width(), copiedWidth);

        // An image whose file is gone cannot be copied: no confirmation.
        Item missing = fixtureItem(ItemKind::image, QStringLiteral("gone"), 1);
        // Names a file that is never written, so the copy finds no image to read.
        missing.assetName = missing.id + QStringLiteral(".png");
        InspectorView image(*x.f.store, missing, {}, {});
        image.copyButton()->click();
        QVERIFY(!image.copied());
        // Exactly one beep: the failed copy made it, and the successful one before it was silent.
        QCOMPARE(x.f.workspace.beeps, 1);
    }

    void closeAndDeleteGoToTheHost()
    {
        InspectorFixture x;
        int closes = 0, deletes = 0;
        InspectorView inspector(*x.f.store, x.item, [&] { ++closes; }, [&] { ++deletes; });
        // Goes through every button by accessible name, so the counts below also show that exactly
        // one button carries each name.
        for (QAbstractButton *button : inspector.findChildren<QAbstractButton *>()) {
            if (button->accessibleName() == QStringLiteral("Close inspector"))
                button->click();
            if (button->accessibleName() == QStringLiteral("Delete item"))
                button->click();
        }
        QCOMPARE(closes, 1);
        QCOMPARE(deletes, 1);
        // The view only passes the request on; the row stays until the host decides to remove it.
        QVERIFY(x.f.db->item(x.item.id).has_value());
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated code has to be included
// after it or the test does not link.
QTEST_MAIN(InspectorTests)
#include "tst_inspector.moc"
