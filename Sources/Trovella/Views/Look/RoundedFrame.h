#pragma once

#include "LibraryPalette.h"

#include <QWidget>

#include <optional>

// A container whose one child is shown inside a rounded rectangle: the
// frame fills its backdrop, lays the child over the whole frame and masks
// the corners outside the curve with the colour behind the frame, then
// strokes the edge. Works for any child, animated ones included.
class RoundedFrame : public QWidget {
    Q_OBJECT
public:
    struct Style {
        qreal radius = 11;
        std::optional<AdaptiveColor> fill;   // the backdrop; none leaves it to the child
        AdaptiveColor behind = LibraryPalette::canvas; // what lies around the frame
        bool stroke = false;                 // a 1-pixel line border inside the edge
    };

    RoundedFrame(QWidget *child, Style style, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Corners;

    QWidget *child_;
    Style style_;
    QWidget *corners_;
};
