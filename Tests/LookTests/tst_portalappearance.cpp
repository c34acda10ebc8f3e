#include "PortalAppearanceSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
} // namespace

// A stand-in for the desktop portal's settings, answering as the real one
// does: Read() gives the value wrapped in a second variant.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint colorScheme = 1;

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        if (nameSpace != appearance || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(QString()))));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(colorScheme))));
    }
};

class PortalAppearanceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        portalBus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        if (!portalBus_.registerService(service))
            QSKIP("a desktop portal already runs on this bus");
        QVERIFY(portalBus_.registerObject(path, &portal_, QDBusConnection::ExportAllSlots));
    }

    void cleanupTestCase()
    {
        if (!portalBus_.isConnected())
            return;
        portalBus_.unregisterService(service);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }

    void followsThePortal()
    {
        PortalAppearanceSource source(QDBusConnection::sessionBus());
        QSignalSpy changed(&source, &AppearanceSource::preferredSchemeChanged);
        QCOMPARE(source.preferredScheme(), std::nullopt); // the first read is asynchronous
        QTRY_COMPARE(source.preferredScheme(), std::optional<ColorScheme>(ColorScheme::dark));
        QCOMPARE(changed.count(), 1);

        emitChange(appearance, QStringLiteral("color-scheme"), 2u);
        QTRY_COMPARE(source.preferredScheme(), std::optional<ColorScheme>(ColorScheme::light));

        // Other settings do not count.
        emitChange(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 1u);
        emitChange(appearance, QStringLiteral("accent-color"), 1u);
        emitChange(appearance, QStringLiteral("color-scheme"), 0u);
        QTRY_COMPARE(source.preferredScheme(), std::nullopt);
        QCOMPARE(changed.count(), 3);
    }

private:
    void emitChange(const QString &nameSpace, const QString &key, uint value)
    {
        auto signal = QDBusMessage::createSignal(path, interface, QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(QVariant(value)));
        QVERIFY(portalBus_.send(signal));
    }

    QDBusConnection portalBus_{QString()};
    FakePortal portal_;
};

QTEST_MAIN(PortalAppearanceTest)
#include "tst_portalappearance.moc"
