#include "ActiveApplicationSource.h"

#include "WaylandActiveApplicationSource.h"
#include "X11ActiveApplicationSource.h"

std::unique_ptr<ActiveApplicationSource> ActiveApplicationSource::create(QObject *parent)
{
    if (auto wayland = WaylandActiveApplicationSource::create(parent))
        return wayland;
    if (auto x11 = X11ActiveApplicationSource::create(parent))
        return x11;
    return std::make_unique<NullActiveApplicationSource>(parent);
}
