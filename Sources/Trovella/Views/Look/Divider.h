#pragma once

#include "PaletteBackground.h"

// A one-pixel hairline in the palette's line colour, horizontal or vertical.
class Divider : public PaletteBackground {
public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr)
        : PaletteBackground(LibraryPalette::line, parent)
    {
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }
};
