#include "FittedTitle.h"

#include "AccessibleMarks.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QPainter>
#include <QtMath>

FittedTitle::FittedTitle(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    AccessibleMarks::heading(this);
}

void FittedTitle::setText(const QString &text)
{
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QFont FittedTitle::titleFont(qreal size)
{
    QFont font = TrovellaFont::system(25, QFont::Bold);
    font.setPixelSize(qMax(1, qRound(size)));
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.75 * size / 25.0);
    return font;
}

QSize FittedTitle::sizeHint() const
{
    // Rounded up: a width rounded down would not hold the text.
    const QFont font = titleFont(25);
    return {qCeil(QFontMetricsF(font).horizontalAdvance(text_)), QFontMetrics(font).height()};
}

void FittedTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const auto [font, shown] = fitted();
    painter.setFont(font);
    painter.setPen(Look::of(this).primary());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

QPair<QFont, QString> FittedTitle::fitted() const
{
    const qreal room = width();
    const auto advance = [this](const QFont &font) { return QFontMetricsF(font).horizontalAdvance(text_); };
    qreal size = 25;
    QFont font = titleFont(size);
    const qreal natural = advance(font);
    if (natural > room && natural > 0) {
        size = qMax(25 * 0.72, 25.0 * room / natural);
        font = titleFont(size);
        // Whole pixel sizes: step down while rounding left it too wide.
        while (size > 25 * 0.72 && advance(font) > room) {
            size = qMax(25 * 0.72, size - 1);
            font = titleFont(size);
        }
    }
    // Qt's eliding measures letter-spaced text wider than its advance,
    // so a text that fits is drawn whole without asking it.
    if (advance(font) <= room)
        return {font, text_};
    return {font, QFontMetricsF(font).elidedText(text_, Qt::ElideRight, room)};
}
