/*
 * Carries the accent and the light or dark choice from CaptureSettings to a root widget, the menus
 * and the application palette. The accent is stored as a dynamic property on the root;
 * TrovellaAccent::of walks up the parents to find it, and Look::of pairs it with the widget's
 * scheme for painting code. TrovellaTheme runs update once on creation and again whenever the
 * accent or the appearance changes.
 */
#include "TrovellaTheme.h"

#include "Appearance.h"
#include "CaptureSettings.h"
#include "FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {
const char *accentProperty = "trovellaAccent";

// Tells the subtree that its accent changed, so custom-painted views repaint.
void repaintTree(QWidget *root)
{
    root->update();
    // findChildren searches recursively, so deeper descendants are reached as well as direct
    // children.
    for (auto *child : root->findChildren<QWidget *>())
        child->update();
}
} // namespace

QColor Look::primary() const
{
    return Appearance::primary(scheme);
}

QColor Look::secondary() const
{
    return Appearance::secondary(scheme);
}

QColor Look::tertiary() const
{
    return Appearance::tertiary(scheme);
}

// A snapshot: a stored Look does not follow later changes of accent or scheme.
Look Look::of(const QWidget *widget)
{
    return Look{Appearance::schemeOf(widget), TrovellaAccent::of(widget)};
}

AccentChoice TrovellaAccent::of(const QWidget *widget)
{
    // The nearest widget with the property wins, so a subtree can carry an accent of its own;
    // without one up to the top, terracotta applies.
    for (auto *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(accentProperty);
        if (v.isValid())
            return AccentChoice(v.toInt());
    }
    return AccentChoice::terracotta;
}

void TrovellaAccent::set(QWidget *widget, AccentChoice accent)
{
    if (!widget)
        return;
    widget->setProperty(accentProperty, int(accent));
    repaintTree(widget);
}

QColor TrovellaAccent::color(const QWidget *widget)
{
    return Look::of(widget).accentColor();
}

// Being a child of the root, the object is deleted with it, which also ends these connections. The
// theme setting is applied on themeChanged, not during construction.
TrovellaTheme::TrovellaTheme(CaptureSettings &settings, QWidget *root)
    : QObject(root), settings_(&settings), root_(root)
{
    connect(&settings, &CaptureSettings::accentChanged, this, &TrovellaTheme::update);
    connect(&settings, &CaptureSettings::themeChanged, this, [this] {
        if (settings_)
            applyAppearance(settings_->theme());
    });
    connect(&Appearance::shared(), &Appearance::changed, this, &TrovellaTheme::update);
    update();
}

TrovellaTheme *TrovellaTheme::apply(CaptureSettings &settings, QWidget *root)
{
    FocusRing::install();
    return new TrovellaTheme(settings, root);
}

void TrovellaTheme::applyAppearance(AppTheme theme)
{
    switch (theme) {
    case AppTheme::system: Appearance::shared().setForcedScheme(std::nullopt); break;
    case AppTheme::light: Appearance::shared().setForcedScheme(ColorScheme::light); break;
    case AppTheme::dark: Appearance::shared().setForcedScheme(ColorScheme::dark); break;
    }
}

namespace {

// The palette with the accent as its highlight.
QPalette tinted(QPalette palette, const QColor &tint)
{
    // Without a colour group, setColor writes the active, inactive and disabled groups alike, so
    // the tint stays when the window loses focus.
    palette.setColor(QPalette::Highlight, tint);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

} // namespace

void TrovellaTheme::applyMenus(AccentChoice accent)
{
    const ColorScheme scheme = Appearance::shared().scheme();
    const QColor tint = accentControlColors(accent).resolve(scheme);
    const QPalette menus = tinted(Appearance::palette(scheme), tint);
    // Setting a palette sends change events to widgets, so an equal one is skipped, as when a
    // second root's theme repeats the same update.
    if (QApplication::palette("QMenu") != menus)
        QApplication::setPalette(menus, "QMenu");
    // Dialogs and the popups of combo boxes and line edits are windows under
    // no root too: the app's own highlight is the accent as well.
    const QPalette app = tinted(QApplication::palette(), tint);
    if (QApplication::palette() != app)
        QApplication::setPalette(app);
}

void TrovellaTheme::update()
{
    // The later steps read the accent from the settings, so nothing is touched once they are null.
    if (!settings_)
        return;
    const AccentChoice accent = settings_->accent();
    applyMenus(accent);
    TrovellaAccent::set(root_, accent);
    // Only the highlight is set here; every other role keeps following the app's palette.
    root_->setPalette(tinted(root_->palette(), accentControlColors(accent).resolve(Appearance::schemeOf(root_))));
}
