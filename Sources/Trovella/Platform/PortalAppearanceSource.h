#pragma once

#include "AppearanceSource.h"

#include <QDBusConnection>
#include <QDBusMessage>

// Reads `color-scheme` of the desktop portal's "org.freedesktop.appearance"
// settings and GNOME's `enable-animations` ("org.gnome.desktop.interface"),
// and follows the portal's SettingChanged signal. The first reads are
// asynchronous: until they answer the source states nothing.
class PortalAppearanceSource : public AppearanceSource {
    Q_OBJECT
public:
    explicit PortalAppearanceSource(QDBusConnection bus, QObject *parent = nullptr);
    std::optional<ColorScheme> preferredScheme() const override { return scheme_; }
    std::optional<bool> animationsEnabled() const override { return animations_; }

    // The portal's value: 1 prefers dark, 2 prefers light, anything else none.
    static std::optional<ColorScheme> schemeFromPortalValue(const QVariant &value);
    // A boolean setting's value; nothing when it is not a boolean.
    static std::optional<bool> flagFromPortalValue(const QVariant &value);

private slots:
    void onSettingChanged(const QDBusMessage &message);

private:
    void read(const QString &nameSpace, const QString &key);
    void update(const QString &nameSpace, const QString &key, const QVariant &value);

    QDBusConnection bus_;
    std::optional<ColorScheme> scheme_;
    std::optional<bool> animations_;
};
