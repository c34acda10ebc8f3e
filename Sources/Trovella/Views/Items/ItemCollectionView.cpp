/*
 * Lays out the library's items in lines of equal cells, paints the visible ones on the viewport
 * and turns keys, clicks, drags and menus into actions on the store. All geometry derives from
 * metrics(): contentRect() places a row in unscrolled content coordinates, and rowAt() does the
 * reverse for a viewport point. The selection lives in LibraryStore; changes go out through
 * selectFromView() and come back by selectedIDChanged. Scrolling asked for by a filter, a search
 * or an outside selection is parked in pendingTop_ and pendingReveal_ until settleScroll() can
 * carry it out.
 */
#include "ItemCollectionView.h"

#include "Appearance.h"
#include "LibraryPalette.h"

#include "ItemCollectionAccessible.h"
#include "ItemDisplay.h"
#include "ItemListModel.h"
#include "ItemMenu.h"
#include "LibraryStore.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

ItemCollectionView::ItemCollectionView(LibraryStore &library, Action onPreview, Action onDelete, QWidget *parent)
    : QAbstractScrollArea(parent), library_(library), onPreview_(std::move(onPreview)),
      onDelete_(std::move(onDelete)), model_(new ItemListModel(this))
{
    // The static initialiser runs once per process, however many views are made.
    static const bool accessible = [] {
        QAccessible::installFactory(itemCollectionAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);

    // Cards paint their colours for the appearance of the moment: all again on a change.
    connect(&Appearance::shared(), &Appearance::changed, viewport(), qOverload<>(&QWidget::update));

    // Filled before modelReset is connected, so this first fill does no layout; resizeEvent() does
    // it once the viewport has a size.
    model_->setItems(library_.items());
    // A view made for a selection already there (another view mode) shows it.
    pendingReveal_ = library_.selectedID();
    connect(&library_, &LibraryStore::itemsChanged, this, [this] { model_->setItems(library_.items()); });
    // Just noted here: scrolling at once would move the old items, which stay up until the new
    // listing is in.
    connect(&library_, &LibraryStore::filterChanged, this, [this] { pendingTop_ = true; });
    connect(&library_, &LibraryStore::searchTextChanged, this, [this] { pendingTop_ = true; });
    connect(&library_, &LibraryStore::listingPublished, this, [this] { settleScroll(false); });
    connect(&library_, &LibraryStore::selectedIDChanged, this, [this] {
        viewport()->update();
        const QString id = library_.selectedID();
        const int row = model_->rowOf(id);
        // Screen readers learn of the change with the row as child index; an item that is not
        // listed has no such index.
        if (row >= 0 && QAccessible::isActive()) {
            QAccessibleEvent event(this, QAccessible::Selection);
            event.setChild(row);
            QAccessible::updateAccessibility(&event);
        }
        // A selection made in the view needs no reveal: a click hits a cell already on screen, and
        // moveTo() scrolls by itself. Without this check, clicking a half-visible cell would make
        // it jump.
        if (!selectingFromView_ && !id.isEmpty()) {
            pendingReveal_ = id;
            settleScroll(false);
        }
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // Row numbers from the old list mean nothing now. They are dropped first, then the scroll
        // range is renewed, because settleScroll() can only scroll within that range.
        hovered_ = -1;
        pressedRow_ = -1;
        relayout();
        settleScroll(true);
    });
    // An edited title or an arrived picture redraws its cells only.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                for (int row = from.row(); row <= to.row(); ++row)
                    updateRow(row);
            });
}

QRectF ItemCollectionView::contentRect(int row) const
{
    const Metrics m = metrics();
    const int column = row % m.columns;
    const int line = row / m.columns;
    return QRectF(m.margins.left() + column * (m.cellWidth + m.spacing),
                  m.margins.top() + line * (m.cellHeight + m.spacing), m.cellWidth, m.cellHeight);
}

int ItemCollectionView::contentHeight() const
{
    const Metrics m = metrics();
    const int count = model_->rowCount();
    // Rounds up, so 9 items in 4 columns take (9 + 3) / 4 = 3 lines with 2 gaps between them. With
    // no items, qMax below keeps the gap count from becoming -1.
    const int lines = (count + m.columns - 1) / m.columns;
    return m.margins.top() + m.margins.bottom() + lines * m.cellHeight + qMax(0, lines - 1) * m.spacing;
}

QRect ItemCollectionView::visualRect(int row) const
{
    return contentRect(row).translated(0, -verticalScrollBar()->value()).toAlignedRect();
}

