/*
 * Paints a row of checkable segments on a rounded, tinted background. A click leaves through a
 * segment's clicked signal and comes out as activated(i), and nothing on that path changes the
 * selection. The owner answers with setSelectedIndex, which passes the checked state down to each
 * segment. Until its first call no segment is checked and the index reads -1.
 */
#include "SegmentedControl.h"

#include "LibraryPalette.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

class SegmentedControl::Segment : public QAbstractButton {
public:
    Segment(const QString &title, QWidget *parent) : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        // Tab can reach a segment, but clicking it does not take the focus.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFixedHeight(24);
        applyFont();
    }

    void setSelected(bool selected)
    {
        setChecked(selected);
        // applyFont reads isChecked, so it has to run after setChecked or the weight would lag one
        // change behind.
        applyFont();
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // Measured semibold, so the row keeps its width as the selection moves.
        const QFontMetrics metrics(TrovellaFont::system(TrovellaFont::callout, QFont::DemiBold));
        // The 24 is 12 of padding on each side: a title 50 wide gives a segment of 74 by 24.
        return QSize(metrics.horizontalAdvance(text()) + 24, 24);
    }

protected:
    // Stops QAbstractButton from toggling itself on a click. Without this, a clicked segment would
    // be checked before the owner decided, next to the one already selected.
    void nextCheckState() override {}
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Look look = Look::of(this);
        if (isChecked()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 6, 6);
            painter.fillPath(shape, LibraryPalette::opacity(look.accentColor(), 0.16));
        }
        QColor ink = isChecked() ? look.accentColor() : look.primary();
        if (isDown())
            ink = LibraryPalette::opacity(ink, 0.7);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (hasFocus()) {
            painter.setPen(QPen(LibraryPalette::opacity(look.controlColor(), 0.5), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
        }
    }

private:
    void applyFont()
    {
        setFont(TrovellaFont::system(TrovellaFont::callout, isChecked() ? QFont::DemiBold : QFont::Normal));
    }
};

SegmentedControl::SegmentedControl(const QString &label, const QStringList &titles, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (int i = 0; i < titles.size(); ++i) {
        auto *segment = new Segment(titles[i], this);
        // The position is captured by value, so each segment keeps reporting its own index after
        // the loop has ended.
        connect(segment, &QAbstractButton::clicked, this, [this, i] { emit activated(i); });
        segments_ << segment;
        row->addWidget(segment);
    }
}

void SegmentedControl::setSelectedIndex(int index)
{
    // The index is stored as given. One that matches no segment, such as -1, leaves them all
    // unchecked.
    selected_ = index;
    for (int i = 0; i < segments_.size(); ++i)
        static_cast<Segment *>(segments_[i])->setSelected(i == index);
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, LibraryPalette::opacity(Look::of(this).resolve(LibraryPalette::inset), 0.6));
}
