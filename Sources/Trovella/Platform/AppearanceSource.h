#pragma once

#include "ColorScheme.h"

#include <QObject>

#include <optional>

// Where the desktop's light/dark preference comes from.
class AppearanceSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AppearanceSource() override = default;

    // The desktop's preferred scheme; nothing when it states none (or is not known yet).
    virtual std::optional<ColorScheme> preferredScheme() const = 0;

signals:
    // The preference changed (or its first value arrived).
    void preferredSchemeChanged();
};
