#include "LibraryPalette.h"

#include "Appearance.h"

QColor AdaptiveColor::current() const
{
    return resolve(Appearance::shared().scheme());
}

QColor LibraryPalette::shadow()
{
    return QColor::fromRgbF(0, 0, 0, 0.065f);
}
