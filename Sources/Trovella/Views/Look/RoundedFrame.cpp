/*
 * Makes a rectangular child look rounded by painting over its corners instead of clipping it. Qt
 * paints the frame's backdrop first, then the child, then the Corners overlay, so the overlay must
 * stay the topmost sibling and cover the same rectangle as the child, which resizeEvent sees to.
 */
#include "RoundedFrame.h"

#include "Appearance.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

class RoundedFrame::Corners : public QWidget {
public:
    Corners(const Style &style, QWidget *parent) : QWidget(parent), style_(style)
    {
        // The overlay covers the whole child, so without this it would take the child's clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Appearance::schemeOf(this);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath inside;
        inside.addRoundedRect(QRectF(rect()), style_.radius, style_.radius);
        painter.fillPath(outside.subtracted(inside), style_.behind.resolve(scheme));
        if (style_.stroke) {
            painter.setPen(QPen(LibraryPalette::line.resolve(scheme), 1));
            painter.setBrush(Qt::NoBrush);
            // A 1-pixel pen straddles its path, so the half-pixel inset keeps the stroke inside
            // the edge; a radius of 11 becomes 10.5.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style_.radius - 0.5,
                                    style_.radius - 0.5);
        }
    }

private:
    Style style_;
};

RoundedFrame::RoundedFrame(QWidget *child, Style style, QWidget *parent)
    : QWidget(parent), child_(child), style_(style)
{
    child_->setParent(this);
    child_->installEventFilter(this);
    corners_ = new Corners(style_, this);
    corners_->raise();
}

QSize RoundedFrame::sizeHint() const
{
    return child_->sizeHint();
}

QSize RoundedFrame::minimumSizeHint() const
{
    // Lets layouts shrink the frame below the child's own minimum.
    return QSize(0, 0);
}

void RoundedFrame::paintEvent(QPaintEvent *)
{
    if (!style_.fill)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), style_.fill->resolve(Appearance::schemeOf(this)));
}

void RoundedFrame::resizeEvent(QResizeEvent *)
{
    child_->setGeometry(rect());
    corners_->setGeometry(rect());
    corners_->raise();
}

void RoundedFrame::mouseDoubleClickEvent(QMouseEvent *)
{
    emit doubleClicked();
}

bool RoundedFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The child covers the frame and receives the mouse first, so its events are watched here
    // without being consumed.
    if (watched == child_ && event->type() == QEvent::MouseButtonDblClick)
        emit doubleClicked();
    return QWidget::eventFilter(watched, event);
}
