/*
 * Paints three tilted cards in one pass, with no state kept between paints. paintEvent() places
 * each card through paintCard(), which sets up a coordinate system with its origin at the card's
 * top left and hands it to a callback for the content. The cards overlap, so their painting order
 * decides which lies on top: left, right, then the middle one.
 */
#include "CaptureStack.h"

#include "AccessibleMarks.h"
#include "LibraryPalette.h"
#include "IconSet.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <functional>

namespace {

constexpr QSizeF cardSize(96, 92);

QColor rgb(qreal r, qreal g, qreal b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

// One card centred at `centre`, turned by `degrees`, with its content drawn
// in card coordinates (origin at the card's top left).
void paintCard(QPainter &painter, QPointF centre, qreal degrees, const QColor &fill,
               const std::function<void(QPainter &)> &content)
{
    painter.save();
    painter.translate(centre);
    painter.rotate(degrees);
    // Moving back by half the size after the rotation makes the card turn about its own middle.
    // Turned after this shift, it would swing around its corner.
    painter.translate(-cardSize.width() / 2, -cardSize.height() / 2);
    const QRectF card(QPointF(0, 0), cardSize);
    // A soft shadow: a few widening, fading outlines below the card.
    for (int i = 6; i >= 1; --i) {
        // Six layers share the shadow's opacity: int(0.12 * 255 / 6) is 5, so where all six
        // overlap the alpha adds up to about 30 of 255. Outsets run from 3 down to 0.5, which
        // makes the outer edge the faintest.
        QColor shade(0, 0, 0, int(0.12 * 255 / 6));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(card.translated(0, 4).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), 10 + i / 2.0,
                                10 + i / 2.0);
    }
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(0, 0, 0, int(0.07 * 255)), 1));
    // The half-pixel inset keeps the one-pixel outline wholly inside the card's rectangle, since a
    // pen is centred on its path.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    content(painter);
    painter.restore();
}

} // namespace

CaptureStack::CaptureStack(QWidget *parent) : QWidget(parent)
{
    setFixedSize(245, 120);
    setFocusPolicy(Qt::NoFocus);
    // Qt lists every child widget to assistive technology; this one is
    // decoration only.
    AccessibleMarks::decoration(this);
}

void CaptureStack::paintPhoto(QPainter &painter, qreal w, qreal h)
{
    // The gradient ends at y = 56 whatever the height; below that the last colour goes on, as in
    // the bottom 14 units of a 70-high photo.
    QLinearGradient sky(QPointF(0, 0), QPointF(0, 56));
    sky.setColorAt(0, rgb(0.54, 0.72, 0.86));
    sky.setColorAt(1, rgb(1, 0.82, 0.58));
    painter.fillRect(QRectF(0, 0, w, h), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(rgb(1, 0.96, 0.81));
    painter.drawEllipse(QRectF(50, 12, 21, 21));
    struct Ridge {
        QColor color;
        std::array<qreal, 7> y;
    };
    const std::array<Ridge, 3> ridges{{
        {rgb(0.79, 0.46, 0.29), {45, 31, 25, 35, 41, 30, 34}},
        {rgb(0.32, 0.39, 0.37), {39, 42, 51, 52, 44, 41, 33}},
        {rgb(0.12, 0.25, 0.25), {43, 49, 55, 59, 57, 51, 48}},
    }};
    // Ridges go from back to front, each filled down to the bottom edge so that the next covers
    // its lower part. The seven points spread over the width, 14 apart for w = 84, but their
    // heights are fixed units from the top and don't scale with h.
    for (const Ridge &ridge : ridges) {
        QPainterPath path(QPointF(0, h));
        for (int i = 0; i <= 6; ++i)
            path.lineTo(i * w / 6, ridge.y[size_t(i)]);
        path.lineTo(w, h);
        path.closeSubpath();
        painter.fillPath(path, ridge.color);
    }
}

void CaptureStack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look look = Look::of(this);
    const QPointF centre(width() / 2.0, height() / 2.0);

    paintCard(painter, centre + QPointF(-65, 6), -15, look.resolve(LibraryPalette::paper), [&](QPainter &p) {
        QFont quote = TrovellaFont::system(36, QFont::Bold, TrovellaFont::Design::serif);
        p.setFont(quote);
        p.setPen(look.accentColor());
        const qreal left = (cardSize.width() - 56) / 2;
        // The quote mark's 14 and four bars of 3 with a gap of 6 before each make 50, so top
        // starts at (92 - 50) / 2 = 21 and the bars at 41, 50, 59 and 68.
        qreal top = (cardSize.height() - (14 + 4 * (6 + 3))) / 2;
        p.drawText(QRectF(left, top - 6, 40, 30), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("“"));
        top += 14 + 6;
        QColor ink = look.resolve(LibraryPalette::paperInk);
        ink.setAlphaF(0.35);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (qreal width : {56.0, 48.0, 54.0, 33.0}) {
            p.drawRoundedRect(QRectF(left, top, width, 3), 1.5, 1.5);
            top += 3 + 6;
        }
    });
    paintCard(painter, centre + QPointF(65, 7), 14, rgb(0.16, 0.23, 0.34), [](QPainter &p) {
        SystemSymbol::paint(QStringLiteral("globe"), p,
                            QRectF((cardSize.width() - 40) / 2, (cardSize.height() - 40) / 2, 40, 40),
                            QColor(255, 255, 255, int(0.75 * 255)));
    });
    paintCard(painter, centre, -4, Qt::white, [](QPainter &p) {
        // The photo sits 4 above the middle: 7 units are left over it and 15 under it, with 6 at
        // each side.
        const QRectF photo((cardSize.width() - 84) / 2, (cardSize.height() - 70) / 2 - 4, 84, 70);
        QPainterPath clip;
        clip.addRoundedRect(photo, 5, 5);
        p.save();
        // The clip is in card coordinates, so it must be set before the origin moves to the
        // photo's corner, where paintPhoto() expects it.
        p.setClipPath(clip);
        p.translate(photo.topLeft());
        paintPhoto(p, photo.width(), photo.height());
        p.restore();
    });
}
