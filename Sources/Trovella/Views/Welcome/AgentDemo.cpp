/*
 * Draws a looping scene: a request is typed into a bubble, a row of snips arrives, each is marked
 * as fixed, and a status line reports progress. The loop supplies one number, t, and paintFrame()
 * derives the whole frame from it, so no animation state is kept between frames. The helpers share
 * the timing: fix() drives both the badges and the count in the status text, and fade() takes the
 * snips and the status away at the end. The height helpers serve both the widget's fixed height
 * and the placing of the rows.
 */
#include "AgentDemo.h"

#include "Easing.h"
#include "Loop.h"
#include "SystemColor.h"
#include "TrovellaFont.h"
#include "IconSet.h"
#include "TrovellaIcon.h"
#include "TrovellaTheme.h"

#include <QPainter>

#include <cmath>

using Easing::rise;
using LibraryPalette::opacity;

namespace {

constexpr qreal margin = 12;
constexpr qreal rowSpacing = 8;
constexpr qreal cardHeight = 40;

QFont bubbleFont()
{
    return TrovellaFont::system(TrovellaFont::callout);
}

QFont titleFont()
{
    return TrovellaFont::system(TrovellaFont::caption2);
}

QFont statusFont()
{
    return TrovellaFont::system(TrovellaFont::caption);
}

qreal bubbleHeight()
{
    // The 6 above and below is the same inset paintBubble() uses for its text; change both
    // together.
    return QFontMetricsF(bubbleFont()).height() + 2 * 6;
}

qreal snipsHeight()
{
    // Mirrors paintSnip(): the card, a gap of 4 and one line of title.
    return cardHeight + 4 + QFontMetricsF(titleFont()).height();
}

qreal statusHeight()
{
    // The status icon is 13 high, so a smaller font must not make the row lower than that.
    return std::max<qreal>(13, QFontMetricsF(statusFont()).height());
}

double fade(double t)
{
    return 1 - rise(t, 0.96, 0.04);
}

double fix(int i, double t)
{
    // Snips are fixed one after another, with starts 0.11 apart: 0.42, 0.53, 0.64 and 0.75 for the
    // default four. With many more snips the last ones would start too late to finish within the
    // loop.
    return rise(t, 0.42 + 0.11 * i, 0.04);
}

void paintBubble(QPainter &painter, const QRectF &row, const QString &text, const Look &look)
{
    const QFont font = bubbleFont();
    const QFontMetricsF metrics(font);
    // The bubble fits its text plus 10 on each side, but leaves at least 40 of the row free on the
    // left. In a row 336 wide it stops at 296 and the text is elided to 276. The floor of 0 covers
    // rows narrower than 40.
    const qreal width = std::min(metrics.horizontalAdvance(text) + 2 * 10, std::max<qreal>(0, row.width() - 40));
    const QRectF bubble(row.right() - width, row.top(), width, row.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.accentColor());
    painter.drawRoundedRect(bubble, 12, 12);
    painter.setFont(font);
    painter.setPen(look.resolve(LibraryPalette::surface));
    painter.drawText(bubble.adjusted(10, 6, -10, -6), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text, Qt::ElideRight, bubble.width() - 20));
}

