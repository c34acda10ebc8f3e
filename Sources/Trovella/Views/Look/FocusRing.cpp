/*
 * Filters every event of the application and moves a single QFocusFrame onto a control when focus
 * arrives from the keyboard. The filter starts a timer on Tab, and the next FocusIn reads that
 * timer to decide whether follow() gets the control or null. A focusChanged connection also clears
 * the frame once focus sits elsewhere.
 */
#include "FocusRing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
FocusRing *instance = nullptr;

bool showsCaret(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
           || qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}
} // namespace

void FocusRing::install()
{
    if (instance || !qApp)
        return;
    instance = new FocusRing;
}

QWidget *FocusRing::target()
{
    return instance && instance->frame_ ? instance->frame_->widget() : nullptr;
}

FocusRing::FocusRing() : QObject(qApp)
{
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // A ring already on the newly focused control stays; otherwise it is taken off, also when
        // focus leaves the application and `now` is null.
        if (frame_ && frame_->widget() != now)
            follow(nullptr);
    });
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            sinceTab_.start();
    }
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Qt also gives the Tab reason when focus leaves a control that is
        // hidden or deleted: only a Tab just pressed counts.
        const bool tabbed = (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                            && sinceTab_.isValid() && sinceTab_.elapsed() < 500;
        const bool fromKeyboard = tabbed || reason == Qt::ShortcutFocusReason;
        // Null takes an existing ring away, so a click, a window or a text field clears it.
        follow(fromKeyboard && !widget->isWindow() && !showsCaret(widget) ? widget : nullptr);
    }
    return QObject::eventFilter(watched, event);
}

void FocusRing::follow(QWidget *widget)
{
    if (!widget) {
        if (frame_)
            frame_->setWidget(nullptr);
        return;
    }
    // frame_ reads null again if Qt deletes the frame together with its parent, and a new one is
    // then made.
    if (!frame_)
        frame_ = new QFocusFrame;
    frame_->setWidget(widget);
}
