/*
 * Puts one window over each grabbed screen, lets the user drag a region on one of them, and hands
 * that region back as an image. select() owns the windows and blocks in a local event loop until a
 * window emits selected() or cancelled(); pointerLeft() moves the input grabs to another window in
 * between. The press, move and release handlers share start_, set while a drag is under way, and
 * selection_, which stays in widget coordinates and becomes image pixels when pixelSelection() is
 * called.
 */
#include "SnipOverlay.h"

#include "SnipCropView.h"

#include "LibraryPalette.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include <memory>
#include <vector>

SnipOverlay::SnipOverlay(const ScreenGrab &grab, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint),
      image_(grab.image),
      screen_(grab.screen)
{
    setWindowTitle(QStringLiteral("Drag to snip • Esc to cancel"));
    // Qt no longer clears the background before painting, so paintEvent() has to cover the widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // select() owns the overlays through unique_ptr; a window that deleted itself on close would
    // be freed twice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button down too, or pointerLeft() would not fire before a drag.
    setMouseTracking(true);
    shown_ = QPixmap::fromImage(image_);
    if (screen_) {
        // The grab holds physical pixels; drawn at the screen's ratio it
        // covers the screen 1:1.
        shown_.setDevicePixelRatio(screen_->devicePixelRatio());
        setScreen(screen_);
        setGeometry(screen_->geometry());
    } else {
        setGeometry(QRect(QPoint(0, 0), image_.size()));
    }
}

QRect SnipOverlay::pixelSelection() const
{
    // The scale follows from image size against widget size: on a 1440 × 900 overlay with a 2880 ×
    // 1800 grab, a 160 × 100 selection gives 320 × 200 pixels.
    return SnipCropView::pixelRect(selection_, QSizeF(size()), image_.size());
}

std::optional<QImage> SnipOverlay::cropped() const
{
    const QRect r = pixelSelection();
    // QImage::copy() takes a null rectangle to mean the whole image, so an empty selection must
    // stop here.
    if (r.isEmpty())
        return std::nullopt;
    return image_.copy(r);
}

// Call it on a visible widget, since Qt lets no other grab the mouse. The new grab takes over from
// the overlay that held it before.
void SnipOverlay::takeInput()
{
    activateWindow();
    setFocus();
    grabKeyboard();
    grabMouse(Qt::CrossCursor);
}

std::optional<QImage> SnipOverlay::select(const QList<ScreenGrab> &grabs)
{
    std::vector<std::unique_ptr<SnipOverlay>> overlays;
    for (const ScreenGrab &g : grabs)
        if (!g.image.isNull())
            overlays.push_back(std::make_unique<SnipOverlay>(g));
    if (overlays.empty())
        return std::nullopt;

    // Declared after the overlays and so destroyed before them, which drops the connections whose
    // lambdas refer to these locals.
    QEventLoop loop;
    SnipOverlay *chosen = nullptr;
    const auto overlayAt = [&](const QPoint &global) -> SnipOverlay * {
        for (const auto &o : overlays)
            if (o->geometry().contains(global))
                return o.get();
        // A point on no overlay yields null, and the current overlay then keeps the input.
        return nullptr;
    };
    for (const auto &o : overlays) {
        SnipOverlay *overlay = o.get();
        connect(overlay, &SnipOverlay::selected, &loop, [&, overlay] {
            chosen = overlay;
            loop.quit();
        });
        connect(overlay, &SnipOverlay::cancelled, &loop, &QEventLoop::quit);
        connect(overlay, &SnipOverlay::pointerLeft, &loop, [&](const QPoint &global) {
            if (SnipOverlay *next = overlayAt(global))
                next->takeInput();
        });
        overlay->show();
        overlay->raise();
    }
    // The pointer may be on a screen without an overlay; the first one takes the input then.
    SnipOverlay *first = overlayAt(QCursor::pos());
    (first ? first : overlays.front().get())->takeInput();
    loop.exec();

    for (const auto &o : overlays) {
        o->releaseMouse();
        o->releaseKeyboard();
        o->hide();
    }
    // The crop is taken while the overlays still exist; a cancelled run leaves chosen null.
    return chosen ? chosen->cropped() : std::nullopt;
}

void SnipOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawPixmap(QPointF(0, 0), shown_);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The hint comes last so that the dimming does not cover it.
    SnipCropView::drawSelection(p, QRectF(rect()), selection_);
    paintHint(p);
}

QString SnipOverlay::hintText() const
{
    QString text = windowTitle();
    const QRect pixels = pixelSelection();
    if (!pixels.isEmpty())
        text += QStringLiteral("   %1 × %2").arg(pixels.width()).arg(pixels.height());
    return text;
}

QRectF SnipOverlay::hintRect(const QRectF &bounds, const QRectF &selection, const QSizeF &size)
{
    constexpr qreal margin = 24;
    QRectF top(QPointF(bounds.center().x() - size.width() / 2, bounds.top() + margin), size);
    // Mirrors the top position: with bounds 900 high and a hint 32 high, top starts at 24 and
    // bottom at 24 + 820 = 844, which leaves 24 below it.
    QRectF bottom = top.translated(0, bounds.height() - 2 * margin - size.height());
    // Away from the selection, with some room around it.
    const QRectF keepClear = selection.adjusted(-12, -12, 12, 12);
    if (selection.isEmpty() || !top.intersects(keepClear))
        return top;
    if (!bottom.intersects(keepClear))
        return bottom;
    const QRectF overTop = top.intersected(keepClear), overBottom = bottom.intersected(keepClear);
    // Both places are covered in part, so the smaller overlap wins. A full-screen selection covers
    // both equally, and the tie goes to the top.
    return overTop.width() * overTop.height() <= overBottom.width() * overBottom.height() ? top : bottom;
}

void SnipOverlay::paintHint(QPainter &p)
{
    const Look look = Look::of(this);
    const QFont font = TrovellaFont::system(13, QFont::Medium);
    const QString text = hintText();
    const QFontMetricsF metrics(font);
    // Wide enough for the longest size, so the capsule does not jitter as the drag grows.
    const qreal width = metrics.horizontalAdvance(windowTitle() + QStringLiteral("   00000 × 00000")) + 32;
    const QRectF box = hintRect(QRectF(rect()), selection_, QSizeF(width, metrics.height() + 16));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(capsule, LibraryPalette::opacity(look.resolve(LibraryPalette::surface), 0.94));
    p.setPen(QPen(look.resolve(LibraryPalette::line), 1));
    p.drawPath(capsule);
    p.setFont(font);
    p.setPen(look.primary());
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    p.restore();
}

void SnipOverlay::dragTo(const QPointF &point)
{
    // Needs start_ to be set. A drag up or left gives a negative size, which normalized() turns
    // round: (100, 100) to (40, 60) becomes 60 × 40 at (40, 60). The grabbed pointer can leave the
    // widget, hence the clipping.
    selection_ = QRectF(*start_, point).normalized().intersected(QRectF(rect()));
    update();
}

void SnipOverlay::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::RightButton) {
        emit cancelled();
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    start_ = e->position();
    selection_ = QRectF();
    update();
}

void SnipOverlay::mouseMoveEvent(QMouseEvent *e)
{
    if (start_) {
        dragTo(e->position());
        return;
    }
    // With the pointer grabbed, moves over the other screens arrive here.
    if (!rect().contains(e->position().toPoint()))
        emit pointerLeft(e->globalPosition().toPoint());
}

void SnipOverlay::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !start_)
        return;
    dragTo(e->position());
    // Ends the drag before the signal goes out; later moves can hand the input to another screen
    // again.
    start_.reset();
    // A click without a drag leaves the overlay up for another try.
    if (!selection_.isEmpty())
        emit selected();
}

void SnipOverlay::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    QWidget::keyPressEvent(e);
}
