/*
 * Runs a quick-search panel on a live X11 display beside another application's window and checks
 * focus, window-manager state and drawing with and without a compositor. initTestCase starts the
 * other application and stores its window id, which the focus tests use to move focus away from
 * the panel. Input is sent through xdotool, so it passes through the X server and the window
 * manager. Their answers arrive later, so the tests poll for a change they expect and wait a fixed
 * time before checking that nothing changed.
 */
#include "ViewFixture.h"

#include "QuickPanel.h"
#include "QuickPanelController.h"
#include "QuickSearchModel.h"
#include "QuickSearchView.h"
#include "X11CompositorWatch.h"
#include "HotKeyCenter.h"
#include "X11FocusHandoff.h"
#include "X11HotKeyBackend.h"

#include <QProcess>
#include <QSignalSpy>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Blocks for at most ten seconds and returns what the program printed, without the whitespace
// around it. A program that cannot start gives an empty string, so callers judge success by the
// output.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void xdotool(const QStringList &arguments)
{
    run(QStringLiteral("xdotool"), arguments);
}

// The alpha of one pixel of a 32-bit window, as the X server holds it.
int alphaAt(QWidget *window, QPoint at)
{
    // Qt's own connection is used because the server handles one connection's requests in order:
    // the read comes after any drawing Qt has already sent on it.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    auto *reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window->winId()), int16_t(at.x()),
                         int16_t(at.y()), 1, 1, ~0u),
        nullptr);
    // The server refuses the read when, for example, the window is not viewable. The result is
    // then -1, which matches neither 0 nor 255, and a polling check tries again.
    if (!reply)
        return -1;
    // With little-endian byte order a 32-bit pixel is stored as blue, green, red, alpha, so byte 3
    // is the alpha. A window of another depth has no such byte and gives -1.
    const int alpha = reply->depth == 32 && xcb_get_image_data_length(reply) >= 4 ? xcb_get_image_data(reply)[3] : -1;
    // xcb allocates replies with malloc and leaves them to the caller, so they go back through
    // free, not delete.
    std::free(reply);
    return alpha;
}

// Another client that takes the compositor's selection, as a compositing
// manager does when it starts, and drops it when it goes.
class CompositorStandIn {
public:
    CompositorStandIn()
    {
        // A connection separate from Qt's makes this a different client to the server, and closing
        // it ends everything the client holds.
        connection_ = xcb_connect(nullptr, nullptr);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        // The window is never mapped. It exists because a selection needs a window as its owner.
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // 13 is the length of the atom name, and the 0 before it has the server create the atom if
        // it does not exist yet. The S0 suffix names screen 0.
        auto *atom = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, 13, "_NET_WM_CM_S0"),
                                           nullptr);
        xcb_set_selection_owner(connection_, window_, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        // Setting the owner has no reply to wait for, so without the flush the request could stay
        // in the client's buffer and the selection would not change hands.
        xcb_flush(connection_);
    }
    // On disconnect the server destroys the client's window, and a selection whose owner window is
    // gone has no owner.
    ~CompositorStandIn() { xcb_disconnect(connection_); }

private:
    xcb_connection_t *connection_;
    xcb_window_t window_;
};

} // namespace

// Another application's window, the quick-search panel over it, and the
// window manager deciding who has focus.
class QuickPanelX11Tests : public QObject {
    Q_OBJECT

    QProcess other_;
    uint32_t otherWindow_ = 0;

    // Gives focus to the other application by way of the window manager. Callers that go on to
    // show the panel first poll activeWindow() until it reports this window too.
    void activateOther()
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(otherWindow_)});
    }