void paintSnip(QPainter &painter, const QRectF &column, const AgentDemo::Snip &snip, double f, const Look &look)
{
    const QRectF card(column.left(), column.top(), column.width(), cardHeight);
    QLinearGradient fill(card.topLeft(), card.bottomLeft());
    for (qsizetype i = 0; i < snip.colors.size(); ++i) {
        // Spreads the colours evenly: three land at 0, 0.5 and 1. A single colour is handled apart
        // because the division would be 0 by 0.
        const qreal at = snip.colors.size() == 1 ? 0 : qreal(i) / qreal(snip.colors.size() - 1);
        fill.setColorAt(at, opacity(look.resolve(*snip.colors[i].first), snip.colors[i].second));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(card, 6, 6);
    paintIcon(painter, TrovellaIcon::window, QRectF(card.center() - QPointF(8, 8), QSizeF(16, 16)),
              opacity(Qt::white, 0.9));

    // The badge over the card's top-right corner, moved 5 right and 5 up.
    const QRectF badge(card.right() - 17 + 5, card.top() - 5, 17, 17);
    painter.setBrush(look.resolve(SystemColor::textBackground));
    painter.drawEllipse(badge);
    if (f < 1) {
        painter.save();
        // setOpacity() replaces the painter's value, so it is multiplied in here; otherwise the
        // icon would ignore the opacity of an arriving or leaving snip. At f = 0.5 the warning is
        // half faded and the check mark is at half size.
        painter.setOpacity(painter.opacity() * (1 - f));
        paintIcon(painter, TrovellaIcon::warning, QRectF(badge.center() - QPointF(5.5, 5.5), QSizeF(11, 11)),
                  look.resolve(SystemColor::orange));
        painter.restore();
    }
    if (f > 0) {
        painter.save();
        // The origin moves to the badge's centre and the icon is drawn around it, so scaling makes
        // it grow from the middle instead of from a corner.
        painter.translate(badge.center());
        painter.scale(f, f);
        paintIcon(painter, TrovellaIcon::checkCircle, QRectF(-6.5, -6.5, 13, 13), look.resolve(SystemColor::green));
        painter.restore();
    }

    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(look.secondary());
    const QRectF title(column.left(), card.bottom() + 4, column.width(), metrics.height());
    painter.drawText(title, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     metrics.elidedText(snip.title, Qt::ElideRight, title.width()));
}

void paintStatus(QPainter &painter, const QRectF &row, int snips, double t, const Look &look)
{
    const double alpha = rise(t, 0.18, 0.04) * fade(t);
    if (alpha == 0)
        return;
    const AgentDemo::Status status = AgentDemo::status(snips, t);
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    const QRectF icon(row.left(), row.center().y() - 6.5, 13, 13);
    paintIcon(painter, status.done ? TrovellaIcon::checkCircle : TrovellaIcon::sparkle, icon,
              status.done ? look.resolve(SystemColor::green) : look.secondary());
    painter.setFont(statusFont());
    painter.setPen(look.secondary());
    painter.drawText(QRectF(icon.right() + 5, row.top(), row.right() - icon.right() - 5, row.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, status.text);
    painter.restore();
}

} // namespace

QString AgentDemo::defaultRequest()
{
    return QStringLiteral("Trovella fix last 4");
}

QList<AgentDemo::Snip> AgentDemo::defaultSnips()
{
    using namespace SystemColor;
    // The colours are pointers to scheme-dependent values, resolved only in paintSnip(), so one
    // list serves both light and dark.
    return {
        {QStringLiteral("Clipped title"), {{&orange, 0.85}, {&pink, 0.8}}},
        {QStringLiteral("Button overlap"), {{&blue, 0.75}, {&purple, 0.75}}},
        {QStringLiteral("Wrong total"), {{&teal, 0.8}, {&green, 0.7}}},
        {QStringLiteral("Dead link"), {{&indigo, 0.75}, {&pink, 0.7}}},
    };
}

AgentDemo::AgentDemo(QWidget *parent) : AgentDemo(defaultRequest(), defaultSnips(), parent) {}

AgentDemo::AgentDemo(const QString &request, const QList<Snip> &snips, QWidget *parent)
    : QWidget(parent), request_(request), snips_(snips), loop_(new Loop(this, period, Loop::referenceDate, resting))
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(heightForContent());
    setAccessibleName(QStringLiteral("Animation: telling an agent “Trovella fix last 4” brings in the four latest "
                                     "snips, and it fixes what each one shows"));
}

QString AgentDemo::typedText(const QString &request, double t)
{
    // With the 19 characters of the default request, a rise of 0.5 gives 9.5, which rounds to 10
    // and shows "Trovella f".
    const auto typed = qsizetype(std::round(double(request.size()) * rise(t, 0.03, 0.13)));
    // At least one character is shown, so the bubble does not start out blank. An empty request
    // stays empty.
    return request.left(std::max<qsizetype>(typed, 1));
}

