/*
 * Holds a colour scheme and an animation setting, both empty until a test sets them. The setters
 * store the value before they emit, so a slot that reads back sees the new one, and they emit even
 * when nothing changed.
 */
#pragma once

#include "AppearanceSource.h"

// Test double: the preference and the animation setting are whatever the test sets.
class FakeAppearanceSource : public AppearanceSource {
    Q_OBJECT
public:
    using AppearanceSource::AppearanceSource;
    std::optional<ColorScheme> preferredScheme() const override { return scheme_; }
    std::optional<bool> animationsEnabled() const override { return animations_; }
    void setPreferredScheme(std::optional<ColorScheme> scheme)
    {
        scheme_ = scheme;
        emit preferredSchemeChanged();
    }
    void setAnimationsEnabled(std::optional<bool> on)
    {
        animations_ = on;
        emit animationsEnabledChanged();
    }

private:
    std::optional<ColorScheme> scheme_;
    std::optional<bool> animations_;
};
