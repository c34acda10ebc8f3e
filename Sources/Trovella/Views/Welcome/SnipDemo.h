#pragma once

#include <QRectF>
#include <QWidget>

class Loop;
class QPainter;
struct Look;

// A looping region snip on a mock screen, 360 × 168: a crosshair drags a
// dashed selection over a photo, the selection flashes, two copies fly to a
// "Clipboard" and a "Library" box and both light up with a check.
class SnipDemo : public QWidget {
    Q_OBJECT
public:
    static constexpr double period = 5.2;
    static constexpr double resting = 0.85;
    // The photo on the mock screen the welcome sheet uses.
    static constexpr QRectF defaultPhoto{22, 46, 112, 78};

    explicit SnipDemo(QRectF photo = defaultPhoto, QWidget *parent = nullptr);

    QRectF photo() const { return photo_; }
    Loop &loop() const { return *loop_; }

    // Draws the frame at progress t into a 360 × 168 area at the painter's origin.
    static void paintFrame(QPainter &painter, double t, const QRectF &photo, const Look &look);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF photo_;
    Loop *loop_;
};
