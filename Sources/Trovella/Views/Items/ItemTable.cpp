/*
 * Draws library items as rows under a row of column titles, with columns that depend on the
 * table's width. One function turns the width into column sizes, and the header, the row painting
 * and the spoken text all read its result. The header and the rows each work out column positions
 * on their own, by subtracting the same widths from the same right edge, so a change to the insets
 * or the column order has to be made in both. Row painting keeps no state: the table fetches the
 * item and its thumbnail and passes them in.
 */
#include "ItemTable.h"

#include "Appearance.h"
#include "CaptureDate.h"
#include "ItemDisplay.h"
#include "ItemListModel.h"
#include "ItemPreview.h"
#include "LibraryPalette.h"
#include "SingleLine.h"
#include "ThumbnailCache.h"
#include "TrovellaFont.h"
#include "IconSet.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int listInset = 12;
constexpr int rowInset = 10;
constexpr int cellPadding = 12;
constexpr QSizeF thumbnailSize(44, 33);
constexpr int nameSpacing = 8;

// Must equal the place where ItemRow::paint starts the title: 12 + 10 = 22 without a thumbnail, 22
// + 44 + 8 = 74 with one.
qreal nameLeftInset(bool shortDate)
{
    return listInset + rowInset + (shortDate ? 0 : thumbnailSize.width() + nameSpacing);
}

void drawCell(QPainter &painter, const QRectF &cell, const QString &text, const QFont &font)
{
    // Trimmed on the right only: the text starts exactly under its column title and a gap remains
    // before the next column.
    const QRectF box = cell.adjusted(0, 0, -cellPadding, 0);
    if (box.width() <= 0)
        return;
    painter.setFont(font);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(singleLine(text), Qt::ElideRight, box.width()));
}

} // namespace

