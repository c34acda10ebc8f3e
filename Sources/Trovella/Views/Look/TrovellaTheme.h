#pragma once

#include "AccentColors.h"
#include "CaptureSettings.h"
#include "ColorScheme.h"

#include <QObject>
#include <QPointer>

class QWidget;

// What a view draws with: its appearance and the accent of its window.
struct Look {
    ColorScheme scheme = ColorScheme::light;
    AccentChoice accent = AccentChoice::terracotta;

    // The look of a widget: its scheme (Appearance::schemeOf) and the accent
    // set nearest up its parents (terracotta when none is).
    static Look of(const QWidget *widget);

    QColor resolve(const AdaptiveColor &color) const { return color.resolve(scheme); }
    // The accent tone (what TrovellaAccent paints) and the control tone.
    QColor accentColor() const { return accentColors(accent).resolve(scheme); }
    QColor controlColor() const { return accentControlColors(accent).resolve(scheme); }
    // The system's primary, secondary and tertiary label colours.
    QColor primary() const;
    QColor secondary() const;
    QColor tertiary() const;
};

// The accent choice carried down the widget tree.
namespace TrovellaAccent {
// The accent set on the widget or nearest up its parents; terracotta when none is.
AccentChoice of(const QWidget *widget);
// Sets the accent of a widget and its children (another subtree may set its own).
void set(QWidget *widget, AccentChoice accent);
// The accent tone the widget paints with.
QColor color(const QWidget *widget);
} // namespace TrovellaAccent

// Applied at the root of every window: puts the user's accent into the tree
// and makes the control tone the window's tint (the palette's highlight).
// Follows the settings; lives as long as the root.
class TrovellaTheme : public QObject {
    Q_OBJECT
public:
    TrovellaTheme(CaptureSettings &settings, QWidget *root);
    static TrovellaTheme *apply(CaptureSettings &settings, QWidget *root);

    // Sets the whole app's appearance for a theme choice: system follows the desktop.
    static void applyAppearance(AppTheme theme);
    // Menus, dialogs and popups are windows of their own, under no root:
    // their highlight is the accent's control tone app-wide.
    static void applyMenus(AccentChoice accent);

private:
    void update();

    QPointer<CaptureSettings> settings_;
    QWidget *root_;
};
