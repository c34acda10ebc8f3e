#pragma once

#include "Item.h"

#include <QAbstractScrollArea>
#include <QMargins>
#include <QPoint>

#include <functional>

class ItemListModel;
class LibraryStore;

// What the grid and the table share: the store's items in evenly spaced
// cells drawn only while visible, selection in LibraryStore.selectedID
// alone, clicks, double clicks, the item menu, dragging out and the keys.
// A new filter or search starts the list at the top; a selection made
// elsewhere (an item link, a new capture, a deletion) is scrolled into view
// once the listing that holds it is in. Subclasses give the cell metrics,
// the arrow steps and the drawing.
class ItemCollectionView : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Action = std::function<void(const Item &)>;

    ItemCollectionView(LibraryStore &library, Action onPreview, Action onDelete, QWidget *parent = nullptr);

    LibraryStore &library() const { return library_; }
    ItemListModel &model() const { return *model_; }

    // Moves the selection by `delta` items, clamped to the list (nothing
    // selected, or the selection not listed: the first item), and scrolls
    // the new selection into view. False when the list is empty.
    bool move(int delta);
    // Selects the item at `row` (clamped to the list) and scrolls it into view.
    bool moveTo(int row);
    // Whole rows of cells the viewport shows; at least 1.
    int visibleLines() const;

    // The row under a point of the viewport; -1 for empty space.
    int rowAt(const QPoint &point) const;
    // A cell's rectangle in viewport coordinates.
    QRect visualRect(int row) const;
    int hoveredRow() const { return hovered_; }

    // Copies the selected item; false when nothing is selected.
    bool copySelection();

    // What assistive technology reads for the item at `row`.
    virtual QString accessibleText(int row) const = 0;

protected:
    struct Metrics {
        int columns = 1;
        qreal cellWidth = 0;
        int cellHeight = 0;
        int spacing = 0;
        QMargins margins;
    };
    virtual Metrics metrics() const = 0;
    // The step of an arrow key; 0 when the key does not move the selection.
    virtual int stepForKey(int key) const = 0;
    virtual void paintCell(QPainter &painter, int row, const QRectF &rect, bool selected) = 0;
    virtual QString toolTipAt(int row, const QPoint &inCell) const;
    virtual void hoverChanged(int previous, int current);
    // Lays out again after a width or metrics change.
    void relayout();

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QRectF contentRect(int row) const;
    int contentHeight() const;
    void ensureVisible(int row);
    // The selection's row for Home, End, Page Up and Page Down; -1 for other keys.
    int targetForKey(const QKeyEvent *event) const;
    // Sets the selection from this view: it needs no scrolling from elsewhere.
    void selectFromView(const QString &id);
    // Applies a pending scroll to the top and reveal of the selection.
    // `listed`: the model has just taken the newest listing.
    void settleScroll(bool listed);
    // The item menu of the selected item, at its cell.
    void showSelectionMenu();
    void setHovered(int row);
    void updateRow(int row);
    // The key's action on the selected item, if it has one.
    std::function<void()> keyAction(QKeyEvent *event) const;

    LibraryStore &library_;
    Action onPreview_;
    Action onDelete_;
    ItemListModel *model_;
    int hovered_ = -1;
    int pressedRow_ = -1;
    QPoint pressPoint_;
    bool selectingFromView_ = false;
    bool pendingTop_ = false;
    QString pendingReveal_;
};
