#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;
class QScreen;

// Shows a captured screen, scaled to fit, and lets the user drag the region
// to keep. Everything outside the selection is dimmed.
class SnipCropView final : public QWidget {
    Q_OBJECT
public:
    // image is the full-resolution capture; it is drawn into size.
    SnipCropView(const QImage &image, const QSize &size, QWidget *parent = nullptr);

    // Runs the modal selection panel on screen (the primary screen when
    // null) and returns the region cut from the full image, or nothing when
    // the user presses Esc or there is no screen.
    static std::optional<QImage> select(const QImage &image, QScreen *screen = nullptr);

    // The display scale of a w × h pixel image on a visible area: at most
    // 90 % of its width and 85 % of its height, never enlarged.
    static double displayScale(const QSize &pixels, const QSizeF &visible);
    // A selection in view coordinates as whole pixels of the full image,
    // clipped to the image.
    static QRect pixelRect(const QRectF &selection, const QSizeF &viewSize, const QSize &pixels);

    // Dims bounds outside a non-empty selection and outlines it.
    static void drawSelection(QPainter &p, const QRectF &bounds, const QRectF &selection);

    QRectF selection() const { return selection_; }

signals:
    // A non-empty region was chosen.
    void selected();
    void cancelled();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    void dragTo(const QPointF &p);

    // The capture scaled once to the view, so dragging repaints quickly.
    QPixmap shown_;
    std::optional<QPointF> start_;
    QRectF selection_;
};
