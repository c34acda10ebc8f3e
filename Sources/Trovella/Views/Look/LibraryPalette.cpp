/*
 * Turns the adaptive library colours into concrete ones: a single colour for the scheme in force,
 * or a whole QPalette for a given scheme. The palette function resolves a few base colours first
 * and derives the bevel roles from the line colour.
 */
#include "LibraryPalette.h"

#include "Appearance.h"

QColor AdaptiveColor::current() const
{
    // Uses the shared application scheme, not that of a particular widget.
    return resolve(Appearance::shared().scheme());
}

QColor LibraryPalette::shadow()
{
    return QColor::fromRgbF(0, 0, 0, 0.065f);
}

QPalette Appearance::palette(ColorScheme scheme)
{
    using namespace LibraryPalette;
    const QColor text = primary(scheme);
    const QColor window = canvas.resolve(scheme);
    const QColor base = surface.resolve(scheme);
    const QColor border = line.resolve(scheme);
    const bool dark = scheme == ColorScheme::dark;

    // This constructor fills every role from one colour; the calls below then replace the roles
    // that matter here.
    QPalette p(window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, sidebar.resolve(scheme));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, secondary(scheme));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, base);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    // Factors are percentages: lighter(130) multiplies the brightness by 1.3, darker(120) divides
    // it by 1.2.
    p.setColor(QPalette::Light, dark ? border.lighter(130) : QColor(Qt::white));
    p.setColor(QPalette::Midlight, dark ? border : border.lighter(105));
    p.setColor(QPalette::Mid, dark ? border.darker(120) : border.darker(110));
    p.setColor(QPalette::Dark, dark ? QColor(0x10, 0x10, 0x10) : border.darker(140));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 90));
    // The system tint; a window root's theme replaces it with the accent's control tone.
    const QColor tint(0x308CC6);
    p.setColor(QPalette::Highlight, tint);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, dark ? tint.lighter(140) : tint);
    p.setColor(QPalette::LinkVisited, dark ? tint.lighter(140) : tint);
    // Has to come last: setColor() without a group writes all groups, so an earlier disabled
    // colour would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, secondary(scheme));
    return p;
}
