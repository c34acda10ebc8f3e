/*
 * Lets the user drag a rectangle over a scaled-down image and cuts the matching region out of the
 * full-resolution one. select() works out the display size and runs a modal dialog around the
 * view. The mouse handlers build selection_ through dragTo(), and the selected and cancelled
 * signals close the dialog. pixelRect() then maps the selection back to image pixels. SnipOverlay
 * shares pixelRect() and drawSelection().
 */
#include "SnipCropView.h"

#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

SnipCropView::SnipCropView(const QImage &image, const QSize &size, QWidget *parent) : QWidget(parent)
{
    const qreal dpr = devicePixelRatioF();
    // Scaled to device pixels and then tagged with the ratio, so it stays sharp: a view of 800 ×
    // 600 at ratio 2 holds 1600 × 1200 pixels.
    shown_ = QPixmap::fromImage(image.scaled(size * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    shown_.setDevicePixelRatio(dpr);
    setFixedSize(size);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

double SnipCropView::displayScale(const QSize &pixels, const QSizeF &visible)
{
    if (pixels.isEmpty())
        return 1;
    // For 3840 × 2160 pixels on a 1920 × 1040 area the candidates are 1728 / 3840 = 0.45, 884 /
    // 2160 ≈ 0.41 and 1, so the height decides.
    return std::min({visible.width() * 0.9 / pixels.width(), visible.height() * 0.85 / pixels.height(), 1.0});
}

QRect SnipCropView::pixelRect(const QRectF &selection, const QSizeF &viewSize, const QSize &pixels)
{
    // Callers test the result with isEmpty(); the view size check also prevents a division by zero
    // below.
    if (selection.isEmpty() || viewSize.isEmpty())
        return {};
    const double sx = pixels.width() / viewSize.width();
    const double sy = pixels.height() / viewSize.height();
    // The smallest rectangle of whole pixels that holds the scaled selection.
    const int left = int(std::floor(selection.left() * sx));
    const int top = int(std::floor(selection.top() * sy));
    const int right = int(std::ceil(selection.right() * sx));
    const int bottom = int(std::ceil(selection.bottom() * sy));
    // QRect's corner points are inclusive, hence the - 1. At a scale of 2, a selection from 10.2
    // to 20.6 becomes 20.4 to 41.2, so pixels 20 to 41 are kept, 22 in all.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(QRect(QPoint(0, 0), pixels));
}

std::optional<QImage> SnipCropView::select(const QImage &image, QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || image.isNull())
        return std::nullopt;

    const QSize pixels = image.size();
    const QRect visible = screen->availableGeometry();
    const double scale = displayScale(pixels, visible.size());
    const QSize display(int(std::lround(pixels.width() * scale)), int(std::lround(pixels.height() * scale)));

    QDialog panel(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    panel.setWindowTitle(QStringLiteral("Drag to snip • Esc to cancel"));
    auto *layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *view = new SnipCropView(image, display, &panel);
    layout->addWidget(view);
    connect(view, &SnipCropView::selected, &panel, &QDialog::accept);
    connect(view, &SnipCropView::cancelled, &panel, &QDialog::reject);

    panel.setScreen(screen);
    panel.adjustSize();
    panel.move(visible.center() - QPoint(panel.width() / 2, panel.height() / 2));
    panel.show();
    panel.raise();
    panel.activateWindow();
    // Esc is handled in the view's keyPressEvent, so the view needs the focus.
    view->setFocus();

    const int response = panel.exec();
    panel.hide();
    if (response != QDialog::Accepted)
        return std::nullopt;
    // The view belongs to the local panel, so its selection can still be read after the dialog has
    // closed.
    const QRect r = pixelRect(view->selection(), QSizeF(view->size()), pixels);
    if (r.isEmpty())
        return std::nullopt;
    return image.copy(r);
}

void SnipCropView::drawSelection(QPainter &p, const QRectF &bounds, const QRectF &selection)
{
    if (selection.isEmpty())
        return;
    QPainterPath dim;
    // With the odd-even rule the area inside both rectangles counts as outside, which leaves the
    // selection undimmed.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(bounds);
    dim.addRect(selection);
    p.fillPath(dim, QColor(0, 0, 0, 102));
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(selection);
}

void SnipCropView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Source copies the pixels without blending; the dimming needs SourceOver again to let the
    // image show through.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawPixmap(rect(), shown_);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    drawSelection(p, QRectF(rect()), selection_);
}

void SnipCropView::dragTo(const QPointF &point)
{
    // Requires start_ to be set. Normalizing allows drags in any direction: from (100, 80) to (40,
    // 20) gives a 60 × 60 rectangle at (40, 20).
    const QRectF r = QRectF(*start_, point).normalized();
    selection_ = r.intersected(QRectF(rect()));
    QWidget::update();
}

void SnipCropView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    start_ = e->position();
    selection_ = QRectF();
    QWidget::update();
}

void SnipCropView::mouseMoveEvent(QMouseEvent *e)
{
    if (start_)
        dragTo(e->position());
}

void SnipCropView::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (start_)
        dragTo(e->position());
    // Cleared after the last dragTo(), which still reads it.
    start_.reset();
    // A click without a drag keeps the panel open for another try.
    if (!selection_.isEmpty())
        emit selected();
}

void SnipCropView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    QWidget::keyPressEvent(e);
}
