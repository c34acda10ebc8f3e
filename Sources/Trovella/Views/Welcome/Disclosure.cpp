/*
 * Stacks a clickable header over a content widget and shows or hides the content as the state
 * flips. Header clicks and outside callers both go through setExpanded(), the one place that
 * changes expanded_, so the content, the chevron and the signal stay in step. The header keeps no
 * state of its own and asks its owner when painting. Disabling the whole widget also disables the
 * header, which stops clicks, and turns on the fading effect.
 */
#include "Disclosure.h"

#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int chevronBox = 14;
constexpr int gap = 6;
} // namespace

// The clickable row: chevron and label. Space toggles it when focused.
class Disclosure::Header : public QAbstractButton {
public:
    explicit Header(Disclosure *owner) : QAbstractButton(owner), owner_(owner)
    {
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFont(TrovellaFont::system(TrovellaFont::callout));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Width is the chevron's box, the gap and the text plus 2 spare; height is the taller of
        // box and font plus 4. The horizontal layout in paintEvent() uses the same constants, so
        // change both together.
        return {chevronBox + gap + metrics.horizontalAdvance(text()) + 2, std::max(chevronBox, metrics.height()) + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Look look = Look::of(this);
        const QPointF centre(chevronBox / 2.0, height() / 2.0);
        // A chevron pointing right, turned down when open.
        QPainterPath chevron;
        // The chevron is drawn around the origin, so a 90° turn swings its tip from right to down
        // without moving it off its centre.
        chevron.moveTo(-2, -4);
        chevron.lineTo(2, 0);
        chevron.lineTo(-2, 4);
        painter.translate(centre);
        if (owner_->expanded())
            painter.rotate(90);
        painter.setPen(QPen(look.secondary(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(chevron);
        // The label is laid out in widget coordinates; without this reset it would be shifted, and
        // rotated too when open.
        painter.resetTransform();
        painter.setPen(look.primary());
        painter.setFont(font());
        const QRect text(chevronBox + gap, 0, width() - chevronBox - gap, height());
        // The app's focus ring marks keyboard focus; a ring of its own here
        // doubled it, and after a click sat on the card's edge below.
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, this->text());
    }

private:
    Disclosure *owner_;
};

Disclosure::Disclosure(const QString &label, QWidget *content, QWidget *parent)
    : QWidget(parent), header_(new Header(this)), content_(content), fade_(new QGraphicsOpacityEffect(this))
{
    header_->setText(label);
    header_->setAccessibleName(label);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(header_);
    // The content becomes a child here, so it is destroyed along with this widget. It starts
    // hidden to match expanded_, which starts false.
    content_->setParent(this);
    stack->addWidget(content_);
    content_->setVisible(false);
    connect(header_, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_); });
    fade_->setOpacity(1);
    // The effect is switched on only while the widget is disabled; otherwise painting doesn't go
    // through it.
    fade_->setEnabled(false);
    setGraphicsEffect(fade_);
}

void Disclosure::setExpanded(bool expanded)
{
    // Setting the current state again emits nothing, so a listener may call back with the same
    // value without starting a loop.
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    content_->setVisible(expanded);
    header_->update();
    emit expandedChanged(expanded);
}

QString Disclosure::label() const
{
    return header_->text();
}

void Disclosure::setLabel(const QString &label)
{
    header_->setText(label);
    header_->setAccessibleName(label);
    header_->updateGeometry();
}

void Disclosure::changeEvent(QEvent *event)
{
    // Qt also sends this event when an ancestor is enabled or disabled, and isEnabled() takes that
    // into account, so the fade follows either cause.
    if (event->type() == QEvent::EnabledChange) {
        fade_->setOpacity(isEnabled() ? 1 : 0.5);
        fade_->setEnabled(!isEnabled());
    }
    QWidget::changeEvent(event);
}
