/*
 * Drives the welcome sheet through its own buttons, real key presses and close events, then checks
 * what the user sees and what reaches the store and settings. The earlier tests build a
 * WelcomeView directly on fresh fixtures at a chosen step. The last three use SheetHost, where a
 * LibraryView creates the sheet as the store's showWelcome turns on. Finishing has three effects
 * the tests look for together: didOnboard is set, showWelcome goes off and the sheet is hidden.
 * Clicks and setting changes are mostly checked at once, while snips, window placement and
 * deletion need the event loop to run first.
 */
#include "../ViewTests/ViewFixture.h"

#include "AppCommands.h"
#include "Disclosure.h"
#include "LibraryButtonStyle.h"
#include "LibraryView.h"
#include "SnipDemo.h"
#include "StepDots.h"
#include "ThumbnailView.h"
#include "ToneLabel.h"
#include "TrovellaDefaults.h"
#include "WelcomeView.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

namespace {

// Geometry as text for failure messages: a rectangle at 20,25 of 740 by 565 gives "20,25 740x565".
QString toString(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Whether some label under `widget` shows exactly `text`.
bool shows(const QWidget *widget, const QString &text)
{
    for (const QLabel *label : widget->findChildren<QLabel *>()) {
        // isVisibleTo ignores whether the window itself is on screen but rejects a label hidden by
        // itself or by a parent below the window, so leftovers of a hidden page do not count.
        if (label->isVisibleTo(widget->window()) && label->text() == text)
            return true;
    }
    return false;
}

// A window with a library view that presents the welcome sheet when asked.
struct SheetHost {
    // Declared before the window, so the settings and store are destroyed after it and after the
    // LibraryView it owns, which works on both.
    SettingsFixture settings;
    StoreFixture f;
    QWidget window;
    SheetHost()
    {
        LibraryView::welcomeSheet = &WelcomeView::present;
        // The window is the parent and deletes the view; nothing else holds it.
        new LibraryView(*f.store, *settings.settings, &window);
    }
    // The hook is static and outlives this host, so it is cleared to keep later library views from
    // presenting a sheet.
    ~SheetHost() { LibraryView::welcomeSheet = nullptr; }
};

} // namespace

// Qt Test runs the private slots in order and feeds each one the rows of the slot with the same
// name plus "_data". Helpers such as snip stay outside the slots so that they are not run as
// tests.
class WelcomeViewTests : public QObject {
    Q_OBJECT

    void snip(StoreFixture &f, const QColor &color)
    {
        f.ingest(ClipContent::image(encodedImage(color, "PNG", {120, 80})), CaptureMethod::snip);
        // Its recognised text arrives as a change of the last snip too: let it land now.
        QTRY_VERIFY(f.db->pendingOCR().isEmpty());
        // An empty queue does not mean the sheet has heard of the change; this runs the event loop
        // a little longer. If the wait above times out, it returns from this helper and not from
        // the calling test.
        QTest::qWait(20);
    }

private slots:
    void initTestCase() { useTemporaryHome(); }

    void footer_data()
    {
        // Column types must match the QFETCH types exactly, which is why the rows wrap their step
        // numbers in qint64.
        QTest::addColumn<qint64>("start");
        QTest::addColumn<bool>("back");
        QTest::addColumn<int>("wideDot");
        QTest::addColumn<QString>("trailing");
        QTest::addColumn<qint64>("afterTrailing");
        QTest::newRow("introduction") << qint64(0) << false << 0 << "Continue" << qint64(1);
        QTest::newRow("shortcuts") << qint64(2) << true << 2 << "Continue" << qint64(3);
        QTest::newRow("practice") << qint64(3) << true << 3 << "Skip for Now" << qint64(-100);
        // A start beyond the steps behaves like the last step, yet no dot is wide: -1 matches no
        // dot index, so all four must measure 6.
        QTest::newRow("past the last step") << qint64(5) << true << -1 << "Skip for Now" << qint64(-100);
        // Below zero there is nothing to go back to, and Continue adds one as usual: -1 becomes 0.
        QTest::newRow("negative") << qint64(-1) << false << -1 << "Continue" << qint64(0);
    }

