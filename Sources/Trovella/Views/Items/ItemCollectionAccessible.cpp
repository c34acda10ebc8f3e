/*
 * Presents the rows of an ItemCollectionView to assistive technology, although the cells are only
 * painted and have no widgets. The factory wraps the view in a list interface, which creates a
 * cell interface when a child is first asked for and keeps its id by row. Cells hold no item data;
 * they read the view and its model at each query. A model reset discards them, since a row may
 * then stand for another item.
 */
#include "ItemCollectionAccessible.h"

#include "ItemCollectionView.h"
#include "ItemListModel.h"
#include "LibraryStore.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {

// One painted cell, known by its row alone. The guarded pointer turns null when the view is
// destroyed, so a cell that a client still holds reports itself invalid instead of reaching a dead
// view.
class ItemCellAccessible : public QAccessibleInterface {
public:
    ItemCellAccessible(ItemCollectionView *view, int row) : view_(view), row_(row) {}

    bool isValid() const override { return view_ && row_ < view_->model().rowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return QString();
        return view_->accessibleText(row_);
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // visualRect() is relative to the viewport and follows the scroll position, so the screen
        // rectangle is worked out at each call.
        const QRect local = view_->visualRect(row_);
        return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        if (isValid())
            state.selected = view_->model().item(row_).id == view_->library().selectedID();
        return state;
    }

private:
    QPointer<ItemCollectionView> view_;
    int row_;
};

class ItemCollectionAccessible : public QAccessibleWidget {
public:
    explicit ItemCollectionAccessible(ItemCollectionView *view) : QAccessibleWidget(view, QAccessible::List)
    {
        QObject::connect(&view->model(), &QAbstractItemModel::modelReset, view, [this] { clearCells(); });
    }
    ~ItemCollectionAccessible() override { clearCells(); }

    int childCount() const override { return view()->model().rowCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto it = cells_.constFind(index);
        if (it != cells_.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto *cell = new ItemCellAccessible(view(), index);
        // Registering hands the interface to Qt's accessibility cache, which owns it from then on;
        // only the id is kept here, and clearCells() deletes through it.
        cells_.insert(index, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Finds only cells that child() has already created, which covers any child a client got
        // from here.
        for (auto it = cells_.cbegin(); it != cells_.cend(); ++it)
            if (QAccessible::accessibleInterface(*it) == child)
                return it.key();
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates, while rowAt() expects viewport ones; gaps and
        // margins yield no child.
        const int row = view()->rowAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return row >= 0 ? child(row) : nullptr;
    }

private:
    ItemCollectionView *view() const { return static_cast<ItemCollectionView *>(widget()); }
    void clearCells()
    {
        for (QAccessible::Id id : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }

    // Mutable because child() is const in Qt's interface yet fills this on demand.
    mutable QHash<int, QAccessible::Id> cells_;
};

} // namespace

QAccessibleInterface *itemCollectionAccessibleFactory(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<ItemCollectionView *>(object))
        return new ItemCollectionAccessible(view);
    return nullptr;
}
