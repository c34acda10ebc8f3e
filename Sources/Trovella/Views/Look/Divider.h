#pragma once

#include "Appearance.h"
#include "LibraryPalette.h"

#include <QPainter>
#include <QWidget>

// A one-pixel hairline in the palette's line colour, horizontal or vertical.
class Divider : public QWidget {
public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), LibraryPalette::line.resolve(Appearance::schemeOf(this)));
    }
};
