/*
 * Places two groups of buttons by hand, without a layout. The height asked for and the placement
 * both depend on fitsOneLine, so they agree on one line or two.
 */
#include "ActionsBar.h"

#include <QEvent>

ActionsBar::ActionsBar(QWidget *primary, QWidget *items, QWidget *parent)
    : QWidget(parent), primary_(primary), items_(items)
{
    primary_->setParent(this);
    items_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ActionsBar::heightForWidth(int width) const
{
    const int a = primary_->sizeHint().height(), b = items_->sizeHint().height();
    // Groups 28 and 24 high need 28 on one line, or 28 + 8 + 24 = 60 stacked. The 8 must match the
    // gap in place().
    return fitsOneLine(width) ? qMax(a, b) : a + 8 + b;
}

QSize ActionsBar::sizeHint() const
{
    return QSize(oneLineWidth(), qMax(primary_->sizeHint().height(), items_->sizeHint().height()));
}

QSize ActionsBar::minimumSizeHint() const
{
    // Width 0 never fits one line, so this gives the stacked height.
    return QSize(qMax(primary_->sizeHint().width(), items_->sizeHint().width()), heightForWidth(0));
}

bool ActionsBar::event(QEvent *event)
{
    // A group changed its size (Copy reads Copied): place both again.
    if (event->type() == QEvent::LayoutRequest) {
        // The parent layout may leave the bar's size as it is, and then no resizeEvent comes, so
        // place() is called directly.
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void ActionsBar::resizeEvent(QResizeEvent *)
{
    place();
}

void ActionsBar::place()
{
    const QSize a = primary_->sizeHint(), b = items_->sizeHint();
    primary_->setGeometry(QRect(QPoint(0, 0), a));
    if (fitsOneLine(width()))
        items_->setGeometry(QRect(QPoint(width() - b.width(), 0), b));
    else
        items_->setGeometry(QRect(QPoint(0, a.height() + 8), b));
}

int ActionsBar::oneLineWidth() const
{
    return primary_->sizeHint().width() + 2 * spacing + items_->sizeHint().width();
}
