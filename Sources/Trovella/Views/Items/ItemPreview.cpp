/*
 * Paints an item's preview by kind, either into any painter through the static paint() or as a
 * widget of its own. paint() clips to the rectangle and hands over to paintImage, paintText or
 * paintLink, which fill the background first and then draw on top. The widget uses the same path
 * for its backdrop but leaves an image's picture to a ThumbnailView child, which setItem()
 * creates, reuses or removes. Colours come from the Look, except on link cards, whose tint is
 * computed from the host.
 */
#include "ItemPreview.h"

#include "Graphemes.h"
#include "ItemDisplay.h"
#include "LibraryPalette.h"
#include "ThumbnailView.h"
#include "TrovellaFont.h"
#include "IconSet.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <array>
#include <cmath>

namespace {

constexpr int textPreviewCharacters = 420;
constexpr int textPreviewLines = 6;
constexpr std::array<float, 5> linkHues{0.60f, 0.47f, 0.71f, 0.04f, 0.36f};

void paintCompactIcon(QPainter &painter, const QRectF &rect, TrovellaIcon icon, const QColor &tint)
{
    // 8.5 is half of 17, which centres the icon whatever the size of the rectangle.
    const QRectF iconRect(rect.center().x() - 8.5, rect.center().y() - 8.5, 17, 17);
    paintIcon(painter, icon, iconRect, tint);
}

// Draws at most `maxLines` lines of `text` wrapped into `width`, as many as
// fit above `bottom`; the last line ends in "…" when text remains.
void paintLines(QPainter &painter, const QString &text, const QFont &font, const QPointF &origin,
                qreal width, qreal bottom, int maxLines, qreal extraSpacing)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        // A line that does not fit has already been created, but it is not kept. The half pixel
        // absorbs rounding: with 20-pixel lines, a spacing of 2 and 64 pixels of room, the third
        // line ends at exactly 64 and stays.
        if (lines.size() == maxLines || origin.y() + y + line.height() > bottom + 0.5)
            break;
        lines << line;
        y += line.height() + extraSpacing;
    }
    layout.endLayout();
    if (lines.isEmpty())
        return;
    const QTextLine last = lines.last();
    // Text is left over when the last kept line ends before the string does. That line is then
    // skipped in the loop below, as it is drawn again with its ellipsis.
    const bool cut = last.textStart() + last.textLength() < text.size();
    for (qsizetype i = 0; i < lines.size() - (cut ? 1 : 0); ++i)
        lines[i].draw(&painter, origin);
    if (cut) {
        // The rest of the last line's own paragraph; a later paragraph only shows as "…".
        QString rest = text.mid(last.textStart());
        // Without the added "…", a paragraph that fits its line would look like the end of the
        // text although more paragraphs follow.
        if (const qsizetype end = rest.indexOf(QChar::LineSeparator); end >= 0)
            rest = rest.left(end) + QChar(0x2026);
        // Drawing at a point places the baseline, hence the ascent. This call uses the painter's
        // own font and pen, so the caller must have set the same font that it passes in.
        painter.drawText(QPointF(origin.x(), origin.y() + last.y() + last.ascent()),
                         QFontMetricsF(font).elidedText(rest.simplified(), Qt::ElideRight, width));
    }
}

void paintImage(QPainter &painter, const QRectF &rect, const Item &, bool crop, const Look &look,
                const QImage &thumbnail)
{
    // The backdrop is filled before the null check, so it shows while a picture is still loading,
    // and around a fitted one afterwards.
    painter.fillRect(rect, look.resolve(LibraryPalette::inset));
    if (thumbnail.isNull())
        return;
    const qreal padding = crop ? 0 : 6;
    ThumbnailView::paint(painter, rect.adjusted(padding, padding, -padding, -padding), thumbnail,
                         crop ? ContentMode::fill : ContentMode::fit);
}