int ItemCollectionView::rowAt(const QPoint &point) const
{
    const Metrics m = metrics();
    const qreal x = point.x() - m.margins.left();
    const qreal y = point.y() + verticalScrollBar()->value() - m.margins.top();
    if (x < 0 || y < 0)
        return -1;
    const int column = int(x / (m.cellWidth + m.spacing));
    const int line = int(y / (m.cellHeight + m.spacing));
    // A point in the spacing belongs to no cell: with cells 200 wide and a spacing of 16, x = 210
    // falls in column 0 but lies past its cell.
    if (column >= m.columns || x - column * (m.cellWidth + m.spacing) > m.cellWidth
        || y - line * (m.cellHeight + m.spacing) > m.cellHeight)
        return -1;
    const int row = line * m.columns + column;
    // The last line may be only partly filled.
    return row < model_->rowCount() ? row : -1;
}

void ItemCollectionView::relayout()
{
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    // Content shorter than the viewport gives the range 0 to 0. Narrowing the range also pulls the
    // current value back into it.
    verticalScrollBar()->setRange(0, qMax(0, contentHeight() - page));
    viewport()->update();
}

void ItemCollectionView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The range has to fit the new size before a pending scroll is tried.
    relayout();
    settleScroll(false);
}

void ItemCollectionView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // Carries out what was asked for while the view was hidden.
    settleScroll(false);
}

// `listed` is true when the model has just been given its items, which lets the scroll go ahead
// even if the store still reports a listing under way.
void ItemCollectionView::settleScroll(bool listed)
{
    if (!pendingTop_ && pendingReveal_.isEmpty())
        return;
    // Hidden, the view has no height to scroll in; until the listing a
    // filter or search asked for is in, the old items are still shown.
    if (!isVisible() || (!listed && library_.isListing()))
        return;
    if (pendingTop_)
        verticalScrollBar()->setValue(0);
    pendingTop_ = false;
    // The reveal comes after the jump to the top and so has the last word when both are pending.
    // An item not found is kept for a later call while a listing runs.
    const int row = pendingReveal_.isEmpty() ? -1 : model_->rowOf(pendingReveal_);
    if (row >= 0)
        ensureVisible(row);
    // An item the listing does not hold (past its limit) stays unscrolled.
    if (row >= 0 || !library_.isListing())
        pendingReveal_.clear();
}

void ItemCollectionView::scrollContentsBy(int, int)
{
    // Pictures of cells that scrolled away are not decoded after all.
    const Metrics m = metrics();
    const int pitch = qMax(1, m.cellHeight + m.spacing);
    const int top = verticalScrollBar()->value();
    // Keeps one spare line on either side. With a pitch of 200, a top margin of 20, a value of
    // 1000 and a viewport 600 high, the lines are 3 to 8; in 4 columns that is rows 12 to 35.
    const int firstLine = qMax(0, (top - m.margins.top()) / pitch - 1);
    const int lastLine = (top + viewport()->height() - m.margins.top()) / pitch + 1;
    model_->cancelThumbnailsOutside(firstLine * m.columns, (lastLine + 1) * m.columns - 1);
    viewport()->update();
}

void ItemCollectionView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), LibraryPalette::canvas.resolve(Appearance::schemeOf(this)));
    painter.setRenderHint(QPainter::Antialiasing);
    const Metrics m = metrics();
    // The exposed band in content coordinates, so an update of one cell repaints a few lines and
    // not the whole page.
    const int top = verticalScrollBar()->value() + event->rect().top();
    const int bottom = verticalScrollBar()->value() + event->rect().bottom();
    const int pitch = m.cellHeight + m.spacing;
    // Only the visible lines, plus one for the shadows that reach over the edge.
    const int firstLine = qMax(0, (top - m.margins.top()) / qMax(1, pitch) - 1);
    const int lastLine = (bottom - m.margins.top()) / qMax(1, pitch) + 1;
    const QString selected = library_.selectedID();
    const int count = model_->rowCount();
    for (int row = firstLine * m.columns; row < count && row < (lastLine + 1) * m.columns; ++row) {
        const QRectF rect = contentRect(row).translated(0, -verticalScrollBar()->value());
        // An empty ID stands for no selection and marks no cell.
        paintCell(painter, row, rect, !selected.isEmpty() && model_->item(row).id == selected);
    }
}

void ItemCollectionView::updateRow(int row)
{
    // Rows out of range are ignored, so callers may pass -1 for "none". The area reaches past the
    // cell, since a cell's shadow is painted outside it.
    if (row >= 0 && row < model_->rowCount())
        viewport()->update(visualRect(row).adjusted(-16, -16, 16, 24));
}

