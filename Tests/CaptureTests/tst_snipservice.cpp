/*
 * Drives a SnipService from snip() to its end with a fake screen capture, a fake source of the
 * front app and a test library whose pasteboard can be inspected. Each test builds its own Rig,
 * starts a snip, then plays the capture's part: a picture, screens, a file, a cancel or a failure.
 * A picture that is kept goes through the selection hook if it was grabbed, is prepared in the
 * background, and ends on the pasteboard and in the library. Tests therefore wait for running() to
 * turn false and settle the library before they count items.
 */
#include "ActiveApplicationSource.h"
#include "AppServices.h"
#include "CaptureFixtures.h"
#include "ScreenCapture.h"
#include "SnipService.h"
#include "FakeActiveApplicationSource.h"
#include "FakeScreenCapture.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTimer>

namespace {

// The app in front when a Rig is made; tests expect its localized name, "Text Editor", as the
// stored item's source.
RunningApplication editor()
{
    RunningApplication a;
    a.bundleID = QStringLiteral("org.gnome.TextEditor");
    a.localizedName = QStringLiteral("Text Editor");
    return a;
}

// A picture that compresses badly, so encoding it takes a while.
QImage noisyImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on every run, so encoding time and file size do not
    // vary with the data.
    QRandomGenerator random(20);
    for (int y = 0; y < h; ++y) {
        // RGB32 holds one 32-bit value per pixel, so a row can be filled as quint32. The pointer
        // is fetched anew for each row, and the top byte is forced to 0xff, the value this format
        // expects there.
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

} // namespace

class TestSnipService : public QObject {
    Q_OBJECT

    struct Rig {
        // Members are destroyed in reverse order, so the service goes before the pasteboard, store
        // and app source it was given. Keep `snipper` below them: its destructor can still write a
        // pending snip.
        TestLibrary lib;
        FakeActiveApplicationSource apps;
        // Not owned: the object is handed to the service, and this pointer is for playing the
        // desktop's part while the service lives.
        FakeScreenCapture *capture = nullptr;
        std::unique_ptr<SnipService> snipper;
        int ownWrites = 0;
        QList<QImage> shown;  // what the region step was given

        Rig()
        {
            auto c = std::make_unique<FakeScreenCapture>();
            // Taken before the move below, after which `c` is null.
            capture = c.get();
            snipper = std::make_unique<SnipService>(*lib.store, std::move(c), &apps, &lib.pasteboard);
            // Counts how often a pasteboard change is recorded as the app's own. The lambda holds
            // `this`, so a Rig must stay where it was built.
            lib.store->onOwnPasteboardWrite = [this] { ++ownWrites; };
            apps.setFrontmost(editor());
        }
    };

private slots:
    // The second snip() must not reach the capture, so starts() stays at 1. Cancelling ends the
    // first snip, and only then does another call raise it to 2.
    void oneSnipAtATime()
    {
        Rig rig;
        rig.snipper->snip();
        QVERIFY(rig.snipper->running());
        rig.snipper->snip();
        QCOMPARE(rig.capture->starts(), 1);
        rig.capture->cancel();
        QVERIFY(!rig.snipper->running());
        rig.snipper->snip();
        QCOMPARE(rig.capture->starts(), 2);
    }

