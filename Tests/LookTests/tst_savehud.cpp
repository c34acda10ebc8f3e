#include "AppServices.h"
#include "Appearance.h"
#include "SaveHUD.h"
#include "TrovellaPaths.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

Item snip(const QString &id)
{
    Item item;
    item.id = id;
    item.kind = ItemKind::image;
    item.method = CaptureMethod::snip;
    item.title = QStringLiteral("Snip");
    return item;
}

HUDView *cardView()
{
    QWidget *panel = SaveHUD::shared().panel();
    return panel ? panel->findChild<HUDView *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(ColorScheme)

// Timings run on real timers; the margins are wide, the order is what is checked.
class SaveHUDTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        qputenv("TROVELLA_HOME", home_.path().toUtf8());
        AppServices::shared().openLibraryWindow = [this] { ++opened_; };
    }

    void cleanup()
    {
        // Let any card finish hiding before the next case.
        if (QWidget *panel = SaveHUD::shared().panel())
            QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 5000);
    }

    void placedInsideTheScreenCorner()
    {
        auto &hud = SaveHUD::shared();
        QCOMPARE(hud.panel(), nullptr);
        hud.show(snip(QStringLiteral("k222222222")));
        QWidget *panel = hud.panel();
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->size(), QSize(320, 72));
        QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(panel->x() + panel->width(), visible.x() + visible.width() - 20);
        QCOMPARE(panel->y() + panel->height(), visible.y() + visible.height() - 20);
        // Fades in from transparent.
        QVERIFY(panel->windowOpacity() < 1.0);
        QTRY_COMPARE(panel->windowOpacity(), 1.0);
    }

    void aSecondShowRestartsTheTimer()
    {
        auto &hud = SaveHUD::shared();
        QElapsedTimer clock;
        clock.start();
        hud.show(snip(QStringLiteral("k222222222")));
        QWidget *panel = hud.panel();
        QTest::qWait(1000);
        hud.show(snip(QStringLiteral("k333333333")));
        const qint64 second = clock.elapsed();
        QCOMPARE(panel, hud.panel()); // one reused window
        // Past 2.6 s after the first show the card for the second snip is still up.
        QTest::qWait(int(2600 + 300 - clock.elapsed()));
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->findChildren<HUDView *>().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 3000);
        QVERIFY(clock.elapsed() >= second + 2600);
    }

    // A show while the card fades out must not be hidden by the end of that fade.
    void showDuringFadeOutStays()
    {
        auto &hud = SaveHUD::shared();
        hud.show(snip(QStringLiteral("k222222222")));
        QWidget *panel = hud.panel();
        QTRY_COMPARE(panel->windowOpacity(), 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(panel->windowOpacity() < 0.9, 4000); // fading out
        QVERIFY(panel->isVisible());
        hud.show(snip(QStringLiteral("k333333333")));
        QTest::qWait(600);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->windowOpacity(), 1.0);
    }

    void checkMarkIsGreen_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<QColor>("green");
        QTest::newRow("light") << ColorScheme::light << QColor(0x28CD41);
        QTest::newRow("dark") << ColorScheme::dark << QColor(0x32D74B);
    }

    void checkMarkIsGreen()
    {
        QFETCH(ColorScheme, scheme);
        QFETCH(QColor, green);
        HUDView view(snip(QStringLiteral("k222222222")), [] {});
        Appearance::setWidgetScheme(&view, scheme);
        QImage image(view.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        view.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        // The mark sits right of the 64-pixel thumbnail, past the 12-pixel inset and gap.
        // Its strokes are thin, so its pixels mix the green with the card behind: the
        // most covered one must be such a mix of exactly that green.
        const int left = 12 + 64 + 12;
        const QColor card = image.pixelColor(left + 8, 5);
        QColor mark = card;
        for (int y = 12; y < image.height() - 12; ++y)
            for (int x = left; x < left + 16; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.green() - c.red() > mark.green() - mark.red())
                    mark = c;
            }
        const qreal coverage = qreal(mark.green() - card.green()) / (green.green() - card.green());
        QVERIFY2(coverage > 0.5 && coverage <= 1.02, qPrintable(mark.name()));
        const auto mixed = [&](int ink, int behind) { return coverage * ink + (1 - coverage) * behind; };
        QVERIFY2(qAbs(mark.red() - mixed(green.red(), card.red())) <= 4, qPrintable(mark.name()));
        QVERIFY2(qAbs(mark.blue() - mixed(green.blue(), card.blue())) <= 4, qPrintable(mark.name()));
    }

    void clickOpensTheLibrary()
    {
        auto &hud = SaveHUD::shared();
        hud.show(snip(QStringLiteral("k222222222")));
        const int before = opened_;
        // The transparent rounded corner counts as the card.
        QTest::mouseClick(cardView(), Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(opened_, before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!hud.panel()->isVisible(), 1000);
    }

private:
    QTemporaryDir home_;
    int opened_ = 0;
};

QTEST_MAIN(SaveHUDTest)
#include "tst_savehud.moc"
