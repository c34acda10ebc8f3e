#pragma once

#include "LibraryPalette.h"

#include <QWidget>

// A widget filled with one of the palette's colours in the appearance it
// draws in; with a radius, a rounded shape of that colour.
class PaletteBackground : public QWidget {
    Q_OBJECT
public:
    explicit PaletteBackground(const AdaptiveColor &color, QWidget *parent = nullptr, qreal radius = 0);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AdaptiveColor color_;
    qreal radius_;
};