    // -100 after the trailing button: the sheet was finished.
    void footer()
    {
        QFETCH(qint64, start);
        QFETCH(bool, back);
        QFETCH(int, wideDot);
        QFETCH(QString, trailing);
        QFETCH(qint64, afterTrailing);
        SettingsFixture settings;
        StoreFixture f;
        // Turned on first, so that finishing has something to turn off.
        f.store->setShowWelcome(true);
        WelcomeView sheet(*f.store, *settings.settings, start);
        sheet.show();
        QCOMPARE(sheet.size(), QSize(600, 560));
        QCOMPARE(sheet.backButton()->isVisible(), back);
        QCOMPARE(sheet.trailingButton()->text(), trailing);
        QVERIFY(sheet.trailingButton()->isDefault());
        // Four dots are expected whatever the step. Starting at 2, their widths are 6, 6, 18, 6.
        const QList<QRectF> dots = sheet.dots()->dots();
        QCOMPARE(dots.size(), 4);
        for (int i = 0; i < dots.size(); ++i)
            QCOMPARE(dots[i].width(), i == wideDot ? 18.0 : 6.0);

        sheet.trailingButton()->click();
        if (afterTrailing == -100) {
            QVERIFY(settings.settings->didOnboard());
            QVERIFY(!f.store->showWelcome());
            QVERIFY(!sheet.isVisible());
        } else {
            QCOMPARE(sheet.step(), afterTrailing);
            QVERIFY(!settings.settings->didOnboard());
            QVERIFY(sheet.isVisible());
        }
    }

    void movingKeepsTheLocalState()
    {
        SettingsFixture settings;
        StoreFixture f;
        // With no clipboard source on, the exclusions are disabled and the click below would do
        // nothing.
        settings.settings->setCaptureLinks(true);
        WelcomeView sheet(*f.store, *settings.settings, 1);
        sheet.show();
        auto *exclusions = sheet.stepContent()->findChild<Disclosure *>();
        QVERIFY(exclusions);
        exclusions->header()->click();
        // The open state is kept by the sheet, which is what lets it survive a change of step.
        QVERIFY(sheet.showExclusions());
        sheet.trailingButton()->click();
        sheet.backButton()->click();
        QCoreApplication::processEvents();
        // Looked up again, since the earlier pointer need not be valid once the step has been
        // left.
        exclusions = sheet.stepContent()->findChild<Disclosure *>();
        QVERIFY(exclusions->expanded());
        QVERIFY(exclusions->content()->isVisible());
    }

    void practiceSnipPickUp_data()
    {
        QTest::addColumn<qint64>("start");
        // Per entry: 0 a snip, 1 Continue, -1 Back, 2 the last snip's note changes.
        QTest::addColumn<QList<int>>("moves");
        // A snip counts as practice if it arrives while the sheet is on step 3. Starting at 1, the
        // moves 0, 1, 1 snip first and reach step 3 afterwards, so nothing is picked up.
        QTest::addColumn<bool>("picked");
        QTest::newRow("snip on step 1, then to the practice step") << qint64(1) << QList<int>{0, 1, 1} << false;
        QTest::newRow("snip on the practice step") << qint64(3) << QList<int>{0} << true;
        QTest::newRow("back and forth keeps it") << qint64(3) << QList<int>{0, -1, 1} << true;
        QTest::newRow("back, snip on step 2, forth") << qint64(3) << QList<int>{-1, 0, 1} << false;
        QTest::newRow("a second snip replaces the first") << qint64(3) << QList<int>{0, 0} << true;
        QTest::newRow("the practice snip's note changes") << qint64(3) << QList<int>{0, 2} << true;
        // A changed note is also reported for the last snip, but it must not pass for a new one:
        // this snip was made on step 2.
        QTest::newRow("a snip of step 2 changes on the practice step") << qint64(2) << QList<int>{0, 1, 2} << false;
        QTest::newRow("past the last step never picks up") << qint64(5) << QList<int>{0} << false;
    }

    void practiceSnipPickUp()
    {
        QFETCH(qint64, start);
        QFETCH(QList<int>, moves);
        QFETCH(bool, picked);
        SettingsFixture settings;
        StoreFixture f;
        WelcomeView sheet(*f.store, *settings.settings, start);
        sheet.show();
        // Gives each snip its own hue, 0 then 60, so that a second one is a different image and is
        // stored as a new item. Hues end at 359, which leaves room for six snips in a row.
        int colour = 0;
        for (int move : moves) {
            // The test for 2 has to come before the one for positive moves, which would take it as
            // Continue. A 2 also needs an earlier 0 in the row, because lastSnip is dereferenced.
            if (move == 0)
                snip(f, QColor::fromHsv(60 * colour++, 200, 200));
            else if (move == 2)
                f.store->setNote(f.store->lastSnip()->id, QStringLiteral("changed"));
            else if (move > 0)
                sheet.trailingButton()->click();
            else
                sheet.backButton()->click();
        }
        QCoreApplication::processEvents();
        QCOMPARE(sheet.practiceSnip().has_value(), picked);
        // Compares whole items, so the sheet must hold the second of two snips, and the changed
        // note rather than the copy first picked up.
        if (picked)
            QCOMPARE(*sheet.practiceSnip(), *f.store->lastSnip());
        // The row that starts at 5 stays there and skips these checks. On step 3 the thumbnail and
        // the demo exclude each other.
        if (sheet.step() == 3) {
            QCOMPARE(sheet.trailingButton()->text(), picked ? QStringLiteral("Open Library")
                                                            : QStringLiteral("Skip for Now"));
            QCOMPARE(sheet.stepContent()->findChild<ThumbnailView *>() != nullptr, picked);
            QCOMPARE(sheet.stepContent()->findChild<SnipDemo *>() != nullptr, !picked);
        }
    }

