#include "AdaptivePalette.h"

#include "Appearance.h"

#include <QEvent>
#include <QWidget>

AdaptivePalette *AdaptivePalette::bind(QWidget *widget, const Roles &roles)
{
    return new AdaptivePalette(widget, roles);
}

AdaptivePalette::AdaptivePalette(QWidget *widget, const Roles &roles) : QObject(widget), widget_(widget), roles_(roles)
{
    widget->installEventFilter(this);
    connect(&Appearance::shared(), &Appearance::changed, this, &AdaptivePalette::apply);
    apply();
}

bool AdaptivePalette::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ParentChange:
    case QEvent::Show: apply(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void AdaptivePalette::apply()
{
    const ColorScheme scheme = Appearance::schemeOf(widget_);
    QPalette p = widget_->palette();
    bool changed = false;
    for (const auto &[role, color] : roles_) {
        const QColor value = color ? color->resolve(scheme) : QColor(Qt::transparent);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            if (p.color(group, role) != value) {
                p.setColor(group, role, value);
                changed = true;
            }
    }
    // Only a real change: setting the palette sends another PaletteChange.
    if (changed)
        widget_->setPalette(p);
}
