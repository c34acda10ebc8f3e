/*
 * Drives the settings window as a whole: a sidebar of five tabs, a pane holding the page of the
 * current tab, and the keys that move between tabs or close the window. Most tests build a
 * SettingsView on the stack, while those about closing and reopening use open(), which hands out
 * one shared window. Tabs are known by plain strings that are also the object names of their
 * buttons. Replaced pages and closed windows are deleted through posted events, so tests flush
 * those before checking that something is gone or still there.
 */
#include "CaptureSettings.h"
#include "Divider.h"
#include "FocusRing.h"
#include "SettingsTabButton.h"
#include "SettingsView.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class SettingsViewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstTabAndFrame();
    void moves_data();
    void moves();
    void arrowKeysOnTheSidebar();
    void tabReachesTheSidebar();
    void tabKeysSwitchTabs_data();
    void tabKeysSwitchTabs();
    void closesFromTheKeyboard_data();
    void closesFromTheKeyboard();
    void clickingATabRebuildsThePane();
    void theSameTabKeepsItsPage();
    void connectorsAndAgentsComeFromTheirFactories();
    void dividerStandsBeforeConnectorsOnly();
    void oneWindowAtATime();

private:
    QTemporaryDir dir_;
    std::unique_ptr<QSettings> store_;
    std::unique_ptr<CaptureSettings> settings_;
    // Only the settings pointer is filled in by init(); the other fields keep their defaults in
    // every test here.
    SettingsEnvironment env_;
};

void SettingsViewTest::init()
{
    store_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("Trovella.conf")), QSettings::IniFormat);
    settings_ = std::make_unique<CaptureSettings>(*store_);
    env_ = SettingsEnvironment();
    env_.settings = settings_.get();
}

void SettingsViewTest::cleanup()
{
    // Closes what a test leaves open through open(), as oneWindowAtATime() does with its second
    // window. It must run before settings_ is reset, because the window was given a pointer to it.
    // Deleting null is harmless when no window is open.
    delete SettingsView::current();
    settings_.reset();
    store_.reset();
}

void SettingsViewTest::firstTabAndFrame()
{
    SettingsView view(env_);
    QCOMPARE(view.tab(), QStringLiteral("capture"));
    QCOMPARE(view.objectName(), QStringLiteral("settings"));
    QCOMPARE(view.size(), QSize(764, 600));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(view.minimumSize(), view.maximumSize());
    QCOMPARE(view.sidebar()->width(), 179);
    QCOMPARE(view.tabButtons().size(), 5);
    // Checks both sides at once: the capture button is selected and the other four are not.
    for (SettingsTabButton *button : view.tabButtons())
        QCOMPARE(button->selected(), button->objectName() == QLatin1String("capture"));
}

void SettingsViewTest::moves_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("handled");
    // A step past either end stays put yet still counts as handled, so the key is used up. An
    // unknown start is the only case that gives false.
    QTest::newRow("first, back: stays") << "capture" << -1 << "capture" << true;
    QTest::newRow("first, on") << "capture" << 1 << "appearance" << true;
    QTest::newRow("middle, back") << "shortcuts" << -1 << "appearance" << true;
    QTest::newRow("across the divider") << "shortcuts" << 1 << "connectors" << true;
    QTest::newRow("last, on: stays") << "agents" << 1 << "agents" << true;
    QTest::newRow("last, back") << "agents" << -1 << "connectors" << true;
    QTest::newRow("unknown: ignored") << "nonsense" << 1 << "nonsense" << false;
    QTest::newRow("empty: ignored") << "" << -1 << "" << false;
}

