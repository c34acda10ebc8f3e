/*
 * Builds the library window's three columns in a splitter and keeps them in step with the store.
 * Store signals and the view's own setters lead to a few rebuild functions, which compare what
 * should be shown with what was last shown and replace widgets when the two differ. Sidebar and
 * header read and change the column and mode state through bindings that end in those same
 * setters, so a change from a button, a link or the inspector takes one path. Item actions such as
 * preview and delete come back here as callbacks, and the detail column's drag events are handled
 * through an event filter.
 */
#include "LibraryView.h"

#include "CaptureSettings.h"
#include "DebugSnapshot.h"
#include "DropOverlay.h"
#include "FirstRunView.h"
#include "IconButton.h"
#include "InspectorView.h"
#include "ItemCollectionView.h"
#include "ItemGrid.h"
#include "ItemTable.h"
#include "ItemDisplay.h"
#include "LibraryButtonStyle.h"
#include "LibraryPalette.h"
#include "LibraryStore.h"
#include "PaletteBackground.h"
#include "PreviewWindow.h"
#include "SidebarView.h"
#include "TrovellaDefaults.h"
#include "TrovellaFont.h"
#include "ToneLabel.h"
#include "TrovellaTheme.h"
#include "UnavailableView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

// Factory for the welcome sheet, shared by all library views. While it is empty, showWelcome()
// opens nothing.
std::function<QWidget *(LibraryStore &, CaptureSettings &, qint64, QWidget *)> LibraryView::welcomeSheet;

