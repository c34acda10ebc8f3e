#pragma once

#include "ItemCollectionView.h"
#include "TrovellaTheme.h"

class QImage;

// The library's items as one-line rows under a column header. Columns show,
// hide and change width with the table's width; only the up and down arrows
// move the selection.
class ItemTable : public ItemCollectionView {
    Q_OBJECT
public:
    struct Columns {
        qreal note = 0;     // 0 hides the Note column
        qreal source = 0;   // 0 hides the Source column
        qreal captured = 0; // always shown
        bool shortDate = false; // no thumbnails, dates without time

        bool operator==(const Columns &) const = default;
    };
    static Columns columnsFor(qreal width);

    static constexpr int headerHeight = 30;
    static constexpr int rowHeight = 50;

    ItemTable(LibraryStore &library, Action onPreview, Action onDelete, QWidget *parent = nullptr);

    Columns columns() const { return columnsFor(width()); }
    QString accessibleText(int row) const override;
    // The header's titles with their left edges, in the table's coordinates.
    QList<QPair<QString, qreal>> headerTitles() const;

protected:
    Metrics metrics() const override;
    int stepForKey(int key) const override;
    void paintCell(QPainter &painter, int row, const QRectF &rect, bool selected) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    class Header;
    Header *header_;
};

// One row of the item table.
namespace ItemRow {
// The row's fill: the accent at 0.18 when selected, else the primary colour
// at 0.06 while hovered, else clear.
QColor background(bool selected, bool hovering, const Look &look);
void paint(QPainter &painter, const QRectF &rect, const Item &item, const ItemTable::Columns &columns,
           bool selected, bool hovering, const Look &look, const QImage &thumbnail);
// The note on one line.
QString noteText(const Item &item);
// The source application, else the capture method's label.
QString sourceText(const Item &item);
} // namespace ItemRow
