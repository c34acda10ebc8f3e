#pragma once

#include "ColorScheme.h"

#include <QObject>

#include <optional>

// Where the desktop's light/dark preference and its animation setting come from.
class AppearanceSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AppearanceSource() override = default;

    // The desktop's preferred scheme; nothing when it states none (or is not known yet).
    virtual std::optional<ColorScheme> preferredScheme() const = 0;
    // Whether the desktop animates; nothing when it does not say.
    virtual std::optional<bool> animationsEnabled() const { return std::nullopt; }

signals:
    // The preference changed (or its first value arrived).
    void preferredSchemeChanged();
    void animationsEnabledChanged();
};