    void cropOfGrabbedScreen()
    {
        Rig rig;
        rig.snipper->selectRegion = [&](const QImage &image, QScreen *) -> std::optional<QImage> {
            rig.shown << image;
            // Position 10,20 and size 30x40 inside the 200x100 grab; the stored item must measure
            // 30x40, not the size of the whole grab.
            return image.copy(10, 20, 30, 40);
        };
        rig.snipper->snip();
        // The app in front when the snip began is the source, not the one
        // in front when the picture arrives.
        RunningApplication other;
        other.bundleID = QStringLiteral("firefox");
        rig.apps.activate(other);
        rig.capture->finishWithImage(filledImage(200, 100, Qt::darkCyan));
        // The cropped picture is encoded off this thread, so the snip is still running when
        // finishWithImage() returns.
        QTRY_VERIFY(!rig.snipper->running());
        QVERIFY(!rig.snipper->pickerSource());
        rig.lib.settle();

        const QList<Item> items = rig.lib.allItems();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().method, CaptureMethod::snip);
        QCOMPARE(QSize(int(items.first().width), int(items.first().height)), QSize(30, 40));
        QCOMPARE(items.first().sourceApp, std::optional<QString>(QStringLiteral("Text Editor")));
        QCOMPARE(rig.lib.store->selectedID(), items.first().id);
        QCOMPARE(rig.ownWrites, 1);
        QCOMPARE(rig.lib.pasteboard.formats(), QStringList{QStringLiteral("image/png")});
        // The pasteboard and the library must hold the same PNG, byte for byte, not two separate
        // encodings of the picture.
        QFile asset(*items.first().assetPath());
        QVERIFY(asset.open(QIODevice::ReadOnly));
        QCOMPARE(*rig.lib.pasteboard.data(QStringLiteral("image/png")), asset.readAll());
    }

