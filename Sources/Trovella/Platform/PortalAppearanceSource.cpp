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
    if (!bus_.isConnected())
        return;
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(onSettingChanged(QDBusMessage)));

    auto message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                  QStringLiteral("Read"));
    message << appearanceNamespace << colorSchemeKey;
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        QDBusPendingReply<QVariant> reply = *call;
        if (!reply.isError())
            update(reply.value());
        call->deleteLater();
    });
}

std::optional<ColorScheme> PortalAppearanceSource::schemeFromPortalValue(const QVariant &value)
{
    bool ok = false;
    const uint raw = unwrap(value).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (raw == 1)
        return ColorScheme::dark;
    if (raw == 2)
        return ColorScheme::light;
    return std::nullopt;
}

void PortalAppearanceSource::onSettingChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    if (args.size() == 3 && args[0].toString() == appearanceNamespace && args[1].toString() == colorSchemeKey)
        update(args[2]);
}

void PortalAppearanceSource::update(const QVariant &value)
{
    const auto scheme = schemeFromPortalValue(value);
    if (scheme == scheme_)
        return;
    scheme_ = scheme;
    emit preferredSchemeChanged();
}
