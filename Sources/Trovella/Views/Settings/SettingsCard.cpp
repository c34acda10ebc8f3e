/*
 * Stacks content in a column without margins, between a rounded fill painted by the card and an
 * outline painted by a child on top. New children are placed above older ones, so adding, resizing
 * and child insertion all raise the outline again.
 */
#include "SettingsCard.h"

#include "Divider.h"
#include "LibraryPalette.h"
#include "SettingsRow.h"
#include "TrovellaTheme.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// Drawn over the content so nothing inside covers the edge.
class SettingsCard::Stroke : public QWidget {
public:
    explicit Stroke(QWidget *parent) : QWidget(parent)
    {
        // The outline covers the whole card, so without this it would take the clicks meant for
        // the controls below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Look::of(this).resolve(LibraryPalette::line), 1, Qt::SolidLine, Qt::FlatCap,
                            Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
};

SettingsCard::SettingsCard(QWidget *parent) : QWidget(parent)
{
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    // Left out of the layout, as it overlaps the content; resizeEvent gives it its size.
    stroke_ = new Stroke(this);
    stroke_->raise();
}

SettingsCard::SettingsCard(QWidget *content, QWidget *parent) : SettingsCard(parent)
{
    add(content);
}

void SettingsCard::add(QWidget *widget)
{
    stack_->addWidget(widget);
    stroke_->raise();
}

void SettingsCard::addInsetDivider()
{
    auto *holder = new QWidget(this);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(SettingsRow::textInset, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new Divider(Qt::Horizontal, holder));
    holder->setFixedHeight(1);
    add(holder);
}

void SettingsCard::addDivider()
{
    add(new Divider(Qt::Horizontal, this));
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, Look::of(this).resolve(LibraryPalette::surface));
}

void SettingsCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    stroke_->setGeometry(rect());
    stroke_->raise();
}

void SettingsCard::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    // Creating the layout and the outline sends this event too, while stroke_ is still null.
    if (event->type() == QEvent::ChildAdded && stroke_ && event->child() != stroke_)
        stroke_->raise();
}
