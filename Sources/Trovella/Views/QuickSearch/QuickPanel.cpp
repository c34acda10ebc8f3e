#include "QuickPanel.h"

#include "LibraryPalette.h"
#include "TrovellaTheme.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

QuickPanel::QuickPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("quickPanel"));
    setWindowTitle(QStringLiteral("Quick Search"));
    setFixedSize(panelWidth, panelHeight);
    auto *layout = new QVBoxLayout(this);
    // Room for the outline drawn around the content.
    layout->setContentsMargins(1, 1, 1, 1);
    frame_ = new QWidget(this);
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame_->installEventFilter(this);
    updateShape();
}

void QuickPanel::setCompositing(bool compositing)
{
    compositing_ = compositing;
    if (!isVisible())
        applyLook();
    else if (!compositing && translucent_)
        setMask(roundedRegion(rect(), cornerRadius));
}

void QuickPanel::applyLook()
{
    if (translucent_ != compositing_) {
        // The next show makes the window anew with or without alpha.
        if (testAttribute(Qt::WA_WState_Created))
            destroy();
        setAttribute(Qt::WA_TranslucentBackground, compositing_);
        if (!compositing_)
            setAttribute(Qt::WA_NoSystemBackground, false);
        translucent_ = compositing_;
    }
    updateShape();
}

void QuickPanel::updateShape()
{
    frame_->setGeometry(rect());
    frame_->setVisible(translucent_);
    frame_->raise();
    if (translucent_) {
        clearMask();
        if (content_)
            content_->clearMask();
        return;
    }
    // A shaped window, its content masked inside the outline.
    setMask(roundedRegion(rect(), cornerRadius));
    if (content_)
        content_->setMask(roundedRegion(QRect(QPoint(0, 0), size() - QSize(2, 2)), cornerRadius - 1));
}

void QuickPanel::paintFrame()
{
    QPainter painter(frame_);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(frame_->rect());
    // Whatever the content drew outside the rounded shape is cleared, with
    // a smooth edge; the compositor shows what lies behind.
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(bounds);
    outside.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(outside, Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(Look::of(this).resolve(LibraryPalette::line), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

QRegion QuickPanel::roundedRegion(const QRect &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

void QuickPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look look = Look::of(this);
    painter.setPen(QPen(look.resolve(LibraryPalette::line), 1));
    painter.setBrush(look.resolve(LibraryPalette::canvas));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

void QuickPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateShape();
}

void QuickPanel::setClosesOnResignKey(bool closes)
{
    closesOnResignKey_ = closes;
    // A new flag hides a shown window; the caller shows it again.
    if (windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) == closes)
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, !closes);
}

void QuickPanel::setContent(QWidget *content)
{
    // The old content leaves the layout at once; it may be the sender of
    // the call, so it is deleted later.
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    layout()->addWidget(content);
    // The content's square corners stay inside the outline.
    updateShape();
}

bool QuickPanel::routeKey(QKeyEvent *event)
{
    return keyHandler && keyHandler(event);
}

bool QuickPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == frame_ && event->type() == QEvent::Paint) {
        paintFrame();
        return true;
    }
    // The window hands every key to us before any control sees it.
    if (watched == windowHandle() && event->type() == QEvent::KeyPress
        && routeKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void QuickPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Changing the window flags can make a new window: watch the current one.
    if (QWindow *window = windowHandle()) {
        window->installEventFilter(this);
        connect(window, &QWindow::activeChanged, this, &QuickPanel::syncActive, Qt::UniqueConnection);
    }
    syncActive();
}

void QuickPanel::syncActive()
{
    // Shown again soon after a hide, the window can get focus back before
    // Qt has noticed it lost it; the widget side then never hears of it.
    QWindow *window = windowHandle();
    if (window && isVisible() && QGuiApplication::focusWindow() == window && QApplication::activeWindow() != this)
        QApplication::setActiveWindow(this);
}

void QuickPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && closesOnResignKey_ && isVisible()) {
        // Qt hears of a lost focus a moment late; shown again meanwhile,
        // the panel may already hold (or be about to get) the focus whose
        // loss is reported. Its focus-in makes it active again.
        if (hasInputFocus && hasInputFocus()) {
            QMetaObject::invokeMethod(this, &QuickPanel::syncActive, Qt::QueuedConnection);
            return;
        }
        resigning_ = true;
        hide();
        resigning_ = false;
    }
}

void QuickPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        emit hidden(resigning_);
}

void QuickPanel::mousePressEvent(QMouseEvent *event)
{
    // Dragging the background moves the panel.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}
