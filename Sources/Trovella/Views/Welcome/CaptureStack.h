#pragma once

#include <QWidget>

// A fixed 245 × 120 illustration of three fanned capture cards (a text, a
// link and a photo), hidden from accessibility.
class CaptureStack : public QWidget {
    Q_OBJECT
public:
    explicit CaptureStack(QWidget *parent = nullptr);

    // Draws the photo card's picture into a w × h canvas.
    static void paintPhoto(QPainter &painter, qreal w, qreal h);

protected:
    void paintEvent(QPaintEvent *event) override;
};
