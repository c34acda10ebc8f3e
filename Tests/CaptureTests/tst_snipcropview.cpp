/*
 * Checks how the crop view scales an image, turns a selection in view points into image pixels,
 * follows a mouse drag and returns a crop from its modal panel. The scale and the pixel conversion
 * are pure calculations, tested from tables without a widget. The drag case sends mouse events
 * straight to a view, while the panel case has to queue its input first, because select() doesn't
 * return until the panel closes.
 */
#include "SnipCropView.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestSnipCropView : public QObject {
    Q_OBJECT

private slots:
    void displayScale_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSizeF>("visible");
        QTest::addColumn<double>("scale");
        QTest::newRow("small image is never enlarged") << QSize(400, 300) << QSizeF(1440, 875) << 1.0;
        // The image may take 90% of the visible width and 85% of its height: 1440 × 0.9 = 1296 and
        // 875 × 0.85 = 743.75. Here 1296 / 5120 = 0.253 is below 743.75 / 2880 = 0.258, and the
        // smaller one wins.
        QTest::newRow("5K on a laptop, width bound") << QSize(5120, 2880) << QSizeF(1440, 875) << 1296.0 / 5120;
        // The height gives 743.75 / 4000 = 0.186, far below the 1.296 that the width would allow.
        QTest::newRow("tall image, height bound") << QSize(1000, 4000) << QSizeF(1440, 875) << 743.75 / 4000;
    }
    void displayScale()
    {
        QFETCH(QSize, pixels);
        QFETCH(QSizeF, visible);
        QFETCH(double, scale);
        QCOMPARE(SnipCropView::displayScale(pixels, visible), scale);
    }

    void pixelRect_data()
    {
        // For "made whole" the left edge 10.2 × 2 = 20.4 becomes 20 and the right edge 60.3 × 2 =
        // 120.6 becomes 121, hence a width of 101.
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<QRect>("pixels");
        // A 400 × 300 view over an 800 × 600 image: two pixels a point.
        QTest::newRow("made whole") << QRectF(10.2, 10.2, 50.1, 50.1) << QRect(20, 20, 101, 101);
        // Doubled, the selection would run from 780 to 820 and from 580 to 620; the image ends at
        // 800 and 600, which leaves 20 × 20.
        QTest::newRow("clipped to the image") << QRectF(390, 290, 20, 20) << QRect(780, 580, 20, 20);
        // A selection without width gives a null rectangle, even though it has a height.
        QTest::newRow("empty") << QRectF(10, 10, 0, 5) << QRect();
    }
    void pixelRect()
    {
        QFETCH(QRectF, selection);
        QFETCH(QRect, pixels);
        QCOMPARE(SnipCropView::pixelRect(selection, QSizeF(400, 300), QSize(800, 600)), pixels);
    }

    void dragging()
    {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::gray);
        // The view is as large as the image, so points and pixels are the same here.
        SnipCropView view(image, QSize(200, 100));
        view.show();
        QSignalSpy selected(&view, &SnipCropView::selected);

        // A click without a drag keeps the panel open.
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(selected.count(), 0);
        QVERIFY(view.selection().isEmpty());

        // Right-bottom to left-top, leaving the view: clipped to its edges.
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(150, 80));
        QTest::mouseMove(&view, QPoint(-20, -30));
        // The selection follows the pointer while the button is down, and is kept with a positive
        // size although the drag runs backwards.
        QCOMPARE(view.selection(), QRectF(0, 0, 150, 80));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(20, 30));
        // The release point counts, not the last move: 150 − 20 = 130 wide and 80 − 30 = 50 high.
        QCOMPARE(view.selection(), QRectF(20, 30, 130, 50));
        QCOMPARE(selected.count(), 1);
    }

    // The modal panel: a drag returns the crop in full-image pixels, Esc
    // returns nothing.
    void select_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QSize>("size");
        // From (10, 10) to (70, 50) is 60 × 40.
        QTest::newRow("drag") << false << QSize(60, 40);
        QTest::newRow("escape") << true << QSize();
    }
    void select()
    {
        QFETCH(bool, escape);
        QFETCH(QSize, size);
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        // Has to be queued before select() is called, and runs inside the panel's own event loop.
        QTimer::singleShot(50, [escape] {
            SnipCropView *view = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (!view && w->isVisible())
                    view = w->findChild<SnipCropView *>();
            // A failed check leaves only this lambda. The panel then stays open until the second
            // timer rejects it.
            QVERIFY(view);
            QCOMPARE(view->window()->windowTitle(), QStringLiteral("Drag to snip • Esc to cancel"));
            if (escape) {
                QTest::keyClick(view, Qt::Key_Escape);
                return;
            }
            // At scale 1 a view point is an image pixel.
            QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 10));
            QTest::mouseMove(view, QPoint(40, 30));
            QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(70, 50));
        });
        // Should the drag go wrong, the panel still closes.
        QTimer::singleShot(5000, [] {
            // A rejected panel gives no crop, so in the drag row the has_value() check fails
            // instead of the test hanging.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                    d->reject();
        });
        const std::optional<QImage> crop = SnipCropView::select(image);
        QCOMPARE(crop.has_value(), !escape);
        if (crop)
            QCOMPARE(crop->size(), size);
    }
};

QTEST_MAIN(TestSnipCropView)
#include "tst_snipcropview.moc"
