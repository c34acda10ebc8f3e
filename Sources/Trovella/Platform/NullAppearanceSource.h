#pragma once

#include "AppearanceSource.h"

// For sessions without a desktop portal: no preference, so the app is light.
class NullAppearanceSource : public AppearanceSource {
    Q_OBJECT
public:
    using AppearanceSource::AppearanceSource;
    std::optional<ColorScheme> preferredScheme() const override { return std::nullopt; }
};