class ItemTable::Header : public QWidget {
public:
    explicit Header(ItemTable *table) : QWidget(table), table_(table)
    {
        // The header covers part of the table, so mouse events pass through it as if it were not
        // there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const Look look = Look::of(this);
        painter.fillRect(rect(), look.resolve(LibraryPalette::canvas));
        const QFont font = TrovellaFont::system(TrovellaFont::caption, QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(look.secondary());
        const auto titles = table_->headerTitles();
        for (qsizetype i = 0; i < titles.size(); ++i) {
            const qreal left = titles.at(i).second;
            // A title may reach as far as the next one starts. The last has no neighbour and stops
            // 22 before the edge, which is listInset + rowInset.
            const qreal right = i + 1 < titles.size() ? titles.at(i + 1).second : width() - 22.0;
            painter.drawText(QRectF(left, 0, qMax<qreal>(0, right - left), height()), Qt::AlignLeft | Qt::AlignVCenter,
                             titles.at(i).first);
        }
        painter.fillRect(QRectF(0, height() - 1, width(), 1), look.resolve(LibraryPalette::line));
    }

private:
    ItemTable *table_;
};

ItemTable::Columns ItemTable::columnsFor(qreal width)
{
    // As the table narrows, Note goes first (below 720), then Source (below 520), then the
    // thumbnails and the time of day (below 440).
    Columns columns;
    // At 720 the note gets 172.8; from about 1167 upwards it stays at 280.
    columns.note = width < 720 ? 0 : qBound<qreal>(130, 0.24 * width, 280);
    columns.source = width < 520 ? 0 : (width < 620 ? 104 : 136);
    // Uses the same limit as shortDate, because the narrower column has to hold only the short
    // form of the date.
    columns.captured = width < 440 ? 100 : 176;
    columns.shortDate = width < 440;
    return columns;
}

ItemTable::ItemTable(LibraryStore &library, Action onPreview, Action onDelete, QWidget *parent)
    : ItemCollectionView(library, std::move(onPreview), std::move(onDelete), parent)
{
    setObjectName(QStringLiteral("itemTable"));
    // Keeps a strip free above the rows. The header is a child of the table, not of the viewport,
    // so it stays there while the rows scroll.
    setViewportMargins(0, headerHeight, 0, 0);
    header_ = new Header(this);
}

QList<QPair<QString, qreal>> ItemTable::headerTitles() const
{
    // The column set comes from the table's full width, but the positions below start from the
    // viewport's. A scroll bar therefore shifts the columns without switching any of them on or
    // off.
    const Columns c = columns();
    // The rows' right edge: the viewport leaves out the scroll bar.
    const qreal right = viewport()->width() - qreal(listInset + rowInset);
    QList<QPair<QString, qreal>> titles;
    titles.append({QStringLiteral("Name"), nameLeftInset(c.shortDate)});
    // Fixed columns line up with the row cells, from the right edge.
    qreal edge = right - c.captured;
    const qreal captured = edge;
    // -1 marks a hidden column, which gets no title.
    qreal source = -1, note = -1;
    if (c.source > 0) {
        edge -= c.source;
        source = edge;
    }
    if (c.note > 0) {
        edge -= c.note;
        note = edge;
    }
    // The edges were found from right to left, but the titles are listed from left to right: the
    // header ends each title where the next in the list begins.
    if (note >= 0)
        titles.append({QStringLiteral("Note"), note});
    if (source >= 0)
        titles.append({QStringLiteral("Source"), source});
    titles.append({QStringLiteral("Captured"), captured});
    return titles;
}

void ItemTable::resizeEvent(QResizeEvent *event)
{
    ItemCollectionView::resizeEvent(event);
    header_->setGeometry(0, 0, width(), headerHeight);
}

bool ItemTable::viewportEvent(QEvent *event)
{
    // The titles follow the rows' right edge, which moves when the scroll
    // bar comes or goes without the table changing size.
    if (event->type() == QEvent::Resize)
        header_->update();
    return ItemCollectionView::viewportEvent(event);
}

ItemCollectionView::Metrics ItemTable::metrics() const
{
    Metrics m;
    m.columns = 1;
    m.spacing = 0;
    m.margins = QMargins(listInset, 6, listInset, 6);
    // An 800 wide viewport gives rows of 776 that start at 12. After rowInset their content runs
    // from 22 to 778, the same edges the header uses.
    m.cellWidth = qMax(0, viewport()->width() - 2 * listInset);
    m.cellHeight = rowHeight;
    return m;
}

QString ItemTable::accessibleText(int row) const
{
    const Item &item = model().item(row);
    // Only columns that are visible at this width are spoken, so the text matches what the row
    // shows.
    const Columns c = columns();
    QStringList parts{ItemDisplay::displayTitle(item)};
    if (item.favorite)
        parts << QStringLiteral("Favorite");
    if (c.note > 0 && !item.note.isEmpty())
        parts << ItemRow::noteText(item);
    if (c.source > 0)
        parts << ItemRow::sourceText(item);
    parts << captureDate(item.createdAt, !c.shortDate);
    return parts.join(QStringLiteral(", "));
}

int ItemTable::stepForKey(int key) const
{
    switch (key) {
    case Qt::Key_Up: return -1;
    case Qt::Key_Down: return 1;
    default: return 0;
    }
}

void ItemTable::paintCell(QPainter &painter, int row, const QRectF &rect, bool selected)
{
    const Item &item = model().item(row);
    const Columns c = columns();
    // The thumbnail is requested in device pixels: at a ratio of 2 the 44 by 33 picture is asked
    // for as 88 by 66. In the short layout the model is not asked at all.
    const qreal ratio = painter.device()->devicePixelRatio();
    ItemRow::paint(painter, rect, item, c, selected, row == hoveredRow(), Look::of(this),
                   c.shortDate ? QImage()
                               : model().thumbnail(item, ThumbnailCache::pixelsFor(item, thumbnailSize * ratio, true)));
}

QColor ItemRow::background(bool selected, bool hovering, const Look &look)
{
    // Selection wins over hovering; the two fills are never combined.
    if (selected)
        return LibraryPalette::opacity(look.accentColor(), 0.18);
    if (hovering)
        return LibraryPalette::opacity(look.primary(), 0.06);
    return Qt::transparent;
}

QString ItemRow::noteText(const Item &item)
{
    QString note = item.note;
    // drawCell makes its text a single line anyway, but accessibleText uses this result directly.
    note.replace(QChar(u'\n'), QChar(u' '));
    return note;
}

QString ItemRow::sourceText(const Item &item)
{
    return item.sourceApp ? *item.sourceApp : label(item.method);
}

void ItemRow::paint(QPainter &painter, const QRectF &rect, const Item &item, const ItemTable::Columns &columns,
                    bool selected, bool hovering, const Look &look, const QImage &thumbnail)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = background(selected, hovering, look);
    // A row that is neither selected nor hovered has a fill with alpha 0 and skips the path work.
    if (fill.alpha() > 0) {
        QPainterPath shape;
        shape.addRoundedRect(rect, 9, 9);
        painter.fillPath(shape, fill);
    }
    const QRectF content = rect.adjusted(rowInset, 0, -rowInset, 0);
    qreal right = content.right();
    // The fixed columns are cut from the right in the same order as in headerTitles(): Captured,
    // Source, Note. The name gets whatever is left.
    const QRectF captured(right - columns.captured, content.top(), columns.captured, content.height());
    right -= columns.captured;
    QRectF source, note;
    if (columns.source > 0) {
        source = QRectF(right - columns.source, content.top(), columns.source, content.height());
        right -= columns.source;
    }
    if (columns.note > 0) {
        note = QRectF(right - columns.note, content.top(), columns.note, content.height());
        right -= columns.note;
    }

