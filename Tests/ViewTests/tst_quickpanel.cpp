/*
 * Tests the quick search panel from showing it to acting on a result. Keys sent to the panel's
 * window or straight to routeKey act on the search model's current result, and the outcome is read
 * from the pasteboard, the store's selection, the panel's visibility and the calls recorded by a
 * fake focus handoff. A second fake switches the compositor on and off, which decides between a
 * window cut by a mask and a translucent one. Results arrive asynchronously, so tests wait for
 * them unless a key is meant to come first.
 */
#include "ViewFixture.h"

#include "FakeCompositorWatch.h"
#include "FakeFocusHandoff.h"
#include "Appearance.h"
#include "LibraryPalette.h"
#include "QuickPanel.h"
#include "QuickPanelController.h"
#include "QuickSearchModel.h"
#include "QuickSearchView.h"

#include <QLineEdit>

namespace {

// The controller owns the two fakes; the plain pointers are kept to read and steer them. Members
// are initialised in the order declared, so the store, the model and the fakes must stay above the
// controller, which is also destroyed before them.
struct PanelFixture {
    StoreFixture store;
    QList<Item> items;
    QuickSearchModel model{*store.db};
    FakeFocusHandoff *focus = new FakeFocusHandoff;
    FakeCompositorWatch *compositor = new FakeCompositorWatch;
    QuickPanelController controller{*store.store, model, std::unique_ptr<FocusHandoff>(focus),
                                    std::unique_ptr<CompositorWatch>(compositor)};

    explicit PanelFixture(int count = 3) { items = store.insertTexts(count); }

    // Shows the panel unpinned, then waits for its window and the first results. Returns null if
    // either wait times out.
    QuickPanel *open()
    {
        controller.show(false);
        QuickPanel *panel = controller.panel();
        if (!QTest::qWaitForWindowExposed(panel) || !waitForResults(model))
            return nullptr;
        QCoreApplication::processEvents();
        return panel;
    }
    QLineEdit *field() const
    {
        // The cast is unchecked and relies on the panel's content being a QuickSearchView. The
        // field is looked up on each call, since another show can bring new content.
        return static_cast<QuickSearchView *>(controller.panel()->content())->searchField();
    }
};

} // namespace

class QuickPanelTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useTemporaryHome(); }

    void placement_data()
    {
        // The panel's centre lies 38 percent down the area: 0.38 × 875 = 332.5, less half the
        // height of 450 gives 107.5. Across it is centred: (1440 - 730) / 2 = 355.
        QTest::addColumn<QRectF>("available");
        QTest::addColumn<QRectF>("frame");
        // A 1440 x 875 area puts the panel's bottom edge at 317.5 from the
        // bottom, so its top at 107.5 from the top.
        QTest::newRow("one screen") << QRectF(0, 0, 1440, 875) << QRectF(355, 107.5, 730, 450);
        // The area's own origin is added: x is 1440 + 960 - 365 = 2035 and y is 32 + 398.24 - 225
        // = 205.24.
        QTest::newRow("second screen below a panel bar")
            << QRectF(1440, 32, 1920, 1048) << QRectF(1440 + 960 - 365, 32 + 0.38 * 1048 - 225, 730, 450);
    }

    void placement()
    {
        QFETCH(QRectF, available);
        QFETCH(QRectF, frame);
        QCOMPARE(QuickPanelController::frameFor(available), frame);
    }

    void keyTable_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<bool>("revealed");
        QTest::addColumn<bool>("visible");
        QTest::newRow("Return copies and closes") << int(Qt::Key_Return) << 0 << true << false << false;
        // The keypad's Enter has a key code of its own and arrives with KeypadModifier set, so a
        // check for no modifiers at all would miss it.
        QTest::newRow("keypad Enter copies and closes")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << false << false;
        QTest::newRow("Shift-Return copies") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true << false << false;
        QTest::newRow("Ctrl-Return shows in the library")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << true << false;
        // Ctrl decides even when Shift is held with it.
        QTest::newRow("Ctrl-Shift-Return shows in the library")
            << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::ShiftModifier) << false << true << false;
        QTest::newRow("Escape hides") << int(Qt::Key_Escape) << 0 << false << false << false;
        QTest::newRow("Down moves and stays") << int(Qt::Key_Down) << 0 << false << false << true;
    }

    void keyTable()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, copied);
        QFETCH(bool, revealed);
        QFETCH(bool, visible);
        PanelFixture f;
        QuickPanel *panel = f.open();
        QVERIFY(panel);
        const Item first = *f.model.current();

        // Through the window, as a real key press arrives.
        QTest::keyClick(panel->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.store.pasteboard.writes() == 1, copied);
        // Nothing was selected in the store before, so a match means that the key revealed the
        // item there.
        QCOMPARE(f.store.store->selectedID() == first.id, revealed);
        QCOMPARE(panel->isVisible(), visible);
        if (copied)
            QCOMPARE(f.store.pasteboard.text(), first.text);
        // After a copy or Escape the focus goes back to where it was. A reveal leads to the
        // library instead, so the remembered place is dropped.
        if (!visible)
            QCOMPARE(f.focus->calls.last(), revealed ? QStringLiteral("forget") : QStringLiteral("giveBack"));
    }

    void returnWhileSearching_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("escapeAfter");
        QTest::newRow("Return copies the new first result") << 0 << false;
        QTest::newRow("Ctrl-Return shows the new first result") << int(Qt::ControlModifier) << false;
        QTest::newRow("Escape before the results arrive: nothing") << 0 << true;
    }

    // Typed and confirmed before the search is back: the rows on screen are
    // still the recent items, but the answer is the query's match.
    void returnWhileSearching()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, escapeAfter);
        PanelFixture f(3);
        QuickPanel *panel = f.open();
        QVERIFY(panel);
        const Item oldest = f.items.first();
        // The row on top must differ from the coming match, or acting on the old row would go
        // unnoticed.
        QVERIFY(f.model.current()->id != oldest.id);
        // The query as typing sets it, and the keys at once, before the
        // search's answer has had a turn of the event loop.
        f.model.setQuery(QStringLiteral("entry 0"));
        QVERIFY(f.model.isSearching());
        QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        // The key is taken at once, but its action has to wait: acting now would use a recent item
        // instead of the query's match.
        QVERIFY(panel->routeKey(&ret));
        // Escape cancels the waiting Return, so results that arrive later must neither copy nor
        // reveal anything.
        if (escapeAfter) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QVERIFY(panel->routeKey(&escape));
        }
        QVERIFY(waitForResults(f.model));
        QCoreApplication::processEvents();

        QVERIFY(!panel->isVisible());
        const bool copy = !escapeAfter && modifiers == 0;
        const bool reveal = !escapeAfter && modifiers != 0;
        QCOMPARE(f.store.pasteboard.writes(), copy ? 1 : 0);
        if (copy)
            QCOMPARE(f.store.pasteboard.text(), oldest.text);
        QCOMPARE(f.store.store->selectedID() == oldest.id, reveal);
    }

    // With nothing to copy, Return and Down are still taken and the panel stays. A letter is
    // refused, so that it can go on to the search field.
    void returnWithoutResultsKeepsThePanel()
    {
        PanelFixture f(0);
        QuickPanel *panel = f.open();
        QVERIFY(panel);
        QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QVERIFY(panel->routeKey(&ret));
        QVERIFY(panel->isVisible());
        QCOMPARE(f.store.pasteboard.writes(), 0);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QVERIFY(panel->routeKey(&down));
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QVERIFY(!panel->routeKey(&letter));
    }

    void arrowsClampWithoutWrapping()
    {
        PanelFixture f(3);
        QuickPanel *panel = f.open();
        QVERIFY(panel);
        QTest::keyClick(panel->windowHandle(), Qt::Key_Up);
        QCOMPARE(f.model.index(), 0);
        // Five presses on three rows: the index goes to 1, then 2, and stays there.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(panel->windowHandle(), Qt::Key_Down);
        QCOMPARE(f.model.index(), 2);
        QVERIFY(panel->isVisible());
    }

    void typingSearchesAndTheNextShowClears()
    {
        PanelFixture f(3);
        QuickPanel *panel = f.open();
        QVERIFY(panel);
        // Keys sent to the window go to the widget with focus, so typing has to wait until the
        // field has it.
        QTRY_VERIFY(f.field()->hasFocus());
        for (const char c : QByteArray("entry 2"))
            QTest::keyClick(panel->windowHandle(), c);
        QCOMPARE(f.model.query(), QStringLiteral("entry 2"));
        QVERIFY(waitForResults(f.model));
        QCOMPARE(f.model.results().size(), 1);

        // Escape hides without clearing; the next show starts empty on the first item.
        QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
        QVERIFY(!panel->isVisible());
        QCOMPARE(f.model.query(), QStringLiteral("entry 2"));
        f.model.move(1);
        QVERIFY(f.open());
        QCOMPARE(f.model.query(), QString());
        QCOMPARE(f.field()->text(), QString());
        QCOMPARE(f.model.results().size(), 3);
        QCOMPARE(f.model.index(), 0);
        QCOMPARE(f.controller.panel(), panel);

        // Shown again while open, the new content alone fills the panel, inside its outline.
        f.controller.show(false);
        QCoreApplication::processEvents();
        // One pixel is left free on each side for the outline, so a panel of 730 × 450 holds
        // content of 728 × 448.
        QCOMPARE(panel->content()->geometry(), panel->rect().adjusted(1, 1, -1, -1));
    }

    void toggleHidesAndShows()
    {
        PanelFixture f;
        f.controller.toggle();
        QVERIFY(f.controller.isVisible());
        f.controller.toggle();
        QVERIFY(!f.controller.isVisible());
        // The previous focus has to be noted before the panel takes it, or the wrong place would
        // be given back.
        QCOMPARE(f.focus->calls, (QStringList{"remember", "take", "giveBack"}));
    }

    // Round corners and a hairline, so the panel stands out from the window behind.
    void roundedWithAnOutline()
    {
        PanelFixture f;
        QuickPanel *panel = f.open();
        // The fake compositor has not been switched on, so the corners are cut by a mask.
        const QRegion shape = panel->mask();
        QVERIFY(!shape.contains(QPoint(0, 0)));
        QVERIFY(!shape.contains(QPoint(panel->width() - 1, panel->height() - 1)));
        QVERIFY(shape.contains(QPoint(panel->width() / 2, 0)));
        QVERIFY(shape.contains(panel->rect().center()));
        const QImage image = panel->grab().toImage();
        const QColor edge = image.pixelColor(panel->width() / 2, 0);
        const QColor line = LibraryPalette::line.resolve(Appearance::schemeOf(panel));
        QVERIFY2(qAbs(edge.red() - line.red()) < 24 && qAbs(edge.green() - line.green()) < 24,
                 qPrintable(edge.name()));
    }

    // Where a compositor runs: a translucent window whose corners are
    // cleared with a smooth edge, and the same outline; no shape.
    void translucentWhereACompositorRuns()
    {
        PanelFixture f;
        // Set before the first show, because a window's alpha channel has to be requested before
        // the window is made.
        f.compositor->setActive(true);
        QuickPanel *panel = f.open();
        QVERIFY(panel);
        QVERIFY(panel->isTranslucent());
        QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(panel->windowHandle()->requestedFormat().hasAlpha());
        QVERIFY(panel->mask().isEmpty());
        QVERIFY(panel->content()->mask().isEmpty());

        const QImage image = panel->grab().toImage();
        const int w = image.width(), h = image.height();
        // Inside the content's square corners, outside the rounded shape.
        for (const QPoint corner : {QPoint(2, 2), QPoint(w - 3, 2), QPoint(2, h - 3), QPoint(w - 3, h - 3)})
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
        // Counts half-transparent pixels in the 12 × 12 square at the bottom left, where h - 1 - y
        // runs upwards from the last line. A hard edge would give 0; a smooth one has to give at
        // least 6.
        int partial = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const int alpha = qAlpha(image.pixel(x, h - 1 - y));
                partial += alpha > 0 && alpha < 255;
            }
        QVERIFY2(partial >= 6, qPrintable(QString::number(partial)));
        QCOMPARE(qAlpha(image.pixel(w / 2, h / 2)), 255);
        const QColor edge = image.pixelColor(w / 2, 0);
        const QColor line = LibraryPalette::line.resolve(Appearance::schemeOf(panel));
        QVERIFY2(qAbs(edge.red() - line.red()) < 24 && qAbs(edge.green() - line.green()) < 24,
                 qPrintable(edge.name()));
    }

    // The window's format is fixed once it is made: a change applies at
    // once while hidden, at the next show while shown; a compositor gone
    // away under a shown panel leaves it shaped meanwhile.
    void followsTheCompositor()
    {
        PanelFixture f;
        QuickPanel *panel = f.open();
        QVERIFY(panel);
        QVERIFY(!panel->isTranslucent());
        QVERIFY(!panel->mask().isEmpty());

        // While hidden, the panel switches as soon as the compositor changes, before the next
        // show.
        panel->hide();
        f.compositor->setActive(true);
        QVERIFY(panel->isTranslucent());
        QVERIFY(panel->mask().isEmpty());
        QVERIFY(f.open());
        QVERIFY(panel->windowHandle()->requestedFormat().hasAlpha());

        // The shown window keeps its format, so a mask rounds its corners until the next show
        // makes it opaque.
        f.compositor->setActive(false);
        QVERIFY(panel->isVisible());
        QVERIFY(!panel->mask().isEmpty());
        panel->hide();
        QVERIFY(f.open());
        QVERIFY(!panel->isTranslucent());
        QVERIFY(!panel->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(!panel->windowHandle()->requestedFormat().hasAlpha());
        QVERIFY(!panel->content()->mask().isEmpty());

        // In this direction nothing changes while the panel is shown: the opaque window keeps its
        // mask until the next show.
        f.compositor->setActive(true);
        QVERIFY(!panel->isTranslucent());
        QVERIFY(!panel->mask().isEmpty());
        panel->hide();
        QVERIFY(f.open());
        QVERIFY(panel->isTranslucent());
        QVERIFY(panel->mask().isEmpty());
        // Still the one panel, with focus handling intact.
        QCOMPARE(f.controller.panel(), panel);
        QTRY_VERIFY(f.field()->hasFocus());
    }

    void pinnedShowTakesNoFocus()
    {
        PanelFixture f;
        f.controller.show(true);
        QuickPanel *panel = f.controller.panel();
        QVERIFY(panel->isVisible());
        QVERIFY(!panel->closesOnResignKey());
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(f.focus->calls.isEmpty());
        // A focus request might be queued, so the event loop runs before the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(f.model.focusRequest(), 0);

        // An unpinned show makes it a focusable panel again.
        f.controller.show(false);
        // Changing window flags hides a widget in Qt, so the panel has to be shown again after the
        // switch to be visible here.
        QVERIFY(panel->isVisible());
        QVERIFY(!panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(f.focus->calls.contains(QStringLiteral("take")));
    }
};

QTEST_MAIN(QuickPanelTests)
#include "tst_quickpanel.moc"
