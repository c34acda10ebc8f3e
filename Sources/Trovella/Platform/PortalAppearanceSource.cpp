/*
 * Keeps the last known colour scheme and animation setting from the desktop portal. The
 * constructor subscribes to changes and then sends two asynchronous reads; both routes end in
 * update(), which stores a value and signals only when it differs. The values arrive through the
 * event loop, so one must be running.
 */
#include "PortalAppearanceSource.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// Read() wraps the value in a variant inside a variant; unwrap every layer.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto arg = value.value<QDBusArgument>();
        if (arg.currentType() == QDBusArgument::VariantType) {
            QDBusVariant inner;
            arg >> inner;
            return unwrap(inner.variant());
        }
    }
    return value;
}
} // namespace

PortalAppearanceSource::PortalAppearanceSource(QDBusConnection bus, QObject *parent)
    : AppearanceSource(parent), bus_(bus)
{
    // Without a bus both values stay empty and no signal is emitted.
    if (!bus_.isConnected())
        return;
    // Subscribed before the first reads, so a change made while they are under way is not missed.
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(onSettingChanged(QDBusMessage)));
    read(appearanceNamespace, colorSchemeKey);
    read(interfaceNamespace, animationsKey);
}

void PortalAppearanceSource::read(const QString &nameSpace, const QString &key)
{
    auto message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                  QStringLiteral("Read"));
    message << nameSpace << key;
    // Waits at most 2000 ms for the answer. The watcher is a child of this object, so destroying
    // the source also drops an unfinished read.
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, nameSpace, key](QDBusPendingCallWatcher *call) {
                QDBusPendingReply<QVariant> reply = *call;
                // An error, such as no portal or an unknown key, leaves the stored value
                // untouched.
                if (!reply.isError())
                    update(nameSpace, key, reply.value());
                call->deleteLater();
            });
}

std::optional<ColorScheme> PortalAppearanceSource::schemeFromPortalValue(const QVariant &value)
{
    bool ok = false;
    // A wrapped 1 gives dark; 0 or a value that is not a number gives nothing.
    const uint raw = unwrap(value).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (raw == 1)
        return ColorScheme::dark;
    if (raw == 2)
        return ColorScheme::light;
    return std::nullopt;
}

std::optional<bool> PortalAppearanceSource::flagFromPortalValue(const QVariant &value)
{
    const QVariant flag = unwrap(value);
    // The type is checked first because toBool() would also turn numbers and strings into a flag.
    if (flag.userType() != QMetaType::Bool)
        return std::nullopt;
    return flag.toBool();
}

void PortalAppearanceSource::onSettingChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    // The signal carries namespace, key and value; any other shape is ignored.
    if (args.size() == 3)
        update(args[0].toString(), args[1].toString(), args[2]);
}

// The subscription covers all portal settings, so pairs other than these two fall through.
void PortalAppearanceSource::update(const QString &nameSpace, const QString &key, const QVariant &value)
{
    if (nameSpace == appearanceNamespace && key == colorSchemeKey) {
        const auto scheme = schemeFromPortalValue(value);
        // Stored before the signal, so slots read the new value. A first answer of no preference
        // equals the empty start value and emits nothing.
        if (scheme == scheme_)
            return;
        scheme_ = scheme;
        emit preferredSchemeChanged();
    } else if (nameSpace == interfaceNamespace && key == animationsKey) {
        const auto animations = flagFromPortalValue(value);
        if (animations == animations_)
            return;
        animations_ = animations;
        emit animationsEnabledChanged();
    }
}