void SettingsViewTest::moves()
{
    QFETCH(QString, start);
    QFETCH(int, step);
    QFETCH(QString, expected);
    QFETCH(bool, handled);

    SettingsView view(env_);
    // setTab() keeps whatever text it is given, even a name no tab has, which is how the last two
    // rows get their start.
    view.setTab(start);
    QCOMPARE(view.move(step), handled);
    QCOMPARE(view.tab(), expected);
    int selected = 0;
    for (SettingsTabButton *button : view.tabButtons()) {
        QCOMPARE(button->selected(), button->objectName() == expected);
        selected += button->selected() ? 1 : 0;
    }
    // With an unknown tab no button matches, so none may be selected; otherwise exactly one is.
    QCOMPARE(selected, handled ? 1 : 0);
}

void SettingsViewTest::arrowKeysOnTheSidebar()
{
    SettingsView view(env_);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // A click on a tab button must leave the focus with the sidebar, because that is where the
    // arrow keys are handled.
    QTest::mouseClick(view.tabButtons()[0], Qt::LeftButton);
    QVERIFY(view.sidebar()->hasFocus());

    // Sends a key straight to the sidebar and tells whether it was taken. Qt passes an ignored key
    // on to the parent widgets, so false means that the window did not want it either.
    const auto press = [&view](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view.sidebar(), &event);
        return event.isAccepted();
    };
    QVERIFY(press(Qt::Key_Up));
    // Left does the same as Up, and Right the same as Down. On the first tab both backward keys
    // are accepted without changing it.
    QVERIFY(press(Qt::Key_Left));
    QCOMPARE(view.tab(), QStringLiteral("capture"));
    QVERIFY(press(Qt::Key_Down));
    QCOMPARE(view.tab(), QStringLiteral("appearance"));
    QVERIFY(press(Qt::Key_Right));
    QCOMPARE(view.tab(), QStringLiteral("shortcuts"));
    QVERIFY(!press(Qt::Key_A));

    // There is no place to step from on an unknown tab, so the arrow is refused and the name is
    // kept.
    view.setTab(QStringLiteral("elsewhere"));
    QVERIFY(!press(Qt::Key_Down));
    QCOMPARE(view.tab(), QStringLiteral("elsewhere"));
}

void SettingsViewTest::tabReachesTheSidebar()
{
    SettingsView view(env_);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Around the whole Tab chain: the sidebar is one stop, the pane's scroll
    // view none.
    QSet<QWidget *> stops;
    // Forty presses are meant to be more than one full round. The receiver is looked up again each
    // time because every press moves the focus, and the window itself serves as long as nothing
    // has it.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY2(!qobject_cast<QScrollArea *>(focus), "the scroll view is a Tab stop");
        stops << focus;
    }
    QVERIFY(stops.contains(view.tabButtons()[0]));
    // The loop above may stop anywhere in the chain, so this one walks on until the sidebar has
    // the focus, and gives up after forty presses instead of hanging.
    for (int i = 0; i < 40 && !view.sidebar()->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(view.sidebar()->hasFocus());
    // The ring is drawn around the selected tab, and follows the arrows.
    QCOMPARE(FocusRing::target(), view.tabButtons()[0]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(view.tab(), QStringLiteral("appearance"));
    // This and the next check hold together: the sidebar reports the focus while the focus widget
    // is the selected tab's button, and that button changes with the tab.
    QVERIFY(view.sidebar()->hasFocus());
    QCOMPARE(QApplication::focusWidget(), view.tabButtons()[1]);
    QCOMPARE(FocusRing::target(), view.tabButtons()[1]);
    // Right goes on to "shortcuts" and Up comes back to "appearance", so the ring has to have
    // moved twice to end where it began.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(view.tab(), QStringLiteral("appearance"));
    QCOMPARE(FocusRing::target(), view.tabButtons()[1]);
}

void SettingsViewTest::tabKeysSwitchTabs_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    // Keys and modifiers travel through the table as plain ints and are cast back to Qt's types
    // when the key is sent.
    const int ctrl = int(Qt::ControlModifier);
    const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Tab") << "capture" << int(Qt::Key_Tab) << ctrl << "appearance";
    // Unlike move(), which stops at the ends, these keys go around: from "agents" on to "capture",
    // and back the other way two rows below.
    QTest::newRow("Ctrl+Tab wraps") << "agents" << int(Qt::Key_Tab) << ctrl << "capture";
    // Qt reports Tab pressed with Shift as Key_Backtab, so a check for Key_Tab plus Shift would
    // not match it.
    QTest::newRow("Ctrl+Shift+Tab") << "shortcuts" << int(Qt::Key_Backtab) << ctrlShift << "appearance";
    QTest::newRow("Ctrl+Shift+Tab wraps") << "capture" << int(Qt::Key_Backtab) << ctrlShift << "agents";
    QTest::newRow("Ctrl+PgDown") << "shortcuts" << int(Qt::Key_PageDown) << ctrl << "connectors";
    QTest::newRow("Ctrl+PgUp") << "connectors" << int(Qt::Key_PageUp) << ctrl << "shortcuts";
    QTest::newRow("unknown tab stays") << "elsewhere" << int(Qt::Key_Tab) << ctrl << "elsewhere";
}