// Scrolls the shortest way: with a viewport 600 high at value 0, a cell from 580 to 780 moves the
// value to 180. A cell already in full view moves nothing.
void ItemCollectionView::ensureVisible(int row)
{
    const QRectF rect = contentRect(row);
    QScrollBar *bar = verticalScrollBar();
    const int top = int(rect.top()), bottom = int(std::ceil(rect.bottom()));
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

bool ItemCollectionView::move(int delta)
{
    const int current = model_->rowOf(library_.selectedID());
    // With nothing selected, any step goes to the first item. The sum is made in 64 bits so a
    // large delta cannot overflow, and moveTo() cuts the upper bound, one past the end, down to
    // the last row.
    return moveTo(current < 0 ? 0 : int(qBound<qint64>(0, qint64(current) + delta, qint64(model_->rowCount()))));
}

bool ItemCollectionView::moveTo(int row)
{
    const QList<Item> &items = model_->items();
    if (items.isEmpty())
        return false;
    const int target = qBound(0, row, int(items.size()) - 1);
    selectFromView(items.at(target).id);
    // Needed here because selectFromView() suppresses the reveal that other selection changes get.
    ensureVisible(target);
    return true;
}

// The flag tells the selectedIDChanged handler who made the change, which works only if the signal
// arrives before setSelectedID() returns.
void ItemCollectionView::selectFromView(const QString &id)
{
    selectingFromView_ = true;
    library_.setSelectedID(id);
    selectingFromView_ = false;
}

int ItemCollectionView::visibleLines() const
{
    const Metrics m = metrics();
    // n lines have just n - 1 gaps, so one spacing is added first: at height 600 with cells of 190
    // and a spacing of 15, 615 / 205 gives 3 lines, where 600 / 205 would give 2. At least 1, so
    // that the page keys still move.
    return qMax(1, (viewport()->height() + m.spacing) / qMax(1, m.cellHeight + m.spacing));
}

int ItemCollectionView::targetForKey(const QKeyEvent *event) const
{
    // Keys on the numeric pad carry this modifier and should act like the others. A result of -1
    // means the key names no target.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool home = event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    // Ctrl+Home and Ctrl+End as in a text or file list; nothing else with a modifier.
    if (modifiers != Qt::NoModifier && !(home && modifiers == Qt::ControlModifier))
        return -1;
    const int count = model_->rowCount();
    const int current = model_->rowOf(library_.selectedID());
    const int page = visibleLines() * metrics().columns;
    switch (event->key()) {
    case Qt::Key_Home: return 0;
    case Qt::Key_End: return qMax(0, count - 1);
    // With nothing selected they start at the first item, as the arrows do.
    case Qt::Key_PageUp: return current < 0 ? 0 : qMax(0, current - page);
    // Stops at the last item: with 10 items, a page of 8 and row 5 selected, the target is 9 and
    // not 13.
    case Qt::Key_PageDown: return current < 0 ? 0 : int(qMin<qint64>(qint64(current) + page, count - 1));
    default: return -1;
    }
}

bool ItemCollectionView::copySelection()
{
    const auto item = library_.selectedItem();
    if (!item)
        return false;
    library_.copy(*item);
    return true;
}

// Returns what the key would do without doing it, or an empty function. event() uses the result as
// a test and keyPressEvent() runs it, so both agree on which keys count.
std::function<void()> ItemCollectionView::keyAction(QKeyEvent *event) const
{
    const auto selected = library_.selectedItem();
    if (!selected)
        return {};
    // Captured by value, so the action stays with this item even if the selection changes before
    // it ends.
    const Item item = *selected;
    LibraryStore *store = &library_;
    if (event->matches(QKeySequence::Copy))
        return [store, item] { store->copy(item); };
    const int key = event->key();
    if (key == Qt::Key_Space && event->modifiers() == Qt::NoModifier)
        return [this, item] {
            if (onPreview_)
                onPreview_(item);
        };
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return [this, store, item] {
            // Text opens in the preview, other kinds through the store, as on a double click.
            if (item.kind == ItemKind::text) {
                if (onPreview_)
                    onPreview_(item);
            } else {
                store->open(item);
            }
        };
    // Delete and Backspace are also recognised by the control character they produce.
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace || event->text() == QStringLiteral("\x7f")
        || event->text() == QStringLiteral("\x08"))
        return [this, item] {
            if (onDelete_)
                onDelete_(item);
        };
    return {};
}

