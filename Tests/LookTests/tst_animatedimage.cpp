#include "AnimatedImage.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

void writeImage(const QString &path, QColor colour)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "PNG"));
}

// Sets the URL and waits for its file to have been read.
bool load(AnimatedImage &view, const QString &path)
{
    QSignalSpy loaded(&view, &AnimatedImage::loaded);
    view.setUrl(QUrl::fromLocalFile(path));
    return loaded.wait(5000);
}

QColor shown(const AnimatedImage &view)
{
    const QImage image = view.currentImage();
    return image.isNull() ? QColor() : image.pixelColor(0, 0);
}

} // namespace

class AnimatedImageTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir_.isValid()); }

    // The file is read when the URL changes, never on an update with the same URL.
    void readsOnlyOnANewURL()
    {
        const QString first = dir_.filePath(QStringLiteral("first.png"));
        const QString second = dir_.filePath(QStringLiteral("second.png"));
        writeImage(first, Qt::red);
        writeImage(second, Qt::blue);
        AnimatedImage view;
        QVERIFY(load(view, first));
        QCOMPARE(shown(view), QColor(Qt::red));

        writeImage(first, Qt::green);
        QSignalSpy loaded(&view, &AnimatedImage::loaded);
        for (int i = 0; i < 3; ++i)
            view.setUrl(QUrl::fromLocalFile(first));
        QTest::qWait(50);
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(shown(view), QColor(Qt::red));

        QVERIFY(load(view, second));
        QCOMPARE(shown(view), QColor(Qt::blue));
        QVERIFY(load(view, first));
        QCOMPARE(shown(view), QColor(Qt::green));
    }

    // A large picture still decoding when the view moves on never shows.
    void replacedBeforeItsDecodeFinished()
    {
        const QString large = dir_.filePath(QStringLiteral("large.png"));
        const QString small = dir_.filePath(QStringLiteral("small.png"));
        QImage big(4000, 3000, QImage::Format_RGB32);
        big.fill(Qt::red);
        QVERIFY(big.save(large));
        writeImage(small, Qt::blue);
        AnimatedImage view;
        QSignalSpy loaded(&view, &AnimatedImage::loaded);
        view.setUrl(QUrl::fromLocalFile(large));
        view.setUrl(QUrl::fromLocalFile(small));
        QVERIFY(loaded.wait(10000));
        QCOMPARE(shown(view), QColor(Qt::blue));
        QTest::qWait(500);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(shown(view), QColor(Qt::blue));
    }

    void missingFileStaysEmpty()
    {
        const QString path = dir_.filePath(QStringLiteral("later.png"));
        AnimatedImage view;
        QVERIFY(load(view, path));
        QVERIFY(view.currentImage().isNull());
        // Not tried again while the URL stays the same.
        writeImage(path, Qt::red);
        QSignalSpy loaded(&view, &AnimatedImage::loaded);
        view.setUrl(QUrl::fromLocalFile(path));
        QTest::qWait(50);
        QCOMPARE(loaded.count(), 0);
        QVERIFY(view.currentImage().isNull());
    }

    // A FIFO in place of the asset never holds the view or the UI thread.
    void fifoIsNotRead()
    {
        const QString path = dir_.filePath(QStringLiteral("fifo.gif"));
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        AnimatedImage view;
        QVERIFY(load(view, path));
        QVERIFY(view.currentImage().isNull());
    }

    void fitsItsFrame()
    {
        const QString path = dir_.filePath(QStringLiteral("wide.png"));
        writeImage(path, Qt::red);
        QWidget host;
        auto *view = new AnimatedImage(&host);
        QVERIFY(load(*view, path));
        // A frame smaller than the image is allowed; the image is scaled to fit, aspect kept.
        view->setGeometry(0, 0, 20, 190);
        QImage out(20, 190, QImage::Format_ARGB32);
        out.fill(Qt::transparent);
        view->render(&out, QPoint(), QRegion(), QWidget::RenderFlags());
        QCOMPARE(out.pixelColor(10, 95), QColor(Qt::red));
        QCOMPARE(out.pixelColor(10, 5).alpha(), 0);
        QCOMPARE(out.pixelColor(10, 184).alpha(), 0);
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(AnimatedImageTest)
#include "tst_animatedimage.moc"
