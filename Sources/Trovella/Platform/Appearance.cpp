#include "Appearance.h"

#include "NullAppearanceSource.h"
#include "PortalAppearanceSource.h"

#include <QApplication>
#include <QDBusConnection>
#include <QToolTip>
#include <QWidget>

namespace {
const char *schemeProperty = "trovellaColorScheme";
}

Appearance &Appearance::shared()
{
    // Held by pointer and not deleted, so no QObject is torn down during static destruction, after
    // the application object has gone.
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
    // Deferred, so a source can be replaced from a slot that one of its own signals called.
    if (source_)
        source_->deleteLater();
    source_ = source;
    source_->setParent(this);
    connect(source_, &AppearanceSource::preferredSchemeChanged, this, [this] { reevaluate(false); });
    connect(source_, &AppearanceSource::animationsEnabledChanged, this, &Appearance::reevaluateMotion);
    reevaluate(false);
    reevaluateMotion();
}

bool Appearance::reduceMotion() const
{
    return reduceMotion_;
}

void Appearance::reevaluateMotion()
{
    // An empty optional doesn't equal false, so a desktop that says nothing keeps its animations.
    const bool reduce = source_ && source_->animationsEnabled() == false;
    if (reduce == reduceMotion_)
        return;
    reduceMotion_ = reduce;
    emit reduceMotionChanged(reduce);
}

void Appearance::setForcedScheme(std::optional<ColorScheme> scheme)
{
    forced_ = scheme;
    // Forced because applied_ starts as light: choosing light at first start is no change, yet the
    // style, font and palette still have to be set.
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
            QApplication::setStyle(createStyle());
            QApplication::setFont(uiFont());
            styled_ = true;
        }
        QApplication::setPalette(palette(now));
        // Tooltips keep the palette they were started with unless told.
        QToolTip::setPalette(palette(now));
    }
    if (changedScheme)
        emit changed(now);
}

QColor Appearance::primary(ColorScheme scheme)
{
    // The alpha is out of 255: 217 is about 85 percent opaque, so the text blends with its
    // background.
    return scheme == ColorScheme::dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

QColor Appearance::secondary(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QColor Appearance::tertiary(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor(255, 255, 255, 66) : QColor(0, 0, 0, 66);
}

void Appearance::setWidgetScheme(QWidget *widget, std::optional<ColorScheme> scheme)
{
    if (!widget)
        return;
    if (scheme) {
        widget->setProperty(schemeProperty, int(*scheme));
        widget->setPalette(palette(*scheme));
    } else {
        // An invalid value removes the dynamic property, so schemeOf() goes on to the parents
        // again; the default palette likewise lets the widget inherit its colours.
        widget->setProperty(schemeProperty, QVariant());
        widget->setPalette(QPalette());
    }
    widget->update();
}

ColorScheme Appearance::schemeOf(const QWidget *widget)
{
    for (auto *w = widget; w; w = w->parentWidget()) {
        // Validity has to be tested first: light is 0, which an unset property would also convert
        // to.
        const QVariant v = w->property(schemeProperty);
        if (v.isValid())
            return ColorScheme(v.toInt());
    }
    return shared().scheme();
}