    // The app in front when a snip began, found only after it began: it is
    // that snip's source, never a later snip's.
    void sourceFoundAfterTheStart_data()
    {
        QTest::addColumn<bool>("nextSnip");
        QTest::addColumn<QString>("source");
        QTest::newRow("found during the snip") << false << QStringLiteral("Text Editor");
        QTest::newRow("found during the next snip") << true << QStringLiteral("Firefox");
    }
    void sourceFoundAfterTheStart()
    {
        QFETCH(bool, nextSnip);
        QFETCH(QString, source);
        Rig rig;
        rig.snipper->selectRegion = [](const QImage &image, QScreen *) { return std::optional<QImage>(image); };
        // No front app is known yet but a lookup is under way, so the snip starts without a
        // source.
        rig.apps.setFrontmost(std::nullopt);
        rig.apps.startResolving();
        rig.snipper->snip();
        QVERIFY(!rig.snipper->pickerSource());
        if (nextSnip) {
            rig.capture->cancel();
            QVERIFY(!rig.snipper->running());
            RunningApplication firefox;
            firefox.bundleID = QStringLiteral("firefox");
            firefox.localizedName = QStringLiteral("Firefox");
            rig.apps.setFrontmost(firefox);
            rig.snipper->snip();
        }
        // The late answer to the first lookup. With one snip it fills the missing source; in the
        // second row that snip was cancelled and the running one already has Firefox, which must
        // stay.
        rig.apps.findFrontmost(editor());
        RunningApplication other;
        other.bundleID = QStringLiteral("org.example.Other");
        // A later switch to another app must not replace the source in either row.
        rig.apps.activate(other);
        rig.capture->finishWithImage(filledImage(20, 10, Qt::blue));
        QTRY_VERIFY(!rig.snipper->running());
        rig.lib.settle();
        const QList<Item> items = rig.lib.allItems();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().sourceApp, std::optional<QString>(source));
    }

    // Grabbing the screen itself: the window the snip came from leaves the
    // screen before the grab and comes back after; every screen is offered.
    void screenGrabClearsOwnWindow_data()
    {
        QTest::addColumn<bool>("fromOwnWindow");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("from the library window, region chosen") << true << true;
        QTest::newRow("from the library window, cancelled") << true << false;
        // A menu of ours in focus closes by itself; the window stays.
        QTest::newRow("from a menu") << false << true;
    }
    void screenGrabClearsOwnWindow()
    {
        QFETCH(bool, fromOwnWindow);
        QFETCH(bool, chosen);
        Rig rig;
        rig.capture->setGrabsScreen(true);
        // A popup stands in for the menu: it has the focus as the window does, but the service
        // must leave it alone.
        QWidget window(nullptr, fromOwnWindow ? Qt::Window : Qt::Popup);
        window.resize(120, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QTRY_COMPARE(QGuiApplication::focusWindow(), window.windowHandle());
        // Starts as true so that the rows with our own window fail if the selection step never
        // runs.
        bool visibleDuringSelection = true;
        QList<ScreenGrab> offered;
        rig.snipper->selectOnScreens = [&](const QList<ScreenGrab> &grabs) -> std::optional<QImage> {
            visibleDuringSelection = window.isVisible();
            offered = grabs;
            return chosen ? std::optional<QImage>(grabs.first().image.copy(5, 5, 20, 10)) : std::nullopt;
        };
        rig.snipper->snip();
        // The window must already be hidden when snip() returns, before any picture exists;
        // otherwise it would be in the grab.
        QCOMPARE(window.isVisible(), !fromOwnWindow);
        // Two screens of different sizes, the second without a QScreen, and both must reach the
        // selection step.
        const QList<ScreenGrab> grabs{{QGuiApplication::primaryScreen(), filledImage(200, 100, Qt::darkCyan)},
                                      {nullptr, filledImage(80, 60, Qt::red)}};
        rig.capture->finishWithScreens(grabs);
        // Checked without waiting: the selection runs inside finishWithScreens(), while the window
        // is still away.
        QCOMPARE(visibleDuringSelection, !fromOwnWindow);
        QCOMPARE(offered.size(), 2);
        QTRY_VERIFY(window.isVisible());
        QTRY_VERIFY(!rig.snipper->running());
        rig.lib.settle();
        const QList<Item> items = rig.lib.allItems();
        QCOMPARE(items.size(), chosen ? 1 : 0);
        if (chosen)
            QCOMPARE(QSize(int(items.first().width), int(items.first().height)), QSize(20, 10));
    }

    // An empty optional from the selection step ends the snip with neither a library item nor a
    // pasteboard write.
    void cancelledSelectionStoresNothing()
    {
        Rig rig;
        rig.snipper->selectRegion = [](const QImage &, QScreen *) { return std::optional<QImage>(); };
        rig.snipper->snip();
        rig.capture->finishWithImage(filledImage(50, 50, Qt::red));
        rig.lib.settle();
        QVERIFY(rig.lib.allItems().isEmpty());
        QCOMPARE(rig.lib.pasteboard.writes(), 0);
        QVERIFY(!rig.snipper->running());
    }

    // What the desktop's screenshot tool left behind: a file, an empty
    // file, nothing but a clipboard change, or nothing.
    void desktopTool_data()
    {
        QTest::addColumn<QString>("file");       // "", "png", "empty", "garbage"
        QTest::addColumn<QString>("clipboard");  // "", "png", "tiff", "png+text", "text"
        QTest::addColumn<bool>("stored");
        // Writes made by the service, not by the tool: a picture the tool put on the clipboard
        // itself is stored with 0 writes, one that came as a file needs 1.
        QTest::addColumn<int>("clipboardWrites");

        QTest::newRow("file written") << "png" << "" << true << 1;
        QTest::newRow("empty file") << "empty" << "" << false << 0;
        QTest::newRow("undecodable file, text copied meanwhile") << "garbage" << "text" << false << 0;
        QTest::newRow("sent to the clipboard") << "" << "png" << true << 0;
        QTest::newRow("sent to the clipboard as tiff") << "" << "tiff" << true << 0;
        // Text next to the picture marks an ordinary copy made during the snip, so it must not be
        // taken for the tool's output.
        QTest::newRow("text copied meanwhile") << "" << "png+text" << false << 0;
        QTest::newRow("cancelled") << "" << "" << false << 0;
    }
    void desktopTool()
    {
        QFETCH(QString, file);
        QFETCH(QString, clipboard);
        QFETCH(bool, stored);
        QFETCH(int, clipboardWrites);

        Rig rig;
        rig.snipper->snip();
        const QImage picture = filledImage(12, 8, Qt::magenta);
        // The content is set after snip(), so it counts as a change made while the snip was
        // running.
        if (clipboard == u"png")
            rig.lib.pasteboard.setContent({{QStringLiteral("image/png"), encodedImage(picture)}});
        else if (clipboard == u"tiff")
            rig.lib.pasteboard.setContent({{QStringLiteral("image/tiff"), encodedImage(picture, "TIFF")}});
        else if (clipboard == u"png+text")
            rig.lib.pasteboard.setContent(
                {{QStringLiteral("image/png"), encodedImage(picture)}, {QStringLiteral("text/plain"), "words"}});
        else if (clipboard == u"text")
            rig.lib.pasteboard.setContent({{QStringLiteral("text/plain"), "words"}});

        const QString path = rig.lib.dir.filePath(QStringLiteral("shot.png"));
        if (!file.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // For "empty" neither branch writes, which leaves a file of zero bytes.
            if (file == u"png")
                f.write(encodedImage(picture));
            else if (file == u"garbage")
                f.write("not a picture");
            f.close();
            rig.capture->finishWithFile(path);
        } else {
            // A tool that only fills the clipboard also ends in a cancel, so the service has to
            // look at the clipboard before it treats the snip as given up.
            rig.capture->cancel();
        }
        QTRY_VERIFY(!rig.snipper->running());
        rig.lib.settle();

        QCOMPARE(rig.lib.allItems().size(), stored ? 1 : 0);
        QCOMPARE(rig.lib.pasteboard.writes(), clipboardWrites);
        // Recorded as ours even when the tool did the writing: "png" on the clipboard gives 0
        // writes but 1 own write.
        QCOMPARE(rig.ownWrites, stored ? 1 : 0);
        // The tool's file is removed in the failing rows too, whether it was empty or undecodable.
        QVERIFY(!QFile::exists(path));
        QVERIFY(!rig.snipper->running());
        if (stored)
            QCOMPARE(rig.lib.allItems().first().width, qint64(12));
    }

    // A large picture is encoded (a grab) or read and converted (a file the
    // desktop wrote) off this thread: events run meanwhile and a second snip
    // is still ignored. The clipboard holds the picture before its write is
    // recorded as ours and the snip goes to the library.
    void largePictureLeavesTheEventLoopFree_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("grabbed screen") << false;
        QTest::newRow("jpeg file from the desktop") << true;
    }
    void largePictureLeavesTheEventLoopFree()
    {
        QFETCH(bool, fromFile);
        Rig rig;
        rig.snipper->selectRegion = [](const QImage &image, QScreen *) { return std::optional<QImage>(image); };
        const QImage picture = noisyImage(3840, 2160);
        const QString path = rig.lib.dir.filePath(QStringLiteral("shot.jpg"));
        if (fromFile) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(encodedImage(picture, "JPEG"));
        }
        bool timerFired = false;
        bool timerFiredFirst = false;
        int writesAtOwnWrite = -1;
        std::optional<QByteArray> clipboardAtOwnWrite;
        // Replaces the Rig's counter, so it counts itself. It also notes the state at the moment
        // of the call, which shows the order: timer, pasteboard write, then the record.
        rig.lib.store->onOwnPasteboardWrite = [&] {
            ++rig.ownWrites;
            timerFiredFirst = timerFired;
            writesAtOwnWrite = rig.lib.pasteboard.writes();
            clipboardAtOwnWrite = rig.lib.pasteboard.data(QStringLiteral("image/png"));
        };

        rig.snipper->snip();
        // Queued before the picture arrives, but it can fire only once events run. Were the
        // picture prepared on this thread, the own write would come first and timerFiredFirst
        // would stay false.
        QTimer::singleShot(0, this, [&] { timerFired = true; });
        if (fromFile)
            rig.capture->finishWithFile(path);
        else
            rig.capture->finishWithImage(picture);
        // No events have run since the picture was delivered, so nothing can have reached the
        // pasteboard yet.
        QVERIFY(rig.snipper->running());
        QCOMPARE(rig.lib.pasteboard.writes(), 0);
        rig.snipper->snip();
        QCOMPARE(rig.capture->starts(), 1);

        // Noise at 3840x2160 can take longer to encode than the default five seconds of
        // QTRY_VERIFY.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.snipper->running(), 20000);
        QVERIFY(timerFiredFirst);
        QCOMPARE(rig.ownWrites, 1);
        QCOMPARE(writesAtOwnWrite, 1);
        QVERIFY(clipboardAtOwnWrite);
        // Only sizes are compared, since JPEG does not keep the exact pixels of the original.
        QCOMPARE(QImage::fromData(*clipboardAtOwnWrite).size(), picture.size());
        QVERIFY(!QFile::exists(path));
        rig.lib.settle();
        const QList<Item> items = rig.lib.allItems();
        QCOMPARE(items.size(), 1);
        QCOMPARE(QSize(int(items.first().width), int(items.first().height)), picture.size());
        QCOMPARE(rig.lib.store->selectedID(), items.first().id);
    }

    // Quitting while the picture is still being prepared keeps the snip: it
    // reaches the clipboard and the library, its file is removed, and no
    // late result arrives afterwards.
    void quitWhilePreparing_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<bool>("destroyed"); // the service goes without a shutdown first
        QTest::newRow("grabbed screen, shut down") << false << false;
        QTest::newRow("file from the desktop, shut down") << true << false;
        QTest::newRow("grabbed screen, service destroyed") << false << true;
    }
    void quitWhilePreparing()
    {
        QFETCH(bool, fromFile);
        QFETCH(bool, destroyed);
        Rig rig;
        rig.snipper->selectRegion = [](const QImage &image, QScreen *) { return std::optional<QImage>(image); };
        const QImage picture = noisyImage(1920, 1080);
        // TIFF keeps the pixels intact, so the stored picture can be compared exactly at the end.
        const QString path = rig.lib.dir.filePath(QStringLiteral("shot.tiff"));
        if (fromFile) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(encodedImage(picture, "TIFF"));
        }
        rig.snipper->snip();
        if (fromFile)
            rig.capture->finishWithFile(path);
        else
            rig.capture->finishWithImage(picture);
        QVERIFY(rig.snipper->running());

        if (destroyed) {
            // The destructor alone has to finish the snip. rig.capture must not be used after
            // this, as its object was handed to the service.
            rig.snipper.reset();
        } else {
            rig.snipper->shutdown();
            QVERIFY(!rig.snipper->running());
        }
        // No waiting here: by the time shutdown() or the destructor returns, the picture must have
        // been written and recorded.
        QCOMPARE(rig.lib.pasteboard.writes(), 1);
        QCOMPARE(rig.ownWrites, 1);
        QVERIFY(!QFile::exists(path));
        // Lets events run so that a result still queued from the background work would show up as
        // a second write.
        QTest::qWait(100);
        QCOMPARE(rig.lib.pasteboard.writes(), 1);
        QCOMPARE(rig.ownWrites, 1);
        rig.lib.settle();
        const QList<Item> items = rig.lib.allItems();
        QCOMPARE(items.size(), 1);
        QCOMPARE(QSize(int(items.first().width), int(items.first().height)), picture.size());
        const QImage stored(*items.first().assetPath());
        // The decoded file may come in another pixel format, which QImage's comparison would
        // report as a difference.
        QCOMPARE(stored.convertToFormat(QImage::Format_RGB32), picture);
    }

    // A capture that fails, or one that cannot even begin (no road to the
    // screen), is shown with the snip failure alert.
    void failuresAreShown_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("declined");
        QTest::addColumn<QString>("message");
        // A declined capture has a message of its own and drops the reason given; the other rows
        // append the reason to a common sentence.
        QTest::newRow("declined") << true << true << SnipService::declinedMessage();
        QTest::newRow("other") << true << false << QStringLiteral("Trovella could not take a snip. The portal went away.");
        QTest::newRow("cannot start") << false << false
                                      << QStringLiteral("Trovella could not take a snip. The portal went away.");
    }
    void failuresAreShown()
    {
        QFETCH(bool, started);
        QFETCH(bool, declined);
        QFETCH(QString, message);
        Rig rig;
        int opened = 0;
        // The alert is shown in the library window, so a failure must open it exactly once.
        AppServices::shared().openLibraryWindow = [&] { ++opened; };
        rig.snipper->snip();
        if (started)
            rig.capture->fail(QStringLiteral("The portal went away."), declined);
        else
            rig.capture->failToStart(QStringLiteral("The portal went away."));
        QCOMPARE(rig.lib.store->errorMessage(), message);
        QCOMPARE(opened, 1);
        QVERIFY(!rig.snipper->running());
        AppServices::shared().openLibraryWindow = nullptr;
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included
// after it.
QTEST_MAIN(TestSnipService)
#include "tst_snipservice.moc"
