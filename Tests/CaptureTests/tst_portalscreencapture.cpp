// The screenshot portal road against a fake portal on the session bus.

#include "PortalScreenCapture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Answers Screenshot like the desktop portal: a request object, then a
// Response signal from it.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    explicit FakePortal(QDBusConnection bus) : bus_(bus) {}

    uint code = 0;
    QVariantMap results;
    QVariantMap lastOptions;

public slots:
    QDBusObjectPath Screenshot(const QString &, const QVariantMap &options, const QDBusMessage &message)
    {
        lastOptions = options;
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        QTimer::singleShot(0, this, [this, path] {
            QDBusMessage signal =
                QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << code << results;
            bus_.send(signal);
        });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection bus_;
};

class TestPortalScreenCapture : public QObject {
    Q_OBJECT

    QDBusConnection portalBus{QStringLiteral("none")};
    FakePortal *portal = nullptr;

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus");
        if (PortalScreenCapture::available())
            QSKIP("a desktop portal already runs on this bus");
        portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
        QVERIFY(portalBus.isConnected());
        portal = new FakePortal(portalBus);
        QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal,
                                         QDBusConnection::ExportAllSlots));
        if (!portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
            QSKIP("another portal took the name first");
        QTRY_VERIFY(PortalScreenCapture::available());
    }
    void cleanupTestCase()
    {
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
        QTest::newRow("saved") << 0u << "file:///tmp/Screenshot%20one.png" << "file:/tmp/Screenshot one.png";
        QTest::newRow("cancelled") << 1u << "" << "cancelled";
        QTest::newRow("refused") << 2u << "" << "declined";
        QTest::newRow("no file") << 0u << "" << "cancelled";
    }
    void response()
    {
        QFETCH(uint, code);
        QFETCH(QString, uri);
        QFETCH(QString, outcome);
        portal->code = code;
        portal->results = uri.isEmpty() ? QVariantMap() : QVariantMap{{QStringLiteral("uri"), uri}};

        PortalScreenCapture capture;
        QString got;
        connect(&capture, &ScreenCapture::fileWritten, this, [&](const QString &p) { got = QStringLiteral("file:") + p; });
        connect(&capture, &ScreenCapture::cancelled, this, [&] { got = QStringLiteral("cancelled"); });
        connect(&capture, &ScreenCapture::failed, this,
                [&](const QString &, bool declined) { got = declined ? QStringLiteral("declined") : QStringLiteral("failed"); });
        connect(&capture, &ScreenCapture::startFailed, this, [&] { got = QStringLiteral("start failed"); });
        capture.start();
        QTRY_COMPARE(got, outcome);
        QCOMPARE(portal->lastOptions.value(QStringLiteral("interactive")).toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestPortalScreenCapture)
#include "tst_portalscreencapture.moc"