void SettingsViewTest::tabKeysSwitchTabs()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    SettingsView view(env_);
    view.setTab(start);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Wherever the focus is: here on a control of the page.
    QWidget *control = nullptr;
    // Ends with the last visible widget of the page that accepts Tab focus. The window has to be
    // shown by now, or isVisible() would turn every one down. A page without such a widget leaves
    // control null, and the focus is not moved.
    for (QWidget *child : view.page()->findChildren<QWidget *>())
        if (child->focusPolicy() & Qt::TabFocus && child->isVisible())
            control = child;
    if (control)
        control->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key(key),
                    Qt::KeyboardModifiers(modifiers));
    QCOMPARE(view.tab(), expected);
    // A key combination that closed the window could still leave the right tab name behind, so
    // visibility is checked too.
    QVERIFY(view.isVisible());
}

void SettingsViewTest::closesFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
}

void SettingsViewTest::closesFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // The QPointer turns null when the window is deleted, which lets the last check look at a
    // window that may no longer exist.
    QPointer<SettingsView> view = SettingsView::open(env_);
    QVERIFY(QTest::qWaitForWindowActive(view));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.data(), Qt::Key(key),
                    Qt::KeyboardModifiers(modifiers));
    // Closing only queues the deletion. No event loop is running here to carry it out, so it is
    // flushed by hand; without this line the pointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!view);
}