void paintText(QPainter &painter, const QRectF &rect, const Item &item, bool compact, const Look &look)
{
    painter.fillRect(rect, look.resolve(LibraryPalette::paper));
    const QColor ink = look.resolve(LibraryPalette::paperInk);
    if (compact) {
        paintCompactIcon(painter, rect, TrovellaIcon::quotes, ink);
        return;
    }
    // The margin takes 32 pixels off each dimension; the compact form returns before this and uses
    // the full rectangle.
    const QRectF content = rect.adjusted(16, 16, -16, -16);
    // The opening quotation mark, set high in a 23-pixel frame.
    const QFont quoteFont = TrovellaFont::system(43, QFont::Bold, TrovellaFont::Design::serif);
    painter.setFont(quoteFont);
    painter.setPen(look.accentColor());
    painter.drawText(QPointF(content.left(), content.top() + QFontMetricsF(quoteFont).ascent()),
                     QStringLiteral("\u201C"));

    const QFont textFont = TrovellaFont::system(16, QFont::Medium, TrovellaFont::Design::serif);
    painter.setFont(textFont);
    painter.setPen(ink);
    // Line breaks of the text start new lines; a plain layout would run them together.
    QString text = Graphemes::prefix(item.text, textPreviewCharacters);
    // Pairs are joined first; otherwise "\r\n" would become two separators and leave an empty
    // line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator).replace(QLatin1Char('\n'), QChar::LineSeparator);
    paintLines(painter, text, textFont, QPointF(content.left(), content.top() + 23 + 3), content.width(),
               content.bottom(), textPreviewLines, 2);
}

// Eleven meridians of a sphere, mostly outside the card's top-right corner.
void paintGlobe(QPainter &painter, const QRectF &rect)
{
    const qreal w = rect.width(), h = rect.height();
    // The radius follows the tighter side: a 200 by 100 card gives min(51, 76) = 51, with the
    // centre at 172, 11.
    const qreal r = std::min(0.51 * h, 0.38 * w);
    painter.save();
    painter.translate(rect.left() + 0.86 * w, rect.top() + 0.11 * h);
    painter.rotate(28);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.18f), 0.7));
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i <= 10; ++i) {
        // The half-width shrinks from the full radius at i = 0 to about 0.14 of it at i = 10. An
        // eleventh step would reach cos 90° = 0 and collapse into a line.
        const qreal e = std::cos(i * M_PI / 22) * r;
        painter.drawEllipse(QRectF(-e, -r, 2 * e, 2 * r));
    }
    painter.restore();
}

// The host line: 18 pixels, shrinking towards 0.75 of that (whole pixels) before
// it is cut in the middle.
void paintHost(QPainter &painter, const QRectF &line, const QString &host)
{
    QFont font = TrovellaFont::system(18, QFont::DemiBold);
    // 0.75 × 18 is 13.5, so 14 is the smallest whole size allowed. If even that is too wide, the
    // loop ends with the font at 14 and the elision below shortens the host; a host that fits
    // passes through it unchanged.
    for (int size = 18; size >= 14; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(host) <= line.width())
            break;
    }
    painter.setFont(font);
    const QString shown = QFontMetricsF(font).elidedText(host, Qt::ElideMiddle, line.width());
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void paintLink(QPainter &painter, const QRectF &rect, const Item &item, bool compact)
{
    // The tint starts at the top right, behind the globe, and darkens towards the bottom left,
    // where the white host and path are drawn.
    QLinearGradient gradient(rect.topRight(), rect.bottomLeft());
    gradient.setColorAt(0, ItemPreview::linkTint(item));
    gradient.setColorAt(1, QColor::fromRgbF(0.105f, 0.105f, 0.105f, 1));
    painter.fillRect(rect, gradient);
    const QColor white(Qt::white);
    if (compact) {
        paintCompactIcon(painter, rect, TrovellaIcon::link, white);
        return;
    }
    paintGlobe(painter, rect);

    const QString host = ItemDisplay::host(item);
    const QRectF content = rect.adjusted(14, 14, -14, -14);

    // Top row: monogram, spacer, arrow.
    const QRectF monogram(content.left(), content.top(), 31, 31);
    QPainterPath box;
    box.addRoundedRect(monogram, 9, 9);
    painter.fillPath(box, QColor::fromRgbF(1, 1, 1, 0.16f));
    painter.setPen(white);
    painter.setFont(TrovellaFont::system(18, QFont::DemiBold, TrovellaFont::Design::serif));
    // One grapheme, not one QChar, so a character outside the basic plane or with a combining mark
    // stays whole. For a link without a usable host this is the first character of its text.
    painter.drawText(monogram, Qt::AlignCenter, Graphemes::prefix(host, 1).toUpper());
    paintIcon(painter, TrovellaIcon::arrowUpRight, QRectF(content.right() - 18, monogram.center().y() - 9, 18, 18),
              white);

    // Bottom lines: the host, then the path when there is one.
    qreal bottom = content.bottom();
    const auto url = item.linkURL();
    const QString path = url ? url->path() : QString();
    // A bare "/" says nothing beyond the host, so the line is dropped and the host moves down into
    // its place.
    if (!path.isEmpty() && path != QLatin1String("/")) {
        const QFont mono = TrovellaFont::system(11, QFont::Normal, TrovellaFont::Design::monospaced);
        const qreal lineHeight = QFontMetricsF(mono).height();
        painter.save();
        painter.setFont(mono);
        // Multiplied, not set, so that a caller painting the whole card faded keeps that effect.
        // The restore below brings the full strength back for the host.
        painter.setOpacity(painter.opacity() * 0.82);
        const QRectF pathLine(content.left(), bottom - lineHeight, content.width(), lineHeight);
        painter.drawText(pathLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(mono).elidedText(path, Qt::ElideRight, content.width()));
        painter.restore();
        bottom -= lineHeight + 5;
    }
    // Measured at the full 18 pixels even if paintHost() picks a smaller size, so the line keeps
    // its place whatever the length of the host.
    const qreal hostHeight = QFontMetricsF(TrovellaFont::system(18, QFont::DemiBold)).height();
    // On short cards the host stops 7 pixels below the monogram instead of running into it. For a
    // card starting at 0 the monogram ends at 45, so the host begins no higher than 52.
    const qreal hostTop = std::max(bottom - hostHeight, monogram.bottom() + 5 + 2);
    paintHost(painter, QRectF(content.left(), hostTop, content.width(), hostHeight), host);
}

} // namespace