private slots:
    void initTestCase()
    {
        useTemporaryHome();
        // A skip here skips the whole class. The tests need the xcb platform, since alphaAt asks
        // Qt for its X11 interface.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 display");
        other_.start(QStringLiteral("xmessage"),
                     {QStringLiteral("-geometry"), QStringLiteral("320x120+40+40"), QStringLiteral("other app")});
        QVERIFY(other_.waitForStarted());
        // With --sync the search waits until a matching window is visible, as the process may be
        // running before its window is. The ids come one per line; the first is kept, and empty
        // output converts to 0, which the check below rejects.
        const QString id = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                           QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                                                           QStringLiteral("Xmessage")});
        otherWindow_ = id.section(QLatin1Char('\n'), 0, 0).toUInt();
        QVERIFY(otherWindow_ != 0);
    }

    void cleanupTestCase()
    {
        other_.kill();
        // kill() does not wait for the process to end, so this lets it finish before the QProcess
        // is destroyed.
        other_.waitForFinished();
    }

    // The panel never shows as a taskbar button or in a pager, also when
    // shown again after a hide or pinned (which makes its window anew).
    void panelStaysOffTheTaskbar()
    {
        StoreFixture store;
        QuickSearchModel model(*store.db);
        QuickPanelController controller(*store.store, model, X11FocusHandoff::create());
        const QStringList wanted{QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"), QStringLiteral("_NET_WM_STATE_SKIP_PAGER")};
        // Reads winId() on each call, because a window made anew has another id and the old one
        // would name a window that is gone.
        auto states = [&] {
            return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(controller.panel()->winId()),
                                                 QStringLiteral("_NET_WM_STATE")});
        };
        // The three rounds cover a first show, a second show after a hide, and a pinned show.
        for (const bool pinned : {false, false, true}) {
            controller.show(pinned);
            QVERIFY(QTest::qWaitForWindowExposed(controller.panel()));
            for (const QString &state : wanted)
                QTRY_VERIFY2(states().contains(state), qPrintable(states()));
            controller.hide();
            QTRY_VERIFY(!controller.panel()->isVisible());
        }
    }

    void focusIsTakenAndGivenBack()
    {
        StoreFixture store;
        store.insertTexts(2);
        QuickSearchModel model(*store.db);
        auto focus = X11FocusHandoff::create();
        QVERIFY(focus);
        // Taken before the move, which leaves focus empty. The pointer is used while the
        // controller, which receives the object, is still alive.
        X11FocusHandoff *handoff = focus.get();
        QuickPanelController controller(*store.store, model, std::move(focus));
        // Summoned by its global shortcut, as the user does.
        HotKeyCenter hotKeys(X11HotKeyBackend::create());
        // The lambda refers to controller, so hotKeys is declared after it and is destroyed first.
        hotKeys.define(2, Shortcut::defaultQuick(), [&] { controller.toggle(); });
        const QStringList summon{QStringLiteral("key"), QStringLiteral("ctrl+alt+k")};

        activateOther();
        QTRY_COMPARE(handoff->activeWindow(), otherWindow_);
        xdotool(summon);
        // The null test comes first because the panel may not exist until the shortcut has been
        // handled; polling then tries again instead of dereferencing null.
        QTRY_VERIFY(controller.panel() && controller.panel()->isActiveWindow());
        QuickPanel *panel = controller.panel();
        // The window remembered must be the one that was active before the panel took focus, as
        // that is where focus returns.
        QCOMPARE(handoff->rememberedWindow(), otherWindow_);

        // Escape typed at the panel hides it and the other app has focus again.
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY(!panel->isVisible());
        QTRY_COMPARE(handoff->activeWindow(), otherWindow_);

        // The shortcut again hides the panel and gives focus back.
        xdotool(summon);
        QTRY_VERIFY(panel->isActiveWindow());
        xdotool(summon);
        QTRY_VERIFY(!panel->isVisible());
        QTRY_COMPARE(handoff->activeWindow(), otherWindow_);

        // A click on the other app hides the panel; focus stays where the click put it.
        xdotool(summon);
        QTRY_VERIFY(panel->isActiveWindow());
        // The position is relative to the other window: 20,20 lies inside its 320x120 area.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(otherWindow_),
                 QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("click"), QStringLiteral("1")});
        QTRY_VERIFY(!panel->isVisible());
        QTRY_COMPARE(handoff->activeWindow(), otherWindow_);
    }

    // Qt hears of a lost focus late (a timer after the focus-out); a panel
    // that the server still gives focus stays.
    void lateFocusLossKeepsAFocusedPanel()
    {
        StoreFixture store;
        store.insertTexts(2);
        QuickSearchModel model(*store.db);
        auto focus = X11FocusHandoff::create();
        X11FocusHandoff *handoff = focus.get();
        QuickPanelController controller(*store.store, model, std::move(focus));

        activateOther();
        QTRY_COMPARE(handoff->activeWindow(), otherWindow_);
        handoff->rememberActive(nullptr);
        controller.show(false);
        QuickPanel *panel = controller.panel();
        QTRY_VERIFY(panel->isActiveWindow());
        // Qt and the X server must both see the panel as focused before the next step, which makes
        // the two disagree.
        QTRY_VERIFY(handoff->hasInputFocus(panel->windowHandle()));
        // Changes Qt's idea of the active window while the server's input focus stays on the
        // panel.
        QApplication::setActiveWindow(nullptr);
        // Gives a delayed reaction time to hide the panel; checking at once would pass too early.
        QTest::qWait(100);
        QVERIFY(panel->isVisible());

        // A real loss still hides it.
        activateOther();
        QTRY_VERIFY(!panel->isVisible());
    }

    // A compositing manager's selection decides between a translucent
    // window and a shaped one.
    void compositorSelectionDecidesTheLook()
    {
        StoreFixture store;
        store.insertTexts(2);
        QuickSearchModel model(*store.db);
        auto watch = X11CompositorWatch::create();
        QVERIFY(watch);
        X11CompositorWatch *compositor = watch.get();
        // Holds only on a display where no compositing manager runs before the test.
        QVERIFY(!compositor->isActive());
        QSignalSpy changes(compositor, &CompositorWatch::activeChanged);
        QuickPanelController controller(*store.store, model, X11FocusHandoff::create(), std::move(watch));

        controller.show(true);
        QuickPanel *panel = controller.panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QVERIFY(!panel->isTranslucent());
        QVERIFY(!panel->mask().isEmpty());
        controller.hide();

        auto standIn = std::make_unique<CompositorStandIn>();
        QTRY_VERIFY(compositor->isActive());
        QCOMPARE(changes.size(), 1);
        controller.show(true);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QVERIFY(panel->isTranslucent());
        QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(panel->mask().isEmpty());
        // Inside the content's square corner, outside the rounded shape.
        const QPoint corner(2, panel->height() - 3), middle = panel->rect().center();
        // The middle is polled first because a window not yet painted could also read 0 in the
        // corner. Once the middle is opaque, a clear corner means something.
        QTRY_COMPARE(alphaAt(panel, middle), 255);
        QCOMPARE(alphaAt(panel, corner), 0);
        // The footer under the corner repaints alone; the corner stays clear.
        QWidget *footer = panel->content()->findChild<HintButton *>()->parentWidget();
        // repaint() draws at once and covers just the footer, so a background filled in by that
        // partial paint would show up in the corner.
        footer->repaint();
        QTest::qWait(100);
        QCOMPARE(alphaAt(panel, corner), 0);
        QCOMPARE(alphaAt(panel, middle), 255);
        controller.hide();

        standIn.reset();
        QTRY_VERIFY(!compositor->isActive());
        QCOMPARE(changes.size(), 2);
        controller.show(true);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QVERIFY(!panel->isTranslucent());
        QVERIFY(!panel->mask().isEmpty());
        controller.hide();
    }

    void pinnedPanelKeepsNoFocusAndStays()
    {
        StoreFixture store;
        store.insertTexts(2);
        QuickSearchModel model(*store.db);
        auto focus = X11FocusHandoff::create();
        X11FocusHandoff *handoff = focus.get();
        QuickPanelController controller(*store.store, model, std::move(focus));

        activateOther();
        QTRY_COMPARE(handoff->activeWindow(), otherWindow_);
        controller.show(true);
        QuickPanel *panel = controller.panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        // Focus that never arrives cannot be polled for, so the test waits long enough for a wrong
        // activation to show.
        QTest::qWait(300);
        QVERIFY(!panel->isActiveWindow());
        QCOMPARE(handoff->activeWindow(), otherWindow_);

        // Clicking the panel itself gives it no focus either.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(panel->winId()),
                 QStringLiteral("300"), QStringLiteral("200"), QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(300);
        QVERIFY(!panel->isActiveWindow());

        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(otherWindow_),
                 QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(300);
        QVERIFY(panel->isVisible());
        QCOMPARE(handoff->activeWindow(), otherWindow_);
        controller.hide();
        QVERIFY(!panel->isVisible());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(QuickPanelX11Tests)
#include "tst_quickpanel_x11.moc"
