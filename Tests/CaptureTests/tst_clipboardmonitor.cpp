/*
 * Checks which clipboard changes a ClipboardMonitor turns into library items, and which
 * application it names as their source. Each test builds a Rig: a temporary library, settings, a
 * fake source of active applications and the monitor that joins them. The usual path is to set the
 * frontmost app, start the monitor, put content on the test pasteboard and call tick() for a poll.
 * Reads may finish later, so results are looked at after settle(), which waits for the monitor
 * first and the library second.
 */
#include "ActiveApplicationSource.h"
#include "CaptureFixtures.h"
#include "CaptureSettings.h"
#include "ClipboardMonitor.h"
#include "ScreenCapture.h"

#include <QBuffer>
#include "SnipService.h"
#include "FakeActiveApplicationSource.h"
#include "FakeScreenCapture.h"

#include <QApplication>
#include <QMimeData>

namespace {

// An empty id leaves bundleID unset, which stands for an application that could not be identified;
// the name falls back to the id.
RunningApplication app(const QString &id, const QString &name = QString())
{
    RunningApplication a;
    if (!id.isEmpty())
        a.bundleID = id;
    a.localizedName = name.isEmpty() ? id : name;
    return a;
}

const QString plain = QStringLiteral("text/plain");

} // namespace

class TestClipboardMonitor : public QObject {
    Q_OBJECT

    struct Rig {
        // Order matters: the monitor is built from the members above it, so it has to be declared
        // last and is destroyed first.
        TestLibrary lib;
        CaptureSettings settings{*lib.defaults};
        FakeActiveApplicationSource apps;
        ClipboardMonitor monitor{lib.pasteboard, *lib.store, settings, apps};

        Rig()
        {
            // Every kind is switched on here, so a test that expects nothing captured has to name
            // its own reason.
            settings.setCaptureText(true);
            settings.setCaptureLinks(true);
            settings.setCaptureImages(true);
        }
        void copy(const QByteArray &text) { lib.pasteboard.setContent({{plain, text}}); }
        // A read started by the last poll hands its content on first.
        void settle()
        {
            // The monitor must be done before the library is settled, or an item handed over in
            // between would be missed. A timeout returns from this helper only, and the failure is
            // recorded for the running test.
            QTRY_VERIFY(!monitor.reading());
            lib.settle();
        }
        QStringList texts()
        {
            // Settling first makes a missing text mean "not captured" rather than "not yet
            // captured".
            settle();
            QStringList out;
            for (const Item &i : lib.allItems())
                out << i.text;
            return out;
        }
    };

private slots:
    // Gives the process the id that the "this app itself" row uses for the copying application.
    void initTestCase() { QGuiApplication::setDesktopFileName(QStringLiteral("org.trovella.Trovella")); }

    // One copy made while the listed apps were in front, in order.
    void checks_data()
    {
        QTest::addColumn<QStringList>("apps");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("kindsOn");
        QTest::addColumn<bool>("captured");

        // Only the first row is captured; the others each change the one thing that should prevent
        // it.
        const QStringList editor{QStringLiteral("org.gnome.TextEditor")};
        QTest::newRow("plain copy") << editor << false << true << true;
        QTest::newRow("paused") << editor << true << true << false;
        QTest::newRow("every kind off") << editor << false << false << false;
        QTest::newRow("no app recorded") << QStringList() << false << true << false;
        // The excluded app is neither first nor last, so looking only at the ends of the interval
        // would not pass this row.
        QTest::newRow("excluded app between two others")
            << QStringList{"org.gnome.TextEditor", "com.example.Vault", "firefox"} << false << true << false;
        QTest::newRow("password manager first")
            << QStringList{"org.keepassxc.KeePassXC", "org.gnome.TextEditor"} << false << true << false;
        // The empty string becomes an app with no bundleID, and one such app in the interval is
        // enough to refuse the copy.
        QTest::newRow("app without an id") << QStringList{"org.gnome.TextEditor", ""} << false << true << false;
        QTest::newRow("this app itself") << QStringList{"org.trovella.Trovella"} << false << true << false;
    }
    void checks()
    {
        QFETCH(QStringList, apps);
        QFETCH(bool, paused);
        QFETCH(bool, kindsOn);
        QFETCH(bool, captured);

        Rig rig;
        rig.settings.setExcludedApps({ExcludedApp{QStringLiteral("com.example.Vault"), QStringLiteral("Vault")}});
        rig.settings.setPaused(paused);
        rig.settings.setCaptureText(kindsOn);
        rig.settings.setCaptureLinks(kindsOn);
        rig.settings.setCaptureImages(kindsOn);
        // With an empty list no frontmost app is set at all, which is the "no app recorded" case.
        if (!apps.isEmpty())
            rig.apps.setFrontmost(app(apps.first()));
        rig.monitor.start();
        // The first app was in front at start; the others are activated after it and before the
        // poll, so all of them belong to the interval in which the copy is found.
        for (qsizetype i = 1; i < apps.size(); ++i)
            rig.apps.activate(app(apps.at(i)));
        rig.copy("copied words");
        rig.monitor.tick();
        QCOMPARE(rig.texts().contains(QStringLiteral("copied words")), captured);
    }