void SettingsViewTest::clickingATabRebuildsThePane()
{
    SettingsView view(env_);
    view.show();
    // Weak pointers to the first page and pane, so their deletion can be seen later without
    // touching freed memory.
    QPointer<QWidget> firstPage = view.page();
    QPointer<QScrollArea> firstPane = view.pane();
    QTest::mouseClick(view.tabButtons()[3], Qt::LeftButton);
    QCOMPARE(view.tab(), QStringLiteral("connectors"));
    // The pane is replaced along with the page, as soon as the tab changes.
    QVERIFY(view.pane() != firstPane.data());
    QTest::mouseClick(view.tabButtons()[0], Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Coming back to the first tab builds a new page; the one seen at the start is not kept for
    // reuse.
    QVERIFY(!firstPage);
    QVERIFY(!firstPane);
    // A fresh pane starts at the top, whatever the scroll position was before the switch.
    QCOMPARE(view.pane()->verticalScrollBar()->value(), 0);
    QVERIFY(view.page()->isVisible());
}

void SettingsViewTest::theSameTabKeepsItsPage()
{
    SettingsView view(env_);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QPointer<QWidget> page = view.page();
    QPointer<QScrollArea> pane = view.pane();

    // Clicking the selected tab again, and Up on the first tab.
    QTest::mouseClick(view.tabButtons()[0], Qt::LeftButton);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(view.sidebar(), &up);
    QVERIFY(up.isAccepted());
    // Carries out any deletion that the click or the key may have queued. Without it a page
    // already marked for deletion would still look alive below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(page);
    QVERIFY(pane);
    QCOMPARE(view.page(), page.data());
    QVERIFY(view.tabButtons()[0]->selected());
}

void SettingsViewTest::connectorsAndAgentsComeFromTheirFactories()
{
    // The factories are static, so a replacement would stay in force for later tests. The first
    // one also captures the local list seen by reference and must not be called after this test
    // ends.
    const SettingsView::PageFactory savedConnectors = SettingsView::connectorsPage;
    const SettingsView::PageFactory savedAgents = SettingsView::agentsPage;
    QList<const CaptureSettings *> seen;
    SettingsView::connectorsPage = [&seen](const SettingsEnvironment &env, QWidget *parent) {
        seen << env.settings;
        auto *page = new QWidget(parent);
        page->setObjectName(QStringLiteral("connectors page"));
        return page;
    };
    SettingsView::agentsPage = [](const SettingsEnvironment &, QWidget *parent) {
        auto *page = new QWidget(parent);
        page->setObjectName(QStringLiteral("agents page"));
        return page;
    };
    SettingsView view(env_);
    view.setTab(QStringLiteral("connectors"));
    QCOMPARE(view.page()->objectName(), QStringLiteral("connectors page"));
    // One entry means the factory ran once for the one visit, and the entry is the very settings
    // object placed in env_.
    QCOMPARE(seen, QList<const CaptureSettings *>{settings_.get()});
    view.setTab(QStringLiteral("agents"));
    QCOMPARE(view.page()->objectName(), QStringLiteral("agents page"));
    // Exact text only.
    view.setTab(QStringLiteral("Agents"));
    QVERIFY(view.page()->objectName() != QLatin1String("agents page"));
    SettingsView::connectorsPage = savedConnectors;
    SettingsView::agentsPage = savedAgents;
}

void SettingsViewTest::dividerStandsBeforeConnectorsOnly()
{
    SettingsView view(env_);
    view.show();
    QList<int> lines;
    // Divider has no meta-object of its own, so findChildren cannot tell it apart.
    for (QWidget *child : view.sidebar()->findChildren<QWidget *>())
        if (auto *divider = dynamic_cast<Divider *>(child); divider && divider->height() == 1)
            lines << divider->mapTo(view.sidebar(), QPoint()).y();
    // The vertical middle of a tab button. A line counts as standing between two tabs when it lies
    // between their middles.
    const auto y = [&view](int i) { return view.tabButtons()[i]->geometry().center().y(); };
    int between = 0;
    for (int line : lines) {
        if (line > y(2) && line < y(3))
            ++between;
        // Walks the four gaps between the five buttons and leaves out gap 2, between "shortcuts"
        // and "connectors", which is where the one line belongs.
        for (int i = 0; i + 1 < 5; ++i)
            if (i != 2)
                QVERIFY(!(line > y(i) && line < y(i + 1)));
    }
    QCOMPARE(between, 1);
}

void SettingsViewTest::oneWindowAtATime()
{
    SettingsView *first = SettingsView::open(env_);
    QVERIFY(first->isVisible());
    first->setTab(QStringLiteral("shortcuts"));
    // A second open() returns the window already there and leaves its tab alone, so "shortcuts" is
    // still current.
    QCOMPARE(SettingsView::open(env_), first);
    QCOMPARE(first->tab(), QStringLiteral("shortcuts"));
    first->close();
    // The window must really be deleted before current() can be null and the next open() can make
    // a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!SettingsView::current());
    SettingsView *second = SettingsView::open(env_);
    // A new window starts on the first tab again; the tab chosen in the closed one is not
    // remembered.
    QCOMPARE(second->tab(), QStringLiteral("capture"));
}

QTEST_MAIN(SettingsViewTest)
#include "tst_settingsview.moc"
