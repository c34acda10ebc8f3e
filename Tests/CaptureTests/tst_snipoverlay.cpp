// The selection overlay on a screen with a device pixel ratio of 2.

#include "SnipOverlay.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Every pixel its own colour, so a crop shows exactly where it was cut.
QImage pattern(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    // Red and green hold the coordinates modulo 256, blue the number of whole 256s in each. Pixel
    // (700, 300) gets red 188, green 44 and blue 2 * 16 + 1 = 33. Colours stay unique up to 4096
    // pixels a side.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    return image;
}

// The geometry is in points and the image in pixels: 400 × 400 points at a ratio of 2 give an
// image of 800 × 800.
ScreenGrab grabOf(QScreen *screen)
{
    return {screen, pattern(screen->geometry().size() * screen->devicePixelRatio())};
}

} // namespace

// Most slots show an overlay on the offscreen screen and send it mouse and key events; cancels()
// goes through select(), which creates the overlays itself. The expected numbers rest on the
// screen size and the ratio that main() sets up.
class TestSnipOverlay : public QObject {
    Q_OBJECT

private slots:
    void coversItsScreen()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        // Checked first because the pixel values in the other tests are worked out for this ratio.
        QCOMPARE(screen->devicePixelRatio(), 2.0);
        SnipOverlay overlay(grabOf(screen));
        QCOMPARE(overlay.geometry(), screen->geometry());
        QCOMPARE(overlay.targetScreen(), screen);
        const Qt::WindowFlags flags = overlay.windowFlags();
        QVERIFY(flags & Qt::FramelessWindowHint);
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QVERIFY(flags & Qt::BypassWindowManagerHint);
        QCOMPARE(overlay.cursor().shape(), Qt::CrossCursor);
    }

    // A drag in points gives the region in pixels of the grab, cut from it.
    void dragGivesPixels_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("pixels");
        // Each value is doubled: 5 and 6 become 10 and 12, and the 50 × 25 points dragged become
        // 100 × 50 pixels.
        QTest::newRow("down and right") << QPoint(5, 6) << QPoint(55, 31) << QRect(10, 12, 100, 50);
        // The same corners in reverse order must give the same rectangle, not one with a negative
        // size.
        QTest::newRow("up and left") << QPoint(55, 31) << QPoint(5, 6) << QRect(10, 12, 100, 50);
        // The drag ends at 900 but the screen at 400, so 50 points are left from 350 on, which is
        // 100 pixels from 700.
        QTest::newRow("past the edge is clipped") << QPoint(350, 350) << QPoint(900, 900)
                                                  << QRect(700, 700, 100, 100);
    }
    void dragGivesPixels()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, pixels);
        QScreen *screen = QGuiApplication::primaryScreen();
        // The clipped row depends on this size.
        QCOMPARE(screen->geometry().size(), QSize(400, 400));
        const ScreenGrab grab = grabOf(screen);
        SnipOverlay overlay(grab);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        QSignalSpy selected(&overlay, &SnipOverlay::selected);
        QTest::mousePress(&overlay, Qt::LeftButton, {}, from);
        QTest::mouseMove(&overlay, (from + to) / 2);
        // The last move stops halfway, so the release has to bring the final corner itself.
        QTest::mouseRelease(&overlay, Qt::LeftButton, {}, to);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(overlay.pixelSelection(), pixels);
        const std::optional<QImage> cropped = overlay.cropped();
        QVERIFY(cropped);
        // Since no two pixels of the pattern are alike, a crop that is off by a single pixel does
        // not compare equal.
        QCOMPARE(*cropped, grab.image.copy(pixels));
    }

    // The hint names the keys and the selection's size in pixels, and moves
    // to the bottom when the selection reaches under it.
    void hintStaysOffTheSelection_data()
    {
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<bool>("atTop");
        QTest::newRow("no selection") << QRectF() << true;
        QTest::newRow("selection in the middle") << QRectF(100, 150, 200, 100) << true;
        QTest::newRow("selection at the top") << QRectF(120, 10, 160, 60) << false;
        // The top is the usual place, so a selection that touches only the bottom leaves the hint
        // where it is.
        QTest::newRow("selection at the bottom") << QRectF(120, 330, 160, 60) << true;
        // The selection covers the top and most of the height, so the hint goes to the bottom. At
        // 350 high this row is left out of the overlap check below, and only the side is tested.
        QTest::newRow("mostly at the top, reaching the bottom") << QRectF(100, 0, 200, 350) << false;
    }
    void hintStaysOffTheSelection()
    {
        QFETCH(QRectF, selection);
        QFETCH(bool, atTop);
        const QRectF bounds(0, 0, 400, 400);
        // A static function on plain rectangles, so no window is needed. A hint 300 wide in bounds
        // of 400 leaves 50 on either side.
        const QRectF hint = SnipOverlay::hintRect(bounds, selection, QSizeF(300, 32));
        QVERIFY(bounds.contains(hint));
        QCOMPARE(hint.center().x(), bounds.center().x());
        // At the top means that the hint's upper edge lies above the middle, 200 here.
        QCOMPARE(hint.top() < bounds.center().y(), atTop);
        if (!selection.isEmpty() && selection.height() < 300)
            QVERIFY(!hint.intersects(selection));
    }
    void hintShowsTheSize()
    {
        SnipOverlay overlay(grabOf(QGuiApplication::primaryScreen()));
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        QCOMPARE(overlay.hintText(), QStringLiteral("Drag to snip • Esc to cancel"));
        QTest::mousePress(&overlay, Qt::LeftButton, {}, QPoint(5, 6));
        // The button is still down, so the size has to follow the drag and not wait for the
        // release.
        QTest::mouseMove(&overlay, QPoint(55, 31));
        // Pixels of the grab, at the screen's ratio of 2.
        QCOMPARE(overlay.hintText(), QStringLiteral("Drag to snip • Esc to cancel   100 × 50"));
    }

    void clickWithoutDragKeepsWaiting()
    {
        SnipOverlay overlay(grabOf(QGuiApplication::primaryScreen()));
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        QSignalSpy selected(&overlay, &SnipOverlay::selected);
        QSignalSpy cancelled(&overlay, &SnipOverlay::cancelled);
        // Press and release at one point select nothing. That is neither a choice nor a cancel, so
        // the overlay stays open for another try.
        QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(selected.size(), 0);
        QCOMPARE(cancelled.size(), 0);
        QVERIFY(!overlay.cropped());
    }

    void cancels_data()
    {
        QTest::addColumn<bool>("rightClick");
        QTest::newRow("Esc") << false;
        QTest::newRow("right click") << true;
    }
    void cancels()
    {
        QFETCH(bool, rightClick);
        bool sawOverlay = false;
        // select() returns only once the overlay is done, so the input has to be queued before the
        // call and is delivered by the event loop that runs inside it.
        QTimer::singleShot(0, this, [&] {
            // The test has no pointer to the overlay that select() creates, so it looks through
            // the application's windows.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *overlay = qobject_cast<SnipOverlay *>(w); overlay && overlay->isVisible()) {
                    sawOverlay = true;
                    // A drag is begun first, so the cancel comes with a selection already on
                    // screen and the left button held; that selection must not be returned.
                    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(10, 10));
                    QTest::mouseMove(overlay, QPoint(60, 60));
                    if (rightClick)
                        QTest::mouseClick(overlay, Qt::RightButton, {}, QPoint(60, 60));
                    else
                        QTest::keyClick(overlay, Qt::Key_Escape);
                }
        });
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(!SnipOverlay::select({grabOf(screen)}));
        // Without this the test would also pass if select() gave up before showing anything.
        QVERIFY(sawOverlay);
        // An overlay object may still exist at this point, but it must not cover the screen any
        // longer.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<SnipOverlay *>(w))
                QVERIFY(!w->isVisible());
    }

    void nothingToShow()
    {
        // Nothing is queued here to close an overlay, so both calls have to return by themselves:
        // one gets no screens, the other a screen whose image is null.
        QVERIFY(!SnipOverlay::select({}));
        QVERIFY(!SnipOverlay::select({ScreenGrab{QGuiApplication::primaryScreen(), QImage()}}));
    }
};

int main(int argc, char **argv)
{
    // The offscreen screen is 800 × 800 pixels: 400 × 400 points at 2.
    qputenv("QT_SCALE_FACTOR", "2");
    // Created after the variable is set, because Qt reads the scale factor while the application
    // starts; that order is why this file has its own main().
    QApplication app(argc, argv);
    TestSnipOverlay test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_snipoverlay.moc"