    void capturedItemIsNotSelected()
    {
        Rig rig;
        rig.apps.setFrontmost(app(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")));
        rig.monitor.start();
        // A search that the new item does not match: the capture must neither clear it nor select
        // the item behind the user's back.
        rig.lib.store->setSearchText(QStringLiteral("nothing matches this"));
        rig.copy("https://example.com/page");
        rig.monitor.tick();
        rig.settle();
        const QList<Item> items = rig.lib.allItems();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().kind, ItemKind::link);
        QCOMPARE(items.first().method, CaptureMethod::clipboard);
        QCOMPARE(items.first().sourceBundleID, std::optional<QString>(QStringLiteral("org.gnome.TextEditor")));
        QCOMPARE(rig.lib.store->selectedID(), QString());
        QCOMPARE(rig.lib.store->searchText(), QStringLiteral("nothing matches this"));
    }

    void ownWritesAreSkipped()
    {
        Rig rig;
        rig.apps.setFrontmost(app(QStringLiteral("org.gnome.TextEditor")));
        rig.monitor.start();

        // Recorded as ours right after the write.
        auto *mime = new QMimeData;
        mime->setText(QStringLiteral("our own copy"));
        rig.lib.pasteboard.setMimeData(mime);
        // Called before the poll, so the next tick finds a change already known as ours.
        rig.monitor.recordOwnWrite();
        rig.monitor.tick();
        QVERIFY(!rig.texts().contains(QStringLiteral("our own copy")));

        // Not recorded (the X11 owner event came later), but still ours.
        mime = new QMimeData;
        mime->setText(QStringLiteral("our second copy"));
        rig.lib.pasteboard.setMimeData(mime);
        // No recordOwnWrite() this time: the monitor has to recognise the content as its own
        // application's at the poll.
        rig.monitor.tick();
        QVERIFY(!rig.texts().contains(QStringLiteral("our second copy")));

        // Another application's copy afterwards is captured.
        rig.copy("their copy");
        rig.monitor.tick();
        QVERIFY(rig.texts().contains(QStringLiteral("their copy")));
    }

    void skippedChangeIsConsumed()
    {
        Rig rig;
        rig.apps.setFrontmost(app(QStringLiteral("org.gnome.TextEditor")));
        rig.monitor.start();
        rig.settings.setPaused(true);
        rig.copy("while paused");
        rig.monitor.tick();
        rig.settings.setPaused(false);
        // The text is still on the clipboard and capture is allowed again, yet this poll must not
        // pick it up: the paused poll used the change up.
        rig.monitor.tick();
        // Only images on, text on the clipboard: nothing, and consumed too.
        rig.settings.setCaptureText(false);
        rig.settings.setCaptureLinks(false);
        rig.copy("only text here");
        rig.monitor.tick();
        rig.settings.setCaptureText(true);
        // Same rule for a change skipped because its kind was off.
        rig.monitor.tick();
        QCOMPARE(rig.texts(), QStringList());
    }

    void sourceIsTheAppOfThePreviousPoll()
    {
        Rig rig;
        rig.apps.setFrontmost(app(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")));
        rig.monitor.start();
        // This poll closes the first interval with Text Editor in front, so the next one starts
        // from it.
        rig.monitor.tick();
        rig.copy("copied then switched");
        // Both apps now lie in the interval of the copy; the item must name the one that was in
        // front when it began.
        rig.apps.activate(app(QStringLiteral("firefox"), QStringLiteral("Firefox")));
        rig.monitor.tick();
        rig.settle();
        const QList<Item> items = rig.lib.allItems();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().sourceApp, std::optional<QString>(QStringLiteral("Text Editor")));
        // The app in front now opens the next interval.
        QCOMPARE(rig.monitor.recentApps().size(), 1);
        QCOMPARE(rig.monitor.recentApps().first().bundleID, std::optional<QString>(QStringLiteral("firefox")));
    }

    // A copy made just after the active window changed, while its
    // application is still being looked up, is judged once it is known; an
    // application never named in time counts as one without an id.
    void copyWaitsForTheNewActiveApp_data()
    {
        // With resolves true and an empty resolvedTo, the lookup ends with no new app, meaning the
        // one already in front stays. With resolves false it is not finished before the monitor's
        // own wait runs out.
        QTest::addColumn<bool>("resolves");
        QTest::addColumn<QString>("resolvedTo");
        QTest::addColumn<bool>("captured");
        QTest::newRow("switched to an excluded app") << true << QStringLiteral("com.example.Vault") << false;
        QTest::newRow("switched to a password manager") << true << QStringLiteral("org.keepassxc.KeePassXC") << false;
        QTest::newRow("switched to another app") << true << QStringLiteral("firefox") << true;
        QTest::newRow("another window of the same app") << true << QString() << true;
        QTest::newRow("never named") << false << QString() << false;
    }
    void copyWaitsForTheNewActiveApp()
    {
        QFETCH(bool, resolves);
        QFETCH(QString, resolvedTo);
        QFETCH(bool, captured);

        Rig rig;
        rig.settings.setExcludedApps({ExcludedApp{QStringLiteral("com.example.Vault"), QStringLiteral("Vault")}});
        rig.apps.setFrontmost(app(QStringLiteral("org.gnome.TextEditor")));
        rig.monitor.start();
        rig.monitor.tick();
        rig.apps.startResolving();
        rig.copy("copied secret");
        // Two polls while the lookup is open: neither may store the copy, nor drop it for good,
        // since some rows expect it later.
        rig.monitor.tick();
        rig.monitor.tick();
        QCOMPARE(rig.texts(), QStringList());

        if (resolves) {
            // Ending the lookup is what releases the held copy; no tick() comes between this and
            // the check below. In the other branch the end of the wait shows as a last recent app
            // without a bundleID, with five times appWaitMs allowed for slow machines.
            rig.apps.finishResolving(resolvedTo.isEmpty() ? std::nullopt
                                                          : std::optional<RunningApplication>(app(resolvedTo)));
        } else {
            // The wait ends on its own, with no poll to end it.
            QTRY_VERIFY_WITH_TIMEOUT(!rig.monitor.recentApps().isEmpty()
                                         && !rig.monitor.recentApps().constLast().bundleID,
                                     5 * ClipboardMonitor::appWaitMs);
        }
        QCOMPARE(rig.texts().contains(QStringLiteral("copied secret")), captured);
        // Judged once: later polls leave it alone.
        if (!resolves)
            rig.apps.finishResolving(std::nullopt);
        // A late lookup result and one more poll must not store the copy a second time, nor revive
        // one that was refused.
        rig.monitor.tick();
        QCOMPARE(rig.texts().size(), captured ? 1 : 0);
    }

    // Polls go on while a snip runs: a copy made meanwhile is captured,
    // the snip's own clipboard write is not.
    void copiesDuringASnip()
    {
        Rig rig;
        auto capture = std::make_unique<FakeScreenCapture>();
        // The service takes ownership of the fake, so a plain pointer is kept to finish the
        // capture later; it is valid while snipper lives.
        FakeScreenCapture *fake = capture.get();
        SnipService snipper(*rig.lib.store, std::move(capture), &rig.apps, &rig.lib.pasteboard);
        // Accepts the whole image at once in place of asking the user for a region.
        snipper.selectRegion = [](const QImage &image, QScreen *) { return std::optional<QImage>(image); };
        // The store reports its own clipboard writes here, so the finished snip is not captured
        // again as a copy.
        rig.lib.store->onOwnPasteboardWrite = [&] { rig.monitor.recordOwnWrite(); };
        rig.apps.setFrontmost(app(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")));
        rig.monitor.start();

        // Stays running until finishWithImage() below, which leaves a window in which to make a
        // foreign copy.
        snipper.snip();
        QVERIFY(snipper.running());
        rig.copy("copied while snipping");
        rig.monitor.tick();
        rig.settle();
        QCOMPARE(rig.lib.allItems().size(), 1);
        QCOMPARE(rig.lib.allItems().first().method, CaptureMethod::clipboard);

        QImage pixel(3, 2, QImage::Format_RGB32);
        pixel.fill(Qt::red);
        fake->finishWithImage(pixel);
        QTRY_VERIFY(!snipper.running());
        rig.monitor.tick();
        rig.settle();
        QList<CaptureMethod> methods;
        for (const Item &item : rig.lib.allItems())
            methods << item.method;
        // Sorted so the check does not depend on the library's order. Exactly two entries also
        // proves the snip's clipboard write made no third item.
        std::sort(methods.begin(), methods.end());
        QCOMPARE(methods, (QList<CaptureMethod>{CaptureMethod::snip, CaptureMethod::clipboard}));
    }
};

QTEST_MAIN(TestClipboardMonitor)
#include "tst_clipboardmonitor.moc"
