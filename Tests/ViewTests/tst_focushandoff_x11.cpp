#include "X11FocusHandoff.h"

#include <QProcess>
#include <QWidget>
#include <QtTest>

// The focus request of a panel opened by a click must carry that click's
// time; a strict window manager refuses requests stamped earlier.
class FocusHandoffX11Test : public QObject {
    Q_OBJECT

private slots:
    void clickStampsTheInputTime()
    {
        auto handoff = X11FocusHandoff::create();
        QVERIFY2(handoff, "needs an X11 display");
        QWidget window;
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const uint32_t before = handoff->lastInputTime();
        QTest::qWait(20);

        const QPoint centre = window.mapToGlobal(QPoint(100, 60));
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY(xdotool.waitForFinished(5000));
        QCOMPARE(xdotool.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(handoff->lastInputTime() > before, 5000);
    }
};

QTEST_MAIN(FocusHandoffX11Test)
#include "tst_focushandoff_x11.moc"