namespace {

// Read in the constructor and written by setViewMode(); both must use the same key or the saved
// mode is lost.
const QString viewModeKey = QStringLiteral("libraryViewMode");

// Wide enough for the title in the window's title bar and the text beside
// the icon, within 90 % of the screen.
void fitAlert(QMessageBox *box)
{
    const QFontMetrics metrics(box->font());
    // The title bar's buttons and margins, and the icon column.
    int width = qMax(420, metrics.horizontalAdvance(box->windowTitle()) + 160);
    // A 300 pixel title and a 300 pixel text give max(420, 460) = 460, then max(460, 420) = 460.
    width = qMax(width, metrics.horizontalAdvance(box->text()) + 120);
    // The cap comes last so that it also beats the 420 minimum: on a 400 pixel wide screen the box
    // gets 360.
    if (const QScreen *screen = box->screen())
        width = qMin(width, int(screen->availableGeometry().width() * 0.9));
    // QMessageBox lays itself out in a grid and sizes itself to its contents, so the width is
    // imposed by a zero-height spacer in a new last row that spans every column.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}
// Titles and messages hold outside text (item titles, file names): shown as
// written, never as markup or links.
void plainTexts(QMessageBox *box)
{
    // Reaches just the labels that exist at this moment, and QMessageBox creates its informative
    // label when that text is first set. Call this after both texts are set.
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

const QString showInspectorKey = QStringLiteral("libraryShowInspector");

} // namespace

LibraryView::LibraryView(LibraryStore &library, CaptureSettings &settings, QWidget *parent)
    : QWidget(parent), library_(library), settings_(settings)
{
    // The saved choices are loaded before any child is built, because the header's bindings and
    // the first rebuildBody() read them.
    QSettings &store = TrovellaDefaults::store();
    viewMode_ = TrovellaDefaults::string(store, viewModeKey).value_or(QStringLiteral("grid"));
    showInspector_ = TrovellaDefaults::boolean(store, showInspectorKey);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    split_ = new QSplitter(Qt::Horizontal, this);
    // Dragging a handle cannot squeeze a column to nothing; columns disappear through
    // updateColumns() alone, so the state behind the toggles stays true.
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(1);
    layout->addWidget(split_);

    // One getter and setter pair given to both sidebar and header, so their toggles act on the
    // same columns_.
    Binding<ColumnVisibility> columns{[this] { return columns_; },
                                      [this](const ColumnVisibility &c) { setColumns(c); }};
    sidebar_ = new SidebarView(library_, settings_, columns, split_);
    sidebar_->setMinimumWidth(194);
    sidebar_->setMaximumWidth(280);

    detail_ = new PaletteBackground(LibraryPalette::canvas, split_);
    // Without this Qt delivers no drag events to the column, and eventFilter() would have no drops
    // to handle.
    detail_->setAcceptDrops(true);
    detail_->installEventFilter(this);
    auto *column = new QVBoxLayout(detail_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    LibraryHeader::Bindings bindings{
        {[this] { return viewMode_; }, [this](const QString &mode) { setViewMode(mode); }},
        {[this] { return showInspector_; }, [this](const bool &show) { setShowInspector(show); }},
        columns};
    header_ = new LibraryHeader(library_, settings_, bindings, detail_);
    column->addWidget(header_);
    body_ = new QStackedWidget(detail_);
    column->addWidget(body_, 1);
    // Kept out of the column layout because it covers the header and body; eventFilter() gives it
    // its geometry.
    overlay_ = new DropOverlay(detail_);

    inspector_ = new QStackedWidget(split_);
    inspector_->setMinimumWidth(260);
    inspector_->setMaximumWidth(420);
    // Page 0 is the permanent placeholder. fillInspector() relies on this and keeps the item's
    // inspector at index 1.
    inspector_->addWidget(new UnavailableView(TrovellaIcon::inspector, QStringLiteral("No item selected"),
                                              QStringLiteral("Select an item to see its source and add a note."),
                                              inspector_));

    // The order fixes the indexes used below and in resizeEvent(): 0 sidebar, 1 detail, 2
    // inspector.
    split_->addWidget(sidebar_);
    split_->addWidget(detail_);
    split_->addWidget(inspector_);
    split_->setStretchFactor(0, 0);
    // Extra window width goes to the detail column; the side columns keep theirs.
    split_->setStretchFactor(1, 1);
    split_->setStretchFactor(2, 0);
    split_->setSizes({218, 632, 310});

    // A change of items can empty or fill the list, which also decides whether the inspector
    // column shows, and can alter the selected item itself. Hence all three updates.
    connect(&library_, &LibraryStore::itemsChanged, this, [this] {
        rebuildBody();
        updateColumns();
        rebuildInspector();
    });
    connect(&library_, &LibraryStore::searchTextChanged, this, &LibraryView::rebuildBody);
    connect(&library_, &LibraryStore::filterChanged, this, &LibraryView::rebuildBody);
    connect(&library_, &LibraryStore::selectedIDChanged, this, &LibraryView::rebuildInspector);
    connect(&library_, &LibraryStore::errorMessageChanged, this, &LibraryView::showError);
    connect(&library_, &LibraryStore::showWelcomeChanged, this, &LibraryView::showWelcome);

    // The signals report later changes only, so the state the store already holds, including a
    // waiting error or welcome request, is applied once by hand.
    rebuildBody();
    updateColumns();
    rebuildInspector();
    showError();
    showWelcome();
}

LibraryView::~LibraryView()
{
    // preview() creates this window without a parent, so deleting the view's children does not
    // reach it.
    if (previewWindow_)
        delete previewWindow_.data();
}

// The checks run from most to least specific: an empty list with both a search text and the
// favorites filter counts as a failed search. The first-run page needs no items, no search and no
// filter.
LibraryView::EmptyState LibraryView::emptyState(bool itemsEmpty, const QString &searchText, ItemFilter filter)
{
    if (!itemsEmpty)
        return EmptyState::none;
    if (!searchText.isEmpty())
        return EmptyState::search;
    if (filter != ItemFilter::all)
        return EmptyState::filter;
    return EmptyState::firstRun;
}

// With English grouping, (1, false, false) gives "1 item" and (5000, true, true) gives "Showing
// the first 5,000 matching items".
QString LibraryView::subtitle(qint64 count, bool searching, bool capped)
{
    QString text = LibraryHeader::formatted(count) + (searching ? QStringLiteral(" matching ") : QStringLiteral(" "))
                   + (count == 1 ? QStringLiteral("item") : QStringLiteral("items"));
    if (capped)
        text.prepend(QStringLiteral("Showing the first "));
    return text;
}

LibraryView::Route LibraryView::route(const QUrl &url)
{
    // Local files are settled first, by suffix; the custom scheme is considered for other URLs
    // only.
    if (url.isLocalFile()) {
        const QString suffix = QFileInfo(url.toLocalFile()).suffix();
        if (suffix == QLatin1String("trovellatext") || suffix == QLatin1String("trovellaimage"))
            return Route::share;
        return Route::file;
    }
    if (url.scheme() == QLatin1String("trovella") && url.host() == QLatin1String("item"))
        return Route::item;
    return Route::ignored;
}

void LibraryView::openURL(const QUrl &url)
{
    switch (route(url)) {
    case Route::share: library_.importShare(url); break;
    case Route::file: library_.importFiles({url}); break;
    case Route::item: {
        // The last path component: "trovella://item/ID/" names ID too.
        const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        library_.reveal(parts.isEmpty() ? QString() : parts.last());
        setShowInspector(true);
        break;
    }
    case Route::ignored: break;
    }
}

QWidget *LibraryView::makeEmptyState(EmptyState state)
{
    switch (state) {
    case EmptyState::search:
        return new UnavailableView(TrovellaIcon::magnifyingGlass,
                                   QStringLiteral("No Results for “%1”").arg(library_.searchText()),
                                   QStringLiteral("Check the spelling or try a new search."), body_);
    case EmptyState::filter: {
        const ItemFilter filter = library_.filter();
        return new UnavailableView(SidebarRow::filterIcon(filter), QStringLiteral("No ") + title(filter),
                                   filter == ItemFilter::favorites ? QStringLiteral("Star an item to find it here.")
                                                                   : QStringLiteral("Items you save will appear here."),
                                   body_);
    }
    // rebuildBody() asks for a placeholder only when the state is not none, so in practice
    // firstRun is what arrives here.
    case EmptyState::firstRun:
    case EmptyState::none: break;
    }
    return new FirstRunView(library_, settings_, body_);
}

QWidget *LibraryView::makeItemList(bool table)
{
    auto onPreview = [this](const Item &item) { preview(item); };
    auto onDelete = [this](const Item &item) { requestDelete(item); };
    if (table)
        return new ItemTable(library_, onPreview, onDelete, body_);
    return new ItemGrid(library_, settings_, onPreview, onDelete, 22, body_);
}

QWidget *LibraryView::makeInspector(const Item &item)
{
    // The inspector follows later copies of the item; delete the latest one.
    auto onDelete = [this, item] { requestDelete(library_.selectedItem().value_or(item)); };
    return new InspectorView(library_, item, [this] { setShowInspector(false); }, onDelete, inspector_);
}

void LibraryView::focusItems()
{
    QWidget *body = body_->currentWidget();
    if (!body)
        return;
    // A listing takes the focus itself. A placeholder page is a plain container, so its first
    // child that accepts Tab focus gets it; if there is none, the focus stays where it was.
    if (qobject_cast<ItemCollectionView *>(body)) {
        body->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget *child : body->findChildren<QWidget *>())
        if (child->focusPolicy() & Qt::TabFocus) {
            child->setFocus(Qt::OtherFocusReason);
            return;
        }
}

void LibraryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A new window starts on its items, not on the first control in the tab order.
    if (!event->spontaneous() && !startFocused_) {
        // Set once and never cleared, so hiding and showing the view again leaves the user's focus
        // alone.
        startFocused_ = true;
        focusItems();
    }
}

void LibraryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // In a narrow window the inspector gives way first: it shrinks towards
    // its minimum before the items get less room than it has.
    if (!inspector_->isVisible())
        return;
    QList<int> sizes = split_->sizes();
    if (sizes.size() != 3 || sizes[1] >= sizes[2])
        return;
    // Moves half the difference, rounded up, but never takes the inspector below its minimum. With
    // detail 280 and inspector 310 the shift is min(50, 15) = 15 and both end at 295; with 200 and
    // 310 it is min(50, 55) = 50, giving 250 and 260. The total width is unchanged.
    const int shift = qMin(sizes[2] - inspector_->minimumWidth(), (sizes[2] - sizes[1] + 1) / 2);
    if (shift <= 0)
        return;
    sizes[2] -= shift;
    sizes[1] += shift;
    split_->setSizes(sizes);
}

void LibraryView::rebuildBody()
{
    const EmptyState state = emptyState(library_.items().isEmpty(), library_.searchText(), library_.filter());
    const bool table = viewMode_ == QLatin1String("list");
    // Done before the early return below, since the count can change while the body stays the
    // same.
    header_->setSubtitle(subtitle(library_.items().size(), !library_.searchText().isEmpty(), library_.hasMoreItems()));
    // A listing follows the store itself; the search and filter placeholders name what they show.
    const bool same = body_->count() > 0 && state == shownEmpty_
                      && (state == EmptyState::none ? table == shownTable_ : state == EmptyState::firstRun);
    // The first call never stops here: the stack is still empty, whatever the remembered state
    // starts as.
    if (same)
        return;
    shownEmpty_ = state;
    shownTable_ = table;
    QWidget *next = state == EmptyState::none ? makeItemList(table) : makeEmptyState(state);
    // Focus in the old body stays in the body; Qt would hand it to the next
    // control in the tab order (the sidebar toggle, which Space would press).
    QWidget *focused = QApplication::focusWidget();
    // Must be read before the old page is removed, because removal already moves the focus.
    const bool hadFocus = focused && body_->isAncestorOf(focused);
    while (body_->count() > 0) {
        QWidget *old = body_->widget(0);
        body_->removeWidget(old);
        // Deferred, because the rebuild may have been started by a signal from a widget inside
        // this very page.
        old->deleteLater();
    }
    body_->addWidget(next);
    body_->setCurrentWidget(next);
    // focusItems() works on the current page, so the new one has to be in place first.
    if (hadFocus)
        focusItems();
}

void LibraryView::rebuildInspector()
{
    const std::optional<Item> item = library_.selectedItem();
    if (!item || item->complete) {
        fillInspector(item);
        return;
    }
    // A listed item lacks what only the inspector shows: the inspector
    // follows once the whole item is read, the one shown stays till then.
    library_.readWholeItem(*item, this, [this](const Item &whole) {
        // The selection may have moved on while the item was being read. If A's data arrives after
        // B was selected, it is dropped.
        const std::optional<Item> selected = library_.selectedItem();
        if (selected && selected->id == whole.id)
            fillInspector(whole);
    });
}

void LibraryView::fillInspector(const std::optional<Item> &item)
{
    const QString id = item ? item->id : QString();
    // The same item is updated in place, since a new inspector would lose the cursor and the text
    // being typed. With no item before or after, the placeholder is already showing and nothing
    // needs doing.
    if (id == shownInspectorID_ && (id.isEmpty() || inspector_->count() > 1)) {
        if (item && inspector_->count() > 1)
            static_cast<InspectorView *>(inspector_->widget(1))->setItem(*item);
        return;
    }
    shownInspectorID_ = id;
    // Stops at one page so that the placeholder survives.
    while (inspector_->count() > 1) {
        QWidget *old = inspector_->widget(1);
        inspector_->removeWidget(old);
        old->deleteLater();
    }
    if (item) {
        inspector_->addWidget(makeInspector(*item));
        inspector_->setCurrentIndex(1);
    } else {
        inspector_->setCurrentIndex(0);
    }
}

bool LibraryView::inspectorShown() const
{
    // An empty list hides the column without touching the saved choice, so the inspector returns
    // as soon as there are items.
    return showInspector_ && !library_.items().isEmpty();
}

void LibraryView::updateColumns()
{
    sidebar_->setVisible(columns_ == ColumnVisibility::all);
    inspector_->setVisible(inspectorShown());
    header_->refresh();
}

void LibraryView::setViewMode(const QString &mode)
{
    // Any value other than "list" shows the grid, because rebuildBody() tests for that one word.
    viewMode_ = mode;
    TrovellaDefaults::write(TrovellaDefaults::store(), viewModeKey, mode);
    rebuildBody();
    header_->refresh();
}

void LibraryView::setShowInspector(bool show)
{
    showInspector_ = show;
    TrovellaDefaults::write(TrovellaDefaults::store(), showInspectorKey, show);
    updateColumns();
}

void LibraryView::setColumns(ColumnVisibility columns)
{
    // Unlike the view mode and the inspector switch, this is not written to the defaults.
    columns_ = columns;
    updateColumns();
}

void LibraryView::findInLibrary()
{
    header_->focusSearch();
}

void LibraryView::preview(const Item &item)
{
    const std::optional<QUrl> url = library_.previewURL(item);
    // An item with nothing to preview is selected and shown in the inspector instead, which also
    // turns the inspector on in the saved settings.
    if (!url) {
        library_.setSelectedID(item.id);
        setShowInspector(true);
        return;
    }
    previewURL_ = *url;
    if (!previewWindow_) {
        // Created at the first preview and reused while it exists; the destructor deletes it.
        previewWindow_ = new PreviewWindow;
        connect(previewWindow_, &PreviewWindow::closed, this, [this] { previewURL_ = QUrl(); });
    }
    previewWindow_->showFile(*url, ItemDisplay::displayTitle(item));
}

QString LibraryView::deleteTitle(const Item &item)
{
    return QStringLiteral("Delete “%1”?").arg(ItemDisplay::displayTitle(item));
}

void LibraryView::requestDelete(const Item &item)
{
    pendingDelete_ = item;
    // A second request replaces the dialog of the first, so two confirmations are not left open
    // side by side.
    if (deleteDialog_)
        deleteDialog_->deleteLater();
    auto *dialog = new QMessageBox(QMessageBox::Warning, deleteTitle(item),
                                   QStringLiteral("This permanently removes the saved item and its note from Trovella."),
                                   QMessageBox::NoButton, window());
    dialog->setText(deleteTitle(item));
    dialog->setInformativeText(QStringLiteral("This permanently removes the saved item and its note from Trovella."));
    QPushButton *remove = dialog->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    dialog->addButton(QMessageBox::Cancel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    plainTexts(dialog);
    fitAlert(dialog);
    deleteDialog_ = dialog;
    // The item is captured by value, so a selection change while the dialog is open cannot
    // redirect the deletion. Any way out other than the Delete button, Escape included, leaves the
    // item alone.
    connect(dialog, &QMessageBox::finished, this, [this, dialog, remove, item] {
        if (dialog->clickedButton() == remove)
            library_.deleteItem(item);
        pendingDelete_.reset();
    });
    // Returns at once instead of blocking; the answer arrives in the handler above, which is why
    // that is connected first.
    dialog->open();
}

void LibraryView::showError()
{
    const QString message = library_.errorMessage();
    if (message.isEmpty()) {
        if (errorAlert_)
            errorAlert_->close();
        return;
    }
    // A dismissed alert lingers until its deferred deletion: a message that
    // arrives meanwhile gets an alert of its own.
    if (errorAlert_ && errorAlert_->isVisible()) {
        errorAlert_->setInformativeText(message);
        return;
    }
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Something went wrong"),
                                  QStringLiteral("Something went wrong"), QMessageBox::NoButton, window());
    alert->setInformativeText(message);
    alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    plainTexts(alert);
    fitAlert(alert);
    errorAlert_ = alert;
    // Dismissing the alert clears the store's message, so the two do not disagree about whether an
    // error is pending.
    connect(alert, &QMessageBox::finished, this, [this] { library_.setErrorMessage(QString()); });
    alert->open();
}

void LibraryView::showWelcome()
{
    if (!library_.showWelcome()) {
        if (welcome_)
            welcome_->close();
        return;
    }
    // A sheet that is still open is kept, so a repeated signal does not stack a second one.
    if (welcome_ || !welcomeSheet)
        return;
    QWidget *sheet = welcomeSheet(library_, settings_, DebugSnapshot::welcomeStep(), window());
    if (!sheet)
        return;
    welcome_ = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Tied to destruction rather than to a button: however the sheet goes away, the store's flag
    // is reset. With the view as context, the handler is dropped if the view goes first.
    connect(sheet, &QObject::destroyed, this, [this] { library_.setShowWelcome(false); });
    sheet->show();
}

bool LibraryView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != detail_)
        return QWidget::eventFilter(watched, event);
    // The overlay belongs to no layout, so it is fitted to the column on each call and raised
    // above its siblings.
    auto target = [this](bool on) {
        dropTargeted_ = on;
        overlay_->setGeometry(detail_->rect());
        overlay_->setVisible(on);
        overlay_->raise();
    };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Valid for both events, as QDragEnterEvent derives from QDragMoveEvent.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const QMimeData *data = drag->mimeData();
        if (data && (data->hasUrls() || data->hasText())) {
            drag->acceptProposedAction();
            target(true);
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        target(false);
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // Qt sends no DragLeave after a drop, so the overlay has to be hidden here too.
        target(false);
        // The drop is accepted only if the store takes the data, so the drag source learns the
        // real outcome.
        const bool accepted = drop->mimeData() && library_.handleDrop(LibraryStore::dropItems(*drop->mimeData()));
        if (accepted)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    case QEvent::Resize:
        overlay_->setGeometry(detail_->rect());
        // Does not return true like the drag cases: the column must still receive its own resize
        // event.
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}
