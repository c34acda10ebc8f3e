#include "ViewFixture.h"

#include "QuickPanel.h"
#include "QuickPanelController.h"
#include "QuickSearchModel.h"
#include "HotKeyCenter.h"
#include "X11FocusHandoff.h"
#include "X11HotKeyBackend.h"

#include <QProcess>
#include <QWindow>

namespace {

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

} // namespace

// Another application's window, the quick-search panel over it, and the
// window manager deciding who has focus.
class QuickPanelX11Tests : public QObject {
    Q_OBJECT

    QProcess other_;
    uint32_t otherWindow_ = 0;

    void activateOther()
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(otherWindow_)});
    }

private slots:
    void initTestCase()
    {
        useTemporaryHome();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 display");
        other_.start(QStringLiteral("xmessage"),
                     {QStringLiteral("-geometry"), QStringLiteral("320x120+40+40"), QStringLiteral("other app")});
        QVERIFY(other_.waitForStarted());
        const QString id = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                           QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                                                           QStringLiteral("Xmessage")});
        otherWindow_ = id.section(QLatin1Char('\n'), 0, 0).toUInt();
        QVERIFY(otherWindow_ != 0);
    }

    void cleanupTestCase()
    {
        other_.kill();
        other_.waitForFinished();
    }

    void focusIsTakenAndGivenBack()
    {
        StoreFixture store;
        store.insertTexts(2);
        QuickSearchModel model(*store.db);
        auto focus = X11FocusHandoff::create();
        QVERIFY(focus);
        X11FocusHandoff *handoff = focus.get();
        QuickPanelController controller(*store.store, model, std::move(focus));
        // Summoned by its global shortcut, as the user does.
        HotKeyCenter hotKeys(X11HotKeyBackend::create());
        hotKeys.define(2, Shortcut::defaultQuick(), [&] { controller.toggle(); });
        const QStringList summon{QStringLiteral("key"), QStringLiteral("ctrl+alt+k")};

        activateOther();
        QTRY_COMPARE(handoff->activeWindow(), otherWindow_);
        xdotool(summon);
        QTRY_VERIFY(controller.panel() && controller.panel()->isActiveWindow());
        QuickPanel *panel = controller.panel();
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
        QTRY_VERIFY(handoff->hasInputFocus(panel->windowHandle()));
        QApplication::setActiveWindow(nullptr);
        QTest::qWait(100);
        QVERIFY(panel->isVisible());

        // A real loss still hides it.
        activateOther();
        QTRY_VERIFY(!panel->isVisible());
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

QTEST_MAIN(QuickPanelX11Tests)
#include "tst_quickpanel_x11.moc"
