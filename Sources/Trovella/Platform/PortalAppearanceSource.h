#pragma once

#include "AppearanceSource.h"

#include <QDBusConnection>
#include <QDBusMessage>

// Reads `color-scheme` of the desktop portal's "org.freedesktop.appearance"
// settings and follows its SettingChanged signal. The first read is
// asynchronous: until it answers the source states no preference.
class PortalAppearanceSource : public AppearanceSource {
    Q_OBJECT
public:
    explicit PortalAppearanceSource(QDBusConnection bus, QObject *parent = nullptr);
    std::optional<ColorScheme> preferredScheme() const override { return scheme_; }

    // The portal's value: 1 prefers dark, 2 prefers light, anything else none.
    static std::optional<ColorScheme> schemeFromPortalValue(const QVariant &value);

private slots:
    void onSettingChanged(const QDBusMessage &message);

private:
    void update(const QVariant &value);

    QDBusConnection bus_;
    std::optional<ColorScheme> scheme_;
};
