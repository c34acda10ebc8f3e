/*
 * Checks the looping demo widgets, from the maths that turns a time into a progress to the frames
 * drawn and the timers behind them. Data tables cover the pure functions, while the widget tests
 * replace a loop's clock with ManualClock, so a chosen moment is shown without waiting for it. One
 * fake appearance source is shared by the whole class and says whether motion is allowed. A test
 * may leave it changed, so init() sets it back to unknown before the next one.
 */
#include "AgentDemo.h"
#include "Appearance.h"
#include "Easing.h"
#include "FakeAppearanceSource.h"
#include "Loop.h"
#include "ShortcutDemo.h"
#include "ShortcutDemos.h"
#include "SnipDemo.h"

#include <QTimer>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

// Lets a Shortcut travel in a QVariant, which the addColumn and QFETCH calls for the shortcut
// table need. The macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(Shortcut)

namespace {

// A clock the test moves by hand.
struct ManualClock {
    // The time is shared, not copied: one write to *now moves every loop that was given a clock
    // from here.
    std::shared_ptr<double> now = std::make_shared<double>(Loop::referenceDate);
    Loop::Clock clock() const
    {
        // Captures the pointer by value, so the function stays valid even after the ManualClock is
        // gone.
        return [now = now] { return *now; };
    }
    // Sets the time and hands the clock to the loop, which shows that frame
    // as a tick would.
    void show(Loop &loop, double seconds) const
    {
        *now = seconds;
        loop.setClock(clock());
    }
};

QImage frameOf(QWidget &widget)
{
    // grab() renders the widget off screen, so the frame tests need not show it.
    return widget.grab().toImage();
}

bool anyTimerRuns(const QWidget &widget)
{
    // findChildren searches the whole tree below the widget, so a timer nested inside a demo is
    // found as well.
    for (const QTimer *timer : widget.findChildren<QTimer *>()) {
        if (timer->isActive())
            return true;
    }
    return false;
}

} // namespace

class DemoTests : public QObject {
    Q_OBJECT

    FakeAppearanceSource *appearance_ = nullptr;

    // true allows motion, false stands for Reduce Motion, and an empty value means the setting is
    // unknown.
    void setMotion(std::optional<bool> on) { appearance_->setAnimationsEnabled(on); }

private slots:
    void initTestCase()
    {
        appearance_ = new FakeAppearanceSource;
        Appearance::shared().setSource(appearance_);
    }

    // Qt Test calls this before each test function and each data row, so a Reduce Motion setting
    // left by one row does not reach the next.
    void init() { setMotion(std::nullopt); }

    void progress_data()
    {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<double>("period");
        QTest::addColumn<double>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("at the start") << 0.0 << 5.2 << 0.0;
        // Progress is the fraction of the current period that has passed: 1.3 / 5.2 = 0.25. Whole
        // periods drop out, so 14.0 / 5.6 = 2.5 gives 0.5 and 27.0 / 9.0 = 3 gives 0.
        QTest::newRow("a quarter in") << 1.3 << 5.2 << 0.25;
        QTest::newRow("exactly one period") << 5.2 << 5.2 << 0.0;
        QTest::newRow("exactly three periods") << 27.0 << 9.0 << 0.0;
        QTest::newRow("two and a half periods") << 14.0 << 5.6 << 0.5;
        QTest::newRow("just before a period ends") << 8.999999 << 9.0 << 8.999999 / 9;
        // Negative time does not wrap round to the end of a period; it stays on the first frame.
        // NaN and infinity, which have no fraction to take, give 0 too.
        QTest::newRow("clock set back") << -2.0 << 5.2 << 0.0;
        QTest::newRow("far in the past") << -1e12 << 9.0 << 0.0;
        QTest::newRow("not a number") << nan << 5.2 << 0.0;
        QTest::newRow("infinite") << infinity << 5.2 << 0.0;
    }