    void summarySentence_data()
    {
        QTest::addColumn<bool>("images");
        QTest::addColumn<bool>("links");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("no sources") << false << false << false << false << "Snips only.";
        QTest::newRow("text") << false << false << true << false << "Snips and copied text.";
        QTest::newRow("images and links") << true << true << false << false << "Snips and copied images and links.";
        QTest::newRow("all three") << true << true << true << false << "Snips and copied images, links, and text.";
        // Paused wins over the sources: images are on here, yet the sentence does not name them.
        QTest::newRow("paused") << true << false << false << true << "Clipboard capture paused. Snips still save.";
    }

    void summarySentence()
    {
        QFETCH(bool, images);
        QFETCH(bool, links);
        QFETCH(bool, text);
        QFETCH(bool, paused);
        QFETCH(QString, sentence);
        // The joining of the list depends on the locale; US English puts the comma before "and" in
        // "images, links, and text". The default holds for the whole process and is not restored.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SettingsFixture settings;
        StoreFixture f;
        WelcomeView sheet(*f.store, *settings.settings, 3);
        sheet.show();
        // Switched after the sheet is shown, so the label found below must have been updated in
        // place.
        settings.settings->setCaptureImages(images);
        settings.settings->setCaptureLinks(links);
        settings.settings->setCaptureText(text);
        settings.settings->setPaused(paused);
        QCOMPARE(WelcomeView::summarySentence(settings.settings->statusLine()), sentence);
        // The practice step follows the switches as they change.
        QVERIFY2(shows(sheet.stepContent(), sentence), qPrintable(sentence));
    }

    void exclusions()
    {
        QCOMPARE(WelcomeView::exclusionSummary(0), QStringLiteral("Excluded apps: password managers"));
        QCOMPARE(WelcomeView::exclusionSummary(2), QStringLiteral("Excluded apps: password managers and 2 more"));

        SettingsFixture settings;
        StoreFixture f;
        WelcomeView sheet(*f.store, *settings.settings, 1);
        sheet.show();
        auto *disclosure = sheet.stepContent()->findChild<Disclosure *>();
        QVERIFY(disclosure);
        // No clipboard source on: half transparent and closed to clicks.
        QVERIFY(!disclosure->isEnabled());
        // A disabled parent disables its children, so this click has no effect.
        disclosure->header()->click();
        QVERIFY(!disclosure->expanded());
        // A source switched on opens it without leaving the step.
        settings.settings->setCaptureImages(true);
        // The same pointer is used on purpose: the step's content must not be rebuilt when a
        // setting changes.
        QVERIFY(disclosure->isEnabled());
        disclosure->header()->click();
        QVERIFY(disclosure->expanded());
        settings.settings->setExcludedApps({{QStringLiteral("a.desktop"), QStringLiteral("A")},
                                            {QStringLiteral("b.desktop"), QStringLiteral("B")}});
        QCOMPARE(disclosure->label(), QStringLiteral("Excluded apps: password managers and 2 more"));
    }

    // Only the final button closes the sheet.
    void noOtherWayOut()
    {
        SettingsFixture settings;
        StoreFixture f;
        f.store->setShowWelcome(true);
        WelcomeView sheet(*f.store, *settings.settings, 0);
        sheet.show();
        // Keys are sent once the window is really up.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(sheet.isVisible());
        // The window manager's close (its × or Alt+F4).
        QCloseEvent close;
        // Marks the close as coming from the window system, which is how the sheet can tell it
        // from a close by the program.
        QSpontaneKeyEvent::setSpontaneous(&close);
        // notify, not sendEvent, which would mark the event as the app's own.
        qApp->notify(&sheet, &close);
        QVERIFY(!close.isAccepted());
        QVERIFY(sheet.isVisible());
        QVERIFY(f.store->showWelcome());
        QVERIFY(!settings.settings->didOnboard());

        // Return presses the trailing button, also while another button has focus.
        QTest::keyClick(&sheet, Qt::Key_Return);
        QCOMPARE(sheet.step(), 1);
        // Return on the focused Back button must still go forward, from 1 to 2 and not to 0.
        sheet.backButton()->setFocus();
        QTest::keyClick(sheet.backButton(), Qt::Key_Return);
        QCOMPARE(sheet.step(), 2);
        // From 2 to 3, then the last step's button finishes.
        QTest::keyClick(&sheet, Qt::Key_Return);
        QTest::keyClick(&sheet, Qt::Key_Return);
        QVERIFY(!sheet.isVisible());
        QVERIFY(settings.settings->didOnboard());
        // Reads the stored value too, so the flag is known to be written and not just held in
        // memory.
        QCOMPARE(TrovellaDefaults::boolean(*settings.store, QStringLiteral("didOnboard")), true);
    }

