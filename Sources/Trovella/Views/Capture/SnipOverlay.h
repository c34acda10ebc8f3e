#pragma once

#include "ScreenCapture.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

// A frameless, full-screen, always-on-top window over one screen showing
// that screen's grab at 1:1, where the user drags the region to keep.
// Everything outside the selection is dimmed as in the crop panel.
class SnipOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit SnipOverlay(const ScreenGrab &grab, QWidget *parent = nullptr);

    // Shows one overlay per grab with keyboard and pointer grabbed and
    // returns the chosen region in pixels of its grab, or nothing when the
    // user cancels (Esc, a right click) or there is nothing to show.
    static std::optional<QImage> select(const QList<ScreenGrab> &grabs);

    QRectF selection() const { return selection_; }
    // The selection as whole pixels of the grab (device pixel ratio applied).
    QRect pixelSelection() const;
    // The selection cut from the grab, or nothing for an empty selection.
    std::optional<QImage> cropped() const;
    QScreen *targetScreen() const { return screen_; }

    // The hint drawn over the grab: what to do, and the selection's size in
    // pixels once there is one ("Drag to snip • Esc to cancel   320 × 200").
    QString hintText() const;
    // Where a hint of `size` goes on an overlay of `bounds`: centred near
    // the top, or near the bottom when the selection would be under it.
    static QRectF hintRect(const QRectF &bounds, const QRectF &selection, const QSizeF &size);

    // Keyboard and pointer go to this overlay.
    void takeInput();

signals:
    void selected();
    void cancelled();
    // The pointer moved onto another screen while no drag is under way.
    void pointerLeft(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    void dragTo(const QPointF &p);
    void paintHint(QPainter &painter);

    QImage image_;
    QPixmap shown_;
    QScreen *screen_;
    std::optional<QPointF> start_;
    QRectF selection_;
};
