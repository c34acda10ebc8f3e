/*
 * Tests that PortalAppearanceSource follows the colour scheme and the animation setting of the
 * desktop portal over D-Bus, first by an asynchronous read and then by change signals. initMain()
 * starts a private bus before the application object exists, so that the connections made later
 * reach that bus. FakePortal is exported on a second connection, while the source under test uses
 * the default one, so calls and signals pass between two peers. The tests send changes with
 * emitChange() and wait for the source to take them in.
 */
#include "PortalAppearanceSource.h"
#include "PrivateSessionBus.h"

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
const QString interfaceSettings = QStringLiteral("org.gnome.desktop.interface");
} // namespace

// A stand-in for the desktop portal's settings, answering as the real one
// does: Read() gives the value wrapped in a second variant.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The source reads 1 as dark, 2 as light and 0 as no preference.
    uint colorScheme = 1;
    bool animations = false;

public slots:
    // The slot's name is the D-Bus method's name, and only slots are exported, so it has to keep
    // its capital and stay a slot.
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        if (nameSpace == appearance && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(colorScheme))));
        if (nameSpace == interfaceSettings && key == QLatin1String("enable-animations"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(animations))));
        // Other keys are answered with an empty string instead of an error.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(QString()))));
    }
};

class PortalAppearanceTest : public QObject {
    Q_OBJECT

public:
    // The stand-in is the only portal on a bus of the test's own.
    static void initMain() { PrivateSessionBus::start(); }

private slots:
    void initTestCase()
    {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        // A named connection is separate from sessionBus(), which the source uses.
        portalBus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        QVERIFY(portalBus_.registerService(service));
        QVERIFY(portalBus_.registerObject(path, &portal_, QDBusConnection::ExportAllSlots));
    }

    void cleanupTestCase()
    {
        // This also runs when initTestCase() failed, and then there may be no connection to take
        // down.
        if (!portalBus_.isConnected())
            return;
        portalBus_.unregisterService(service);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }

    void followsThePortal()
    {
        PortalAppearanceSource source(QDBusConnection::sessionBus());
        // The reply is handled by the event loop, which has not run yet, so the spy cannot miss
        // the first change.
        QSignalSpy changed(&source, &AppearanceSource::preferredSchemeChanged);
        QCOMPARE(source.preferredScheme(), std::nullopt); // the first read is asynchronous
        QTRY_COMPARE(source.preferredScheme(), std::optional<ColorScheme>(ColorScheme::dark));
        QCOMPARE(changed.count(), 1);

        emitChange(appearance, QStringLiteral("color-scheme"), 2u);
        QTRY_COMPARE(source.preferredScheme(), std::optional<ColorScheme>(ColorScheme::light));

        // Other settings do not count.
        emitChange(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 1u);
        emitChange(appearance, QStringLiteral("accent-color"), 1u);
        // Messages from one connection arrive in order, so once this change shows, the two before
        // it have been handled as well. The count of 3 (dark, light, none) then proves they were
        // ignored.
        emitChange(appearance, QStringLiteral("color-scheme"), 0u);
        QTRY_COMPARE(source.preferredScheme(), std::nullopt);
        QCOMPARE(changed.count(), 3);
    }

    void followsTheAnimationSetting()
    {
        PortalAppearanceSource source(QDBusConnection::sessionBus());
        QSignalSpy changed(&source, &AppearanceSource::animationsEnabledChanged);
        QCOMPARE(source.animationsEnabled(), std::nullopt);
        QTRY_COMPARE(source.animationsEnabled(), std::optional<bool>(false));

        emitChange(interfaceSettings, QStringLiteral("enable-animations"), QVariant(true));
        QTRY_COMPARE(source.animationsEnabled(), std::optional<bool>(true));
        // The same key of another namespace, and a value that is not a flag.
        emitChange(appearance, QStringLiteral("enable-animations"), QVariant(false));
        // A value that is not a flag makes the setting unknown instead of keeping the last one.
        // The changes are false, true and unknown; the other namespace would have added a fourth.
        emitChange(interfaceSettings, QStringLiteral("enable-animations"), QVariant(QStringLiteral("no")));
        QTRY_COMPARE(source.animationsEnabled(), std::nullopt);
        QCOMPARE(changed.count(), 3);
    }

private:
    // A plain bool would pick this overload and be sent as a number, so flags are passed as a
    // QVariant.
    void emitChange(const QString &nameSpace, const QString &key, uint value)
    {
        emitChange(nameSpace, key, QVariant(value));
    }

    void emitChange(const QString &nameSpace, const QString &key, const QVariant &value)
    {
        auto signal = QDBusMessage::createSignal(path, interface, QStringLiteral("SettingChanged"));
        // A signal carries its value in one variant, without the second one that Read() adds.
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        // Sending does not wait for the receiver, so callers have to poll with QTRY_COMPARE.
        QVERIFY(portalBus_.send(signal));
    }

    // Not connected until initTestCase() assigns the real connection; the class has no default
    // constructor.
    QDBusConnection portalBus_{QString()};
    FakePortal portal_;
};

QTEST_MAIN(PortalAppearanceTest)
#include "tst_portalappearance.moc"