QColor ItemPreview::linkTint(const Item &item)
{
    // 31 leaves 1 modulo 5, so this is the byte sum modulo 5.
    int value = 0;
    // The cast keeps bytes above 127 positive where char is signed; a negative remainder would
    // index outside linkHues. For "a.b" the bytes 97, 46 and 98 take value through 2, 3 and 1,
    // which picks the hue 0.47.
    for (const char byte : ItemDisplay::host(item).toUtf8())
        value = (value * 31 + quint8(byte)) % 5;
    return QColor::fromHsvF(linkHues[size_t(value)], 0.48f, 0.46f, 1);
}

void ItemPreview::paint(QPainter &painter, const QRectF &rect, const Item &item, bool compact, bool crop,
                        const Look &look, const QImage &thumbnail)
{
    painter.save();
    // Intersecting keeps a clip the caller has set, where replacing it could let a card paint
    // outside its view.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    switch (item.kind) {
    case ItemKind::image: paintImage(painter, rect, item, crop, look, thumbnail); break;
    case ItemKind::text: paintText(painter, rect, item, compact, look); break;
    case ItemKind::link: paintLink(painter, rect, item, compact); break;
    }
    painter.restore();
}

ItemPreview::ItemPreview(const Item &item, bool compact, bool crop, QWidget *parent)
    : QWidget(parent), item_(item), compact_(compact), crop_(crop)
{
    // Runs after the members are initialised, since it reads crop_ and creates the child that an
    // image needs.
    setItem(item);
}

void ItemPreview::setItem(const Item &item)
{
    item_ = item;
    if (item_.kind == ItemKind::image) {
        const ContentMode mode = crop_ ? ContentMode::fill : ContentMode::fit;
        // The content mode is passed only on creation, which suffices because crop_ keeps its
        // value for the widget's lifetime.
        if (!thumbnail_) {
            thumbnail_ = new ThumbnailView(item_, mode, this);
            // A child added to a parent that is already visible stays hidden until it is shown.
            thumbnail_->show();
        } else {
            thumbnail_->setItem(item_);
        }
        placeThumbnail();
    } else if (thumbnail_) {
        thumbnail_->deleteLater();
        // Deletion waits for the event loop, so the pointer is cleared now: later resizes skip the
        // old child, and the next image item gets a new one.
        thumbnail_ = nullptr;
    }
    update();
}

void ItemPreview::placeThumbnail()
{
    if (!thumbnail_)
        return;
    // The same margin as in paintImage(), so the widget and the painted form of an image line up.
    const int padding = crop_ ? 0 : 6;
    thumbnail_->setGeometry(rect().adjusted(padding, padding, -padding, -padding));
}

void ItemPreview::resizeEvent(QResizeEvent *)
{
    placeThumbnail();
}

void ItemPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The image itself is the thumbnail child's; only its backdrop is painted here.
    paint(painter, rect(), item_, compact_, crop_, Look::of(this), QImage());
}