    // Quitting quits with the sheet up, and leaves onboarding to do.
    void quitsWithTheSheetUp_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Quit Trovella") << "quit";
        QTest::newRow("Ctrl+Q on the sheet") << "ctrl+q";
        QTest::newRow("the session ends") << "session";
    }
    void quitsWithTheSheetUp()
    {
        QFETCH(QString, how);
        SheetHost h;
        h.window.show();
        h.f.store->setShowWelcome(true);
        // A QPointer, as quitting may delete the sheet before the checks after the event loop.
        QPointer<WelcomeView> sheet = h.window.findChild<WelcomeView *>();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));

        // Queued now and run once exec has started, since a quit before that would have no loop to
        // end.
        QTimer::singleShot(0, sheet, [how, sheet] {
            if (how == QLatin1String("quit"))
                AppCommands::quit();
            else if (how == QLatin1String("ctrl+q"))
                QTest::keyClick(sheet.data(), Qt::Key_Q, Qt::ControlModifier);
            else // what the session manager's end does
                QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
        });
        bool stuck = false;
        // Ends a refused quit after five seconds with exit code 1, so the test fails instead of
        // hanging. Tied to the window, the timer dies with it and cannot touch `stuck` after the
        // test.
        QTimer::singleShot(5000, &h.window, [&stuck] {
            stuck = true;
            QCoreApplication::exit(1);
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!stuck);
        QVERIFY(!sheet || !sheet->isVisible());
        QVERIFY(!h.window.isVisible());
        QVERIFY(!h.settings.settings->didOnboard());
        QCOMPARE(TrovellaDefaults::boolean(*h.settings.store, QStringLiteral("didOnboard")), false);
    }

    // No close button is asked for, and the sheet sits centred on its window.
    void sheetFrame()
    {
        SheetHost h;
        // Inside the offscreen screen's 800 × 600.
        h.window.setGeometry(20, 25, 740, 565);
        h.window.show();
        h.f.store->setShowWelcome(true);
        auto *sheet = h.window.findChild<WelcomeView *>();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(!(sheet->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(sheet->windowFlags() & Qt::WindowTitleHint);
        // Allows one pixel in total for rounding in QRect::center. Without window frames, the
        // window's centre is 389,307, and a 600 by 560 sheet at 90,28 has the same centre.
        const auto centred = [&] {
            return (sheet->frameGeometry().center() - h.window.frameGeometry().center()).manhattanLength() <= 1;
        };
        // A lambda, so the message tells the geometry at the time of the check rather than at the
        // start.
        const auto placement = [&] {
            return QStringLiteral("sheet %1, window %2").arg(toString(sheet->frameGeometry()), toString(h.window.frameGeometry()));
        };
        QTRY_VERIFY2(centred(), qPrintable(placement()));
        // Placed (or moved) later, the window takes the sheet with it.
        h.window.move(40, 22);
        QTRY_VERIFY2(centred(), qPrintable(placement()));
    }

    // The library window presents the sheet while the store asks for it,
    // window-modal, starting afresh each time.
    void presentedByTheLibraryWindow()
    {
        SheetHost h;
        h.window.show();
        h.f.store->setShowWelcome(true);
        auto *sheet = h.window.findChild<WelcomeView *>();
        QVERIFY(sheet);
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->step(), 0);
        // Leaves step 0, so that the second sheet starting at 0 shows nothing was carried over.
        sheet->trailingButton()->click();
        QPointer<WelcomeView> first = sheet;
        sheet->finish();
        // Deletion comes through the event loop, so the pointer is polled until it clears.
        QTRY_VERIFY(!first);
        QVERIFY(!h.f.store->showWelcome());

        h.f.store->setShowWelcome(true);
        sheet = h.window.findChild<WelcomeView *>();
        QVERIFY(sheet && sheet != first);
        QCOMPARE(sheet->step(), 0);
    }
};

// Supplies main with an application object. The moc include below is needed because the Q_OBJECT
// class is defined in a source file.
QTEST_MAIN(WelcomeViewTests)
#include "tst_welcomeview.moc"