    void progress()
    {
        QFETCH(double, elapsed);
        QFETCH(double, period);
        QFETCH(double, expected);
        const double t = Loop::progress(elapsed, period);
        // The range is half open and checked without tolerance: a full period must come out as 0,
        // not 1. NaN would fail here as well, since both comparisons with it are false.
        QVERIFY2(t >= 0 && t < 1, qPrintable(QString::number(t)));
        QVERIFY2(std::abs(t - expected) < 1e-9, qPrintable(QString::number(t, 'g', 17)));
    }

    void easing_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("below") << -0.5 << 0.0;
        QTest::newRow("start") << 0.0 << 0.0;
        // The values fit the curve 3x² − 2x³: for 0.25 that is 0.1875 − 0.03125 = 0.15625. Input
        // outside 0 to 1 is held at the nearer end, and NaN gives 0.
        QTest::newRow("quarter") << 0.25 << 0.15625;
        QTest::newRow("half") << 0.5 << 0.5;
        QTest::newRow("end") << 1.0 << 1.0;
        QTest::newRow("above") << 3.0 << 1.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
    }

    void easing()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        QCOMPARE(Easing::ease(x), expected);
        // rise(a, d) reaches the same value at a + x·d.
        QCOMPARE(Easing::rise(0.10 + x * 0.28, 0.10, 0.28), Easing::ease((0.10 + x * 0.28 - 0.10) / 0.28));
    }

    // The shared demos count from the reference date, so any two agree and
    // a new one does not restart the loop.
    void sharedDemosCountFromTheReferenceDate()
    {
        ManualClock clock;
        SnipDemo first;
        AgentDemo agent;
        first.loop().setClock(clock.clock());
        agent.loop().setClock(clock.clock());
        *clock.now = Loop::referenceDate + 100 * 5.2 * 9 + 2.6;
        // Created after the clock has moved, so a loop that counted from its own creation would
        // disagree with the first one.
        SnipDemo second;
        second.loop().setClock(clock.clock());
        QCOMPARE(first.loop().progress(), second.loop().progress());
        // The time set is 4680 + 2.6 seconds past the reference date. 4680 is 900 periods of 5.2
        // and 520 periods of 9, so 2.6 seconds remain for both loops: half of the snip loop and
        // 2.6 / 9 of the agent loop.
        QVERIFY(std::abs(first.loop().progress() - 0.5) < 1e-6);
        QVERIFY(std::abs(agent.loop().progress() - 2.6 / 9) < 1e-6);

        // A clock set before the reference date shows the first frame.
        *clock.now = Loop::referenceDate - 3600;
        QCOMPARE(first.loop().progress(), 0.0);
    }

    void shortcutDemosCountFromTheirCreation()
    {
        ShortcutDemos demos(Shortcut::defaultSnip(), Shortcut::defaultQuick());
        // Still on the real clock here: a loop that starts at its creation has barely begun, while
        // one counting from the reference date could be anywhere.
        QVERIFY(demos.loop().progress() < 0.1);
        // Its rows run through the two halves of the loop.
        ManualClock clock;
        // The time is built from the loop's own start(), as this loop does not begin at the
        // reference date.
        clock.show(demos.loop(), demos.loop().start() + 0.25 * ShortcutDemos::period);
        QVERIFY(std::abs(demos.snipRow()->progress() - 0.5) < 1e-6);
        // A row's progress is twice the loop's, less one for the second row. At 0.25 the first row
        // is at 0.5 and the second at 0.5 − 1 = −0.5, which means its run has not begun.
        QVERIFY(std::abs(demos.searchRow()->progress() + 0.5) < 1e-6);
    }

    void agentStatus_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("fixed");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("status");
        const QString reading = QStringLiteral("Reading your last 4 captures from Trovella…");
        // At progress 0 one letter is already typed, so the request is not blank on the first
        // frame.
        QTest::newRow("start") << 0.0 << "T" << 0 << false << reading;
        QTest::newRow("typing") << 0.095 << "Trovella f" << 0 << false << reading;
        QTest::newRow("before the fixing starts") << 0.39 << "Trovella fix last 4" << 0 << false << reading;
        // The rows at 0.39 and 0.41 sit on either side of the change from reading to fixing.
        QTest::newRow("first card being fixed") << 0.41 << "Trovella fix last 4" << 0 << false
                                                << QStringLiteral("Fixing 1 of 4…");
        // While work goes on, the status names the card in hand, one more than the number fixed: 1
        // fixed reads as 2 of 4. Once 4 are fixed the count stops there and done turns true.
        QTest::newRow("second card being fixed") << 0.50 << "Trovella fix last 4" << 1 << false
                                                 << QStringLiteral("Fixing 2 of 4…");
        QTest::newRow("all fixed") << 0.80 << "Trovella fix last 4" << 4 << true << QStringLiteral("Fixed 4 of 4");
        QTest::newRow("resting") << 0.9 << "Trovella fix last 4" << 4 << true << QStringLiteral("Fixed 4 of 4");
    }

    void agentStatus()
    {
        QFETCH(double, t);
        QFETCH(QString, typed);
        QFETCH(int, fixed);
        QFETCH(bool, done);
        QFETCH(QString, status);
        QCOMPARE(AgentDemo::typedText(AgentDemo::defaultRequest(), t), typed);
        QCOMPARE(AgentDemo::fixedCount(4, t), fixed);
        const AgentDemo::Status shown = AgentDemo::status(4, t);
        QCOMPARE(shown.done, done);
        QCOMPARE(shown.text, status);
    }

    void shortcutKeys_data()
    {
        QTest::addColumn<Shortcut>("shortcut");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("default snip") << Shortcut::defaultSnip() << QStringList{"Ctrl", "Alt", "S"};
        // The modifier caps keep a fixed order, Ctrl, Alt, Shift, Super, and the key's label comes
        // last.
        QTest::newRow("all modifiers")
            << Shortcut{1, Shortcut::mask, QStringLiteral("S")} << QStringList{"Ctrl", "Alt", "Shift", "Super", "S"};
        QTest::newRow("long label is one cap")
            << Shortcut{49, Shortcut::control, QStringLiteral("Space")} << QStringList{"Ctrl", "Space"};
        QTest::newRow("modifiers only") << Shortcut{0, Shortcut::control | Shortcut::shift, QString()}
                                        << QStringList{"Ctrl", "Shift"};
    }

    void shortcutKeys()
    {
        QFETCH(Shortcut, shortcut);
        QFETCH(QStringList, keys);
        QCOMPARE(ShortcutDemo::keys(shortcut), keys);
    }

    void shortcutCaps()
    {
        // A several-letter key is one wider cap.
        ShortcutDemo letter(Shortcut{1, Shortcut::control, QStringLiteral("S")}, QStringLiteral("Snip"));
        ShortcutDemo space(Shortcut{49, Shortcut::control, QStringLiteral("Space")}, QStringLiteral("Snip"));
        // Both demos have the same modifier and caption, so the extra width comes from the key cap
        // alone. The 16 pixels keep a tiny difference from passing.
        QVERIFY(space.sizeHint().width() > letter.sizeHint().width() + 16);
        QCOMPARE(letter.accessibleName(), QStringLiteral("Ctrl+S: Snip"));
        // Pressed only inside the row's own run.
        QCOMPARE(ShortcutDemo::pressed(-1), 0.0);
        QCOMPARE(ShortcutDemo::pressed(1.5), 0.0);
        // Within the run, which goes from 0 to 1, the keys are fully down at 0.3 and up again by
        // 0.9.
        QCOMPARE(ShortcutDemo::pressed(0.3), 1.0);
        QCOMPARE(ShortcutDemo::pressed(0.9), 0.0);
    }

    // Under Reduce Motion each demo shows exactly the frame the animation
    // shows at its resting progress; other progresses look different.
    void restingFrameIsTheAnimatedOne_data()
    {
        QTest::addColumn<QString>("demo");
        QTest::addColumn<double>("other");
        QTest::newRow("snip") << "snip" << 0.3;
        QTest::newRow("agent") << "agent" << 0.3;
        QTest::newRow("shortcuts") << "shortcuts" << 0.12;
    }

    void restingFrameIsTheAnimatedOne()
    {
        QFETCH(QString, demo);
        QFETCH(double, other);
        std::unique_ptr<QWidget> widget;
        // Points into the widget made below, so it is valid for as long as the unique_ptr holds
        // that widget.
        Loop *loop = nullptr;
        if (demo == QLatin1String("snip")) {
            auto *snip = new SnipDemo;
            loop = &snip->loop();
            widget.reset(snip);
        } else if (demo == QLatin1String("agent")) {
            auto *agent = new AgentDemo;
            agent->resize(420, agent->height());
            loop = &agent->loop();
            widget.reset(agent);
        } else {
            auto *demos = new ShortcutDemos(Shortcut::defaultSnip(), Shortcut::defaultQuick());
            demos->adjustSize();
            loop = &demos->loop();
            widget.reset(demos);
        }
        ManualClock clock;
        // Seven whole periods are added so that the resting frame is reached in a later round, not
        // just the first. They drop out of the progress, which leaves resting().
        clock.show(*loop, loop->start() + 7 * loop->period() + loop->resting() * loop->period());
        const QImage animated = frameOf(*widget);
        clock.show(*loop, loop->start() + other * loop->period());
        const QImage elsewhere = frameOf(*widget);
        // The clock still stands at the other progress, so the resting frame can appear now only
        // if Reduce Motion overrides the clock.
        setMotion(false);
        const QImage resting = frameOf(*widget);

        QVERIFY(!resting.isNull());
        QCOMPARE(resting, animated);
        // Guards the comparison above, which a demo that draws the same picture at any progress
        // would also pass.
        QVERIFY(resting != elsewhere);
    }

    void ticksOnlyWhileVisibleWithMotion()
    {
        QWidget window;
        // The window is the demo's parent and deletes it, so there is no delete here.
        auto *demo = new SnipDemo(SnipDemo::defaultPhoto, &window);
        QVERIFY(!demo->loop().ticking());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(demo->loop().ticking());

        // Hidden with its window, and on its own.
        window.hide();
        QVERIFY(!demo->loop().ticking());
        // Looks at the timers themselves, since ticking() is just what the loop reports.
        QVERIFY(!anyTimerRuns(window));
        window.show();
        QTRY_VERIFY(demo->loop().ticking());
        demo->hide();
        QVERIFY(!demo->loop().ticking());
        demo->show();
        QVERIFY(demo->loop().ticking());

        // Minimised, nothing is drawn: no frames either.
        window.showMinimized();
        // Minimising goes through the window system and may take effect later, so it is polled;
        // hide() on the widget is checked at once.
        QTRY_VERIFY(!demo->loop().ticking());
        QVERIFY(!anyTimerRuns(window));
        window.showNormal();
        QTRY_VERIFY(demo->loop().ticking());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50); // the window's late expose events pass

        // Reduce Motion stops it at once and shows the resting frame.
        QSignalSpy frames(&demo->loop(), &Loop::frame);
        setMotion(false);
        QVERIFY(!demo->loop().ticking());
        QVERIFY(!anyTimerRuns(window));
        QCOMPARE(demo->loop().progress(), SnipDemo::resting);
        // Stopping emits exactly one frame, the one that brings the resting picture to the screen.
        // The count must still be 1 after the 60 ms wait, which a timer left running would break.
        QCOMPARE(frames.count(), 1);
        QTest::qWait(60);
        QCOMPARE(frames.count(), 1);
        // Shown again under Reduce Motion: still no timer.
        window.hide();
        window.show();
        QVERIFY(!anyTimerRuns(window));

        // Motion back on (or unknown) starts it at once.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window has to be exposed first, because the loop does not tick for a hidden window
        // even with motion on.
        setMotion(true);
        QVERIFY(demo->loop().ticking());
        // The spy still holds the frame from the stop, so passing 3 takes further frames from a
        // loop that really runs.
        QTRY_VERIFY(frames.count() > 3);
        // Going from on to unknown must not stop the loop: an unknown setting counts as motion
        // allowed.
        setMotion(std::nullopt);
        QVERIFY(demo->loop().ticking());
    }
};

QTEST_MAIN(DemoTests)
#include "tst_demos.moc"
