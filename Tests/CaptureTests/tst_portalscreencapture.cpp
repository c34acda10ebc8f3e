// The screenshot portal road against a fake portal on the test's own
// session bus.

#include "FakeScreenshotPortal.h"
#include "PortalScreenCapture.h"
#include "PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <optional>

// The portal's answer to whether it offers screenshots.
bool offered()
{
    QObject context;
    std::optional<bool> answer;
    PortalScreenCapture::probe(&context, [&](bool yes) { answer = yes; });
    // Waiting runs the event loop, so an answer that comes over the bus can arrive. No answer
    // within six seconds counts as no.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 6000))
        return false;
    return *answer;
}

// The slots run in the order they are declared and share one fake portal on one connection. A test
// that silences the portal, takes its name off the bus or removes its object has to put that back,
// or the tests after it fail for the wrong reason.
class TestPortalScreenCapture : public QObject {
    Q_OBJECT

    QDBusConnection portalBus{QStringLiteral("none")};
    // Created in initTestCase() and deleted in cleanupTestCase(); it stays null if the set-up
    // stops before that.
    FakeScreenshotPortal *portal = nullptr;

public:
    // Qt Test calls this before it creates the application object, so the private bus is running
    // before a test can open the session bus.
    static void initMain() { PrivateSessionBus::start(); }

private slots:
    void initTestCase()
    {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        // Must be false before the fake is registered; a portal found here would mean that the
        // tests talk to something other than the fake.
        QVERIFY(!offered());
        // A second, named connection gives the portal its own place on the bus, so it can drop its
        // name while the connection under test stays up.
        portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
        QVERIFY(portalBus.isConnected());
        portal = new FakeScreenshotPortal(portalBus);
        // The object goes up before the name, so whoever sees the name appear finds an object that
        // can answer.
        QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal,
                                         QDBusConnection::ExportAllSlots));
        QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        QTRY_VERIFY(offered());
    }
    void cleanupTestCase()
    {
        // Cleanup also runs after a failed set-up, when there may be no portal to remove.
        if (portal) {
            portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
            delete portal;
        }
    }

    void response_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("outcome");
        // The URI's %20 becomes a space and the scheme is removed. The "file:" in the outcome is
        // the prefix added by the lambda in response(), not what is left of the URI.
        QTest::newRow("saved") << 0u << "file:///tmp/Screenshot%20one.png" << "file:/tmp/Screenshot one.png";
        QTest::newRow("cancelled") << 1u << "" << "cancelled";
        // For an interactive shot the portal asks no permission: 2 is a pick
        // ended some other way (Esc in the wlr backend's picker), never a refusal.
        QTest::newRow("ended otherwise") << 2u << "" << "cancelled";
        QTest::newRow("unknown answer") << 3u << "" << "failed";
        // Success without a URI leaves nothing to open and counts as cancelled, not as a failure.
        QTest::newRow("no file") << 0u << "" << "cancelled";
    }
    void response()
    {
        QFETCH(uint, code);
        QFETCH(QString, uri);
        QFETCH(QString, outcome);
        portal->code = code;
        // An empty column gives a map without the uri key, rather than a key with an empty value.
        portal->results = uri.isEmpty() ? QVariantMap() : QVariantMap{{QStringLiteral("uri"), uri}};

        PortalScreenCapture capture;
        // Each signal writes its own word, so the comparison checks both which signal came and,
        // for a failure, that it was not marked as declined.
        QString got;
        connect(&capture, &ScreenCapture::fileWritten, this, [&](const QString &p) { got = QStringLiteral("file:") + p; });
        connect(&capture, &ScreenCapture::cancelled, this, [&] { got = QStringLiteral("cancelled"); });
        connect(&capture, &ScreenCapture::failed, this,
                [&](const QString &, bool declined) { got = declined ? QStringLiteral("declined") : QStringLiteral("failed"); });
        connect(&capture, &ScreenCapture::startFailed, this, [&] { got = QStringLiteral("start failed"); });
        capture.start();
        QTRY_COMPARE(got, outcome);
        // The reading of code 2 as a cancel holds only for interactive shots, so the request has
        // to ask for one.
        QCOMPARE(portal->lastOptions.value(QStringLiteral("interactive")).toBool(), true);
    }

    // A request whose answer never comes still ends: when the portal
    // leaves the bus, or at the time-out.
    void lostRequest_data()
    {
        QTest::addColumn<bool>("portalLeaves");
        QTest::newRow("portal leaves the bus") << true;
        QTest::newRow("portal stays silent") << false;
    }
    void lostRequest()
    {
        QFETCH(bool, portalLeaves);
        const QString name = QStringLiteral("org.freedesktop.portal.Desktop");
        portal->silent = true;
        PortalScreenCapture capture;
        // Only the silent row shortens the time-out, to 300 ms. The other keeps the default, so
        // that its end comes from the lost name.
        if (!portalLeaves)
            capture.setTimeout(std::chrono::milliseconds(300));
        QStringList got;
        connect(&capture, &ScreenCapture::failed, this, [&](const QString &description, bool declined) {
            got << description << (declined ? QStringLiteral("declined") : QStringLiteral("failed"));
        });
        connect(&capture, &ScreenCapture::cancelled, this, [&] { got << QStringLiteral("cancelled"); });
        const int calls = portal->calls;
        capture.start();
        // The call must have reached the portal before the name goes; otherwise the row would test
        // a failed start and not a lost request.
        QTRY_COMPARE(portal->calls, calls + 1);
        if (portalLeaves)
            QVERIFY(portalBus.unregisterService(name));
        // The two rows differ in the description, which tells a portal that left from one that ran
        // out of time.
        QTRY_COMPARE(got, (QStringList{portalLeaves ? PortalScreenCapture::lostText() : PortalScreenCapture::silentText(),
                                       QStringLiteral("failed")}));
        // Later tests use the same portal and need its answers and its name back.
        portal->silent = false;
        if (portalLeaves)
            QVERIFY(portalBus.registerService(name));
        // A late answer changes nothing.
        QTest::qWait(100);
        // One failure adds two entries, the description and the word; a second signal of either
        // kind would make the list longer.
        QCOMPARE(got.size(), 2);
    }

    // A portal without a screenshot backend has no Screenshot interface: it
    // does not count, and a snip started on it fails with the reason.
    void portalWithoutScreenshots()
    {
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
        // The name stays on the bus and only the object goes, so looking for the service name
        // alone would still find a portal.
        portalBus.unregisterObject(path);
        // A failed check returns from the function at once; the guard puts the object back on that
        // path too.
        const auto restore = qScopeGuard(
            [&] { QVERIFY(portalBus.registerObject(path, portal, QDBusConnection::ExportAllSlots)); });
        QTRY_VERIFY(!offered());
        PortalScreenCapture capture;
        QSignalSpy startFailed(&capture, &ScreenCapture::startFailed);
        capture.start();
        QTRY_COMPARE(startFailed.size(), 1);
        QCOMPARE(startFailed.first().first().toString(), PortalScreenCapture::noServiceText());
    }

    // A portal that D-Bus starts on the first call counts as present.
    void activatablePortalIsAvailable()
    {
        const QString name = QStringLiteral("org.freedesktop.portal.Desktop");
        // With the name released and no service file yet, the portal is neither running nor
        // startable, so the probe has to turn false first.
        QVERIFY(portalBus.unregisterService(name));
        QTRY_VERIFY(!offered());
        const PrivateSessionBus &bus = PrivateSessionBus::start();
        const QString file = bus.servicesFolder() + QStringLiteral("/org.freedesktop.portal.Desktop.service");
        {
            // The inner block closes the file, which writes it out, before the bus is told to read
            // its service files again.
            QFile entry(file);
            QVERIFY(entry.open(QIODevice::WriteOnly));
            // The command exits at once without taking the name, so the probe can say yes only
            // because the name is startable.
            entry.write("[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=/bin/false\n");
        }
        QVERIFY(bus.reloadServices());
        // The result is kept and checked later, so the service file is removed even when the wait
        // fails.
        const bool activatable = QTest::qWaitFor([] { return offered(); }, 5000);
        QFile::remove(file);
        QVERIFY(bus.reloadServices());
        QVERIFY(activatable);
        QTRY_VERIFY(!offered());
        QVERIFY(portalBus.registerService(name));
    }
};

QTEST_GUILESS_MAIN(TestPortalScreenCapture)
#include "tst_portalscreencapture.moc"