bool ItemCollectionView::event(QEvent *event)
{
    // Claims the keys it acts on before window shortcuts (Edit ▸ Copy) see them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt send the key as an ordinary press instead of running a
        // shortcut. Movement keys are claimed only when there are items, since move() and moveTo()
        // do nothing in an empty list.
        if (keyAction(key)
            || ((stepForKey(key->key()) != 0 || targetForKey(key) >= 0) && !model_->items().isEmpty())) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ItemCollectionView::keyPressEvent(QKeyEvent *event)
{
    // Shift+F10 opens the item menu as the Menu key does.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        showSelectionMenu();
        event->accept();
        return;
    }
    const int step = stepForKey(event->key());
    if (step != 0 && move(step)) {
        event->accept();
        return;
    }
    if (const int target = targetForKey(event); target >= 0 && moveTo(target)) {
        event->accept();
        return;
    }
    // A step key gets here only when the list is empty, and then it goes on unhandled.
    if (step == 0) {
        if (const auto action = keyAction(event)) {
            action();
            event->accept();
            return;
        }
    }
    // An ignored key goes on to the rest of the window.
    event->ignore();
}

void ItemCollectionView::mousePressEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    setFocus(Qt::MouseFocusReason);
    // Other buttons take the focus but leave the selection alone; for a right click
    // contextMenuEvent() selects.
    if (event->button() != Qt::LeftButton)
        return;
    pressedRow_ = row;
    pressPoint_ = event->position().toPoint();
    // A press on empty space clears the selection, and pressedRow_ = -1 keeps a drag from starting
    // there.
    selectFromView(row >= 0 ? model_->item(row).id : QString());
}

void ItemCollectionView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        setHovered(rowAt(point));
        return;
    }
    // Small movements during a click must not start a drag, so the pointer has to travel the
    // platform's distance first.
    if (pressedRow_ < 0 || (point - pressPoint_).manhattanLength() < QApplication::startDragDistance())
        return;
    const Item item = model_->item(pressedRow_);
    // Cleared before the drag runs, so one press starts at most one drag.
    pressedRow_ = -1;
    QMimeData *data = ItemDisplay::dragData(library_.withWholeText(item));
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

void ItemCollectionView::mouseReleaseEvent(QMouseEvent *)
{
    pressedRow_ = -1;
}

void ItemCollectionView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || row < 0)
        return;
    const Item item = model_->item(row);
    selectFromView(item.id);
    if (item.kind == ItemKind::text) {
        if (onPreview_)
            onPreview_(item);
    } else {
        library_.open(item);
    }
}

void ItemCollectionView::contextMenuEvent(QContextMenuEvent *event)
{
    // The Menu key acts on the selection, wherever the pointer is.
    if (event->reason() != QContextMenuEvent::Mouse) {
        showSelectionMenu();
        return;
    }
    const int row = rowAt(event->pos());
    if (row < 0)
        return;
    // The clicked item becomes the selection first, as in a file manager.
    const Item item = model_->item(row);
    // `item` is a copy, because selecting or the open menu may lead to a new list in which the row
    // means something else.
    selectFromView(item.id);
    ItemMenu menu(library_, item, onPreview_, onDelete_, this);
    menu.exec(event->globalPos());
}

void ItemCollectionView::showSelectionMenu()
{
    const int row = model_->rowOf(library_.selectedID());
    if (row < 0)
        return;
    ensureVisible(row);
    // Taken after the scroll, which visualRect() depends on. Clipping keeps the menu on the
    // visible part of a cell that does not fit the viewport.
    const QRect cell = visualRect(row).intersected(viewport()->rect());
    ItemMenu menu(library_, model_->item(row), onPreview_, onDelete_, this);
    menu.exec(viewport()->mapToGlobal(cell.center()));
}

bool ItemCollectionView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave: setHovered(-1); break;
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos());
        // The position is passed relative to the cell's top-left corner, not the viewport's.
        const QString tip = row >= 0 ? toolTipAt(row, help->pos() - visualRect(row).topLeft()) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    default: break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Gives no tip for any cell, upon which viewportEvent() hides a tip still showing.
QString ItemCollectionView::toolTipAt(int, const QPoint &) const
{
    return QString();
}

void ItemCollectionView::setHovered(int row)
{
    // Moves within one cell end here and cause no repaint.
    if (row == hovered_)
        return;
    const int previous = hovered_;
    hovered_ = row;
    hoverChanged(previous, row);
}

void ItemCollectionView::hoverChanged(int previous, int current)
{
    // Either row may be -1, when the pointer enters from or leaves to empty space; updateRow()
    // skips it.
    updateRow(previous);
    updateRow(current);
}