int AgentDemo::fixedCount(int snips, double t)
{
    int fixed = 0;
    for (int i = 0; i < snips; ++i) {
        // A snip counts once its badge is more than halfway through the change, so the status text
        // moves on while the check mark is still growing.
        if (fix(i, t) > 0.5)
            ++fixed;
    }
    return fixed;
}

AgentDemo::Status AgentDemo::status(int snips, double t)
{
    const int fixed = fixedCount(snips, t);
    // Tested before the time, so an empty list reports done at once. The single arg() fills both
    // places marked %1, giving "Fixed 4 of 4".
    if (fixed == snips)
        return {true, QStringLiteral("Fixed %1 of %1").arg(fixed)};
    if (t < 0.40)
        return {false, QStringLiteral("Reading your last %1 captures from Trovella…").arg(snips)};
    // Names the snip being worked on, not the number finished: with two fixed it reads "Fixing 3
    // of 4…".
    return {false, QStringLiteral("Fixing %1 of %2…").arg(fixed + 1).arg(snips)};
}

int AgentDemo::heightForContent()
{
    // The same rows and gaps that paintFrame() lays out, so a change to one needs the other. Font
    // heights can be fractional, and rounding up keeps the last row from being cut. The number of
    // snips plays no part, since they stand side by side.
    return int(std::ceil(2 * margin + bubbleHeight() + rowSpacing + snipsHeight() + rowSpacing + statusHeight()));
}

QSize AgentDemo::sizeHint() const
{
    return {360, heightForContent()};
}

QSize AgentDemo::minimumSizeHint() const
{
    return {120, heightForContent()};
}

void AgentDemo::paintFrame(QPainter &painter, const QRectF &rect, double t, const QString &request,
                           const QList<Snip> &snips, const Look &look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.resolve(SystemColor::textBackground));
    painter.drawRoundedRect(rect, 10, 10);
    painter.setPen(QPen(look.resolve(SystemColor::separator), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);

    const QRectF content = rect.adjusted(margin, margin, -margin, -margin);
    const QRectF requestRow(content.left(), content.top(), content.width(), bubbleHeight());
    paintBubble(painter, requestRow, typedText(request, t), look);

    const qreal snipsTop = requestRow.bottom() + rowSpacing;
    const auto n = int(snips.size());
    if (n > 0) {
        // Equal columns with gaps of 8. At a widget width of 360 the content is 336, so four snips
        // get (336 - 24) / 4 = 78 each and start 86 apart.
        const qreal share = (content.width() - rowSpacing * (n - 1)) / n;
        for (int i = 0; i < n; ++i) {
            // Combines arrival and departure in one factor. Each snip starts 0.03 after the one
            // before it, while the fade at the end takes them all together.
            const double arrive = fade(t) * rise(t, 0.22 + 0.03 * i, 0.05);
            if (arrive == 0)
                continue;
            painter.save();
            painter.setOpacity(arrive);
            // The factor also moves the column: it starts up to 6 lower, is 3 lower at 0.5 and
            // settles at 0. During the fade it sinks again in the same way.
            const QRectF column(content.left() + i * (share + rowSpacing), snipsTop + (1 - arrive) * 6, share,
                                snipsHeight());
            paintSnip(painter, column, snips[i], fix(i, t), look);
            painter.restore();
        }
    }

    // Placed by the fixed row heights, so the status line stays where it is while the snips move,
    // and also when there are none.
    const QRectF statusRow(content.left(), snipsTop + snipsHeight() + rowSpacing, content.width(), statusHeight());
    paintStatus(painter, statusRow, n, t, look);
    painter.restore();
}

void AgentDemo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFrame(painter, QRectF(rect()), loop_->progress(), request_, snips_, Look::of(this));
}