    // Name cell.
    qreal x = content.left();
    const qreal nameRight = right - cellPadding;
    if (!columns.shortDate) {
        const QRectF picture(x, content.center().y() - thumbnailSize.height() / 2, thumbnailSize.width(),
                             thumbnailSize.height());
        QPainterPath clip;
        clip.addRoundedRect(picture, 6, 6);
        // This inner save limits the rounded clip to the thumbnail; without the restore, the title
        // and the cells would be clipped to it as well.
        painter.save();
        painter.setClipPath(clip);
        ItemPreview::paint(painter, picture, item, true, true, look, thumbnail);
        painter.restore();
        x = picture.right() + nameSpacing;
    }
    const QFont titleFont = TrovellaFont::system(13, QFont::Medium);
    const QFontMetricsF titleMetrics(titleFont);
    // A favourite gives up 8 + 12 = 20 of the title's room before the title is shortened, so the
    // star still fits behind a cut title.
    const qreal starRoom = item.favorite ? nameSpacing + 12 : 0;
    const qreal titleRoom = qMax<qreal>(0, nameRight - x - starRoom);
    const QString title =
        titleMetrics.elidedText(singleLine(ItemDisplay::displayTitle(item)), Qt::ElideRight, titleRoom);
    painter.setFont(titleFont);
    painter.setPen(look.primary());
    painter.drawText(QRectF(x, content.top(), titleRoom, content.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (item.favorite) {
        // Measured on the shortened title, so the star sits right behind the visible text and not
        // at the column's edge.
        const qreal starX = x + titleMetrics.horizontalAdvance(title) + nameSpacing;
        paintIcon(painter, TrovellaIcon::starFill, QRectF(starX, content.center().y() - 6, 12, 12),
                  look.accentColor());
    }

    const QFont cellFont = TrovellaFont::system(13);
    // drawCell sets the font but not the pen, so the colour for all the cells below is chosen
    // here.
    painter.setPen(look.secondary());
    if (columns.note > 0)
        drawCell(painter, note, noteText(item), cellFont);
    if (columns.source > 0)
        drawCell(painter, source, sourceText(item), cellFont);
    drawCell(painter, captured, captureDate(item.createdAt, !columns.shortDate), cellFont);
    painter.restore();
}
