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
    // A palette of only these roles: one copied from the widget would pin
    // every other role to the appearance of the moment.
    QPalette own;
    bool changed = false;
    for (const auto &[role, color] : roles_) {
        const QColor value = color ? color->resolve(scheme) : QColor(Qt::transparent);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            own.setColor(group, role, value);
            changed = changed || widget_->palette().color(group, role) != value;
        }
    }
    // Only a real change: setting the palette sends another PaletteChange.
    if (changed)
        widget_->setPalette(own);
}
