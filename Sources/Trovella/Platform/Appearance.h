#pragma once

#include "AppearanceSource.h"
#include "ColorScheme.h"

#include <QColor>
#include <QObject>
#include <QFont>
#include <QPalette>

#include <optional>

class QStyle;
class QWidget;

// The app's light or dark appearance. A forced scheme (the user's theme
// choice) wins; otherwise the desktop's preference; otherwise light. The
// effective scheme is applied app-wide as a Fusion palette.
class Appearance : public QObject {
    Q_OBJECT
public:
    static Appearance &shared();

    // Light or dark for the whole app; nothing follows the desktop.
    void setForcedScheme(std::optional<ColorScheme> scheme);
    std::optional<ColorScheme> forcedScheme() const { return forced_; }
    // The scheme the app draws in now.
    ColorScheme scheme() const;
    // Reduce Motion: true only when the desktop has switched animations off.
    bool reduceMotion() const;

    // Replaces where the desktop preference comes from (takes ownership).
    void setSource(AppearanceSource *source);
    AppearanceSource *source() const { return source_; }

    // The Fusion palette of a scheme, for widgets that must draw in one
    // regardless of the app (for example a light and a dark preview side by side).
    // Made of the library palette's colours and defined beside them, in the views.
    static QPalette palette(ColorScheme scheme);
    // The app's widget style and its interface font, applied with the palette.
    static QStyle *createStyle();
    static QFont uiFont();
    // The system's label colours: primary, secondary and tertiary text.
    static QColor primary(ColorScheme scheme);
    static QColor secondary(ColorScheme scheme);
    static QColor tertiary(ColorScheme scheme);

    // Makes a widget and its children draw in `scheme` (nothing: the app's).
    static void setWidgetScheme(QWidget *widget, std::optional<ColorScheme> scheme);
    // The scheme a widget draws in: the nearest explicit one up its parents, else the app's.
    static ColorScheme schemeOf(const QWidget *widget);

signals:
    void changed(ColorScheme scheme);
    void reduceMotionChanged(bool reduce);

private:
    Appearance();
    void reevaluate(bool force);
    void reevaluateMotion();

    AppearanceSource *source_ = nullptr;
    std::optional<ColorScheme> forced_;
    ColorScheme applied_ = ColorScheme::light;
    bool reduceMotion_ = false;
    bool styled_ = false;
};
