#pragma once

#include "AppearanceSource.h"

// Test double: the preference is whatever the test sets.
class FakeAppearanceSource : public AppearanceSource {
    Q_OBJECT
public:
    using AppearanceSource::AppearanceSource;
    std::optional<ColorScheme> preferredScheme() const override { return scheme_; }
    void setPreferredScheme(std::optional<ColorScheme> scheme)
    {
        scheme_ = scheme;
        emit preferredSchemeChanged();
    }

private:
    std::optional<ColorScheme> scheme_;
};
