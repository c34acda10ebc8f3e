#include "Appearance.h"

#include "LibraryPalette.h"
#include "NullAppearanceSource.h"
#include "PortalAppearanceSource.h"

#include <QApplication>
#include <QDBusConnection>
#include <QStyleFactory>
#include <QWidget>

namespace {
const char *schemeProperty = "trovellaColorScheme";
}

Appearance &Appearance::shared()
{
    static Appearance *instance = new Appearance;
    return *instance;
}

Appearance::Appearance()
{
    auto bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        setSource(new PortalAppearanceSource(bus));
    else
        setSource(new NullAppearanceSource);
}

void Appearance::setSource(AppearanceSource *source)
{
    if (source_)
        source_->deleteLater();
    source_ = source;
    source_->setParent(this);
    connect(source_, &AppearanceSource::preferredSchemeChanged, this, [this] { reevaluate(false); });
    reevaluate(false);
}

void Appearance::setForcedScheme(std::optional<ColorScheme> scheme)
{
    forced_ = scheme;
    reevaluate(true);
}

ColorScheme Appearance::scheme() const
{
    if (forced_)
        return *forced_;
    return source_ ? source_->preferredScheme().value_or(ColorScheme::light) : ColorScheme::light;
}

void Appearance::reevaluate(bool force)
{
    const ColorScheme now = scheme();
    const bool changedScheme = now != applied_;
    applied_ = now;
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        app && (force || changedScheme)) {
        if (!styled_) {
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
            styled_ = true;
        }
        QApplication::setPalette(palette(now));
    }
    if (changedScheme)
        emit changed(now);
}

QColor Appearance::primary(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

QColor Appearance::secondary(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QPalette Appearance::palette(ColorScheme scheme)
{
    using namespace LibraryPalette;
    const QColor text = primary(scheme);
    const QColor window = canvas.resolve(scheme);
    const QColor base = surface.resolve(scheme);
    const QColor border = line.resolve(scheme);
    const bool dark = scheme == ColorScheme::dark;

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
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, secondary(scheme));
    return p;
}

void Appearance::setWidgetScheme(QWidget *widget, std::optional<ColorScheme> scheme)
{
    if (!widget)
        return;
    if (scheme) {
        widget->setProperty(schemeProperty, int(*scheme));
        widget->setPalette(palette(*scheme));
    } else {
        widget->setProperty(schemeProperty, QVariant());
        widget->setPalette(QPalette());
    }
    widget->update();
}

ColorScheme Appearance::schemeOf(const QWidget *widget)
{
    for (auto *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(schemeProperty);
        if (v.isValid())
            return ColorScheme(v.toInt());
    }
    return shared().scheme();
}
