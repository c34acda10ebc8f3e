#include "AnimatedImage.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void writeImage(const QString &path, QColor colour)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "PNG"));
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
        view.setUrl(QUrl::fromLocalFile(first));
        QCOMPARE(shown(view), QColor(Qt::red));

        writeImage(first, Qt::green);
        for (int i = 0; i < 3; ++i)
            view.setUrl(QUrl::fromLocalFile(first));
        QCOMPARE(shown(view), QColor(Qt::red));

        view.setUrl(QUrl::fromLocalFile(second));
        QCOMPARE(shown(view), QColor(Qt::blue));
        view.setUrl(QUrl::fromLocalFile(first));
        QCOMPARE(shown(view), QColor(Qt::green));
    }

    void missingFileStaysEmpty()
    {
        const QString path = dir_.filePath(QStringLiteral("later.png"));
        AnimatedImage view(QUrl::fromLocalFile(path));
        QVERIFY(view.currentImage().isNull());
        // Not tried again while the URL stays the same.
        writeImage(path, Qt::red);
        view.setUrl(QUrl::fromLocalFile(path));
        QVERIFY(view.currentImage().isNull());
    }

    void fitsItsFrame()
    {
        const QString path = dir_.filePath(QStringLiteral("wide.png"));
        writeImage(path, Qt::red);
        QWidget host;
        auto *view = new AnimatedImage(QUrl::fromLocalFile(path), &host);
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
