#include "LibraryView.h"

#include "CaptureSettings.h"
#include "CaptureStack.h"
#include "DebugSnapshot.h"
#include "IconButton.h"
#include "InspectorView.h"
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

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

std::function<QWidget *(LibraryStore &, CaptureSettings &, qint64, QWidget *)> LibraryView::welcomeSheet;

namespace {

const QString viewModeKey = QStringLiteral("libraryViewMode");
const QString showInspectorKey = QStringLiteral("libraryShowInspector");

// A centred "nothing here" placeholder: icon, title, description.
class Unavailable : public PaletteBackground {
public:
    Unavailable(std::variant<TrovellaIcon, QString> icon, const QString &title, const QString &description,
                QWidget *parent)
        : PaletteBackground(LibraryPalette::canvas, parent), icon_(std::move(icon))
    {
        auto *column = new QVBoxLayout(this);
        column->setSpacing(8);
        column->addStretch(1);
        auto *mark = new QWidget(this);
        mark->setFixedSize(32, 32);
        mark_ = mark;
        column->addWidget(mark, 0, Qt::AlignHCenter);
        column->addSpacing(4);
        auto *heading = new QLabel(title, this);
        heading->setFont(TrovellaFont::system(17, QFont::DemiBold));
        heading->setAlignment(Qt::AlignCenter);
        heading->setWordWrap(true);
        column->addWidget(heading);
        auto *detail = new ToneLabel(description, Tone::secondary, TrovellaFont::system(13), this);
        detail->setAlignment(Qt::AlignCenter);
        detail->setWordWrap(true);
        column->addWidget(detail);
        column->addStretch(1);
        setAccessibleName(title);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        PaletteBackground::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(mark_->geometry());
        const QColor tint = Look::of(this).secondary();
        if (const auto *icon = std::get_if<TrovellaIcon>(&icon_))
            paintIcon(painter, *icon, box, tint);
        else
            SystemSymbol::paint(std::get<QString>(icon_), painter, box, tint);
    }

private:
    std::variant<TrovellaIcon, QString> icon_;
    QWidget *mark_;
};

// The first-run view: the capture stack, a title, how to capture and the
// two save buttons, in a row when it fits, else stacked.
class FirstRun : public PaletteBackground {
public:
    FirstRun(LibraryStore &library, CaptureSettings &settings, QWidget *parent)
        : PaletteBackground(LibraryPalette::canvas, parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(18, 18, 18, 18);
        column->setSpacing(14);
        column->addStretch(1);
        auto *stack = new CaptureStack(this);
        column->addWidget(stack, 0, Qt::AlignHCenter);
        column->addSpacing(8);
        auto *title = new QLabel(QStringLiteral("Keep your first capture"), this);
        title->setFont(TrovellaFont::system(28, QFont::DemiBold, TrovellaFont::Design::serif));
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto *hint = new ToneLabel(QString(), Tone::muted, TrovellaFont::system(14), this);
        hint->setTextFormat(Qt::PlainText);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        hint->setFixedWidth(325);
        auto showShortcut = [hint, &settings] {
            hint->setText(QStringLiteral("Press %1 to snip part of your screen, or drop images, links and text here.")
                              .arg(settings.snipShortcut().display()));
            // The centred label is narrower than the column the layout measures
            // its wrapped height at.
            hint->setMinimumHeight(hint->heightForWidth(hint->width()));
        };
        showShortcut();
        // A newly recorded shortcut shows at once.
        QObject::connect(&settings, &CaptureSettings::snipShortcutChanged, hint, showShortcut);
        column->addWidget(hint, 0, Qt::AlignHCenter);

        buttons_ = new QBoxLayout(QBoxLayout::LeftToRight);
        buttons_->setSpacing(10);
        import_ = new LibraryButton(QStringLiteral("Import Images…"), TrovellaIcon::images, 16,
                                    LibraryButtonStyle(), this);
        save_ = new LibraryButton(QStringLiteral("Save Clipboard"), TrovellaIcon::clipboard, 16,
                                  LibraryButtonStyle(), this);
        QObject::connect(import_, &QAbstractButton::clicked, this, [&library] { library.showImportPanel(); });
        QObject::connect(save_, &QAbstractButton::clicked, this, [&library] { library.saveClipboard(); });
        buttons_->addWidget(import_);
        buttons_->addWidget(save_);
        column->addSpacing(6);
        column->addLayout(buttons_);
        buttons_->setAlignment(Qt::AlignHCenter);
        column->addStretch(1);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        PaletteBackground::resizeEvent(event);
        const int row = import_->sizeHint().width() + 10 + save_->sizeHint().width();
        const bool fits = row <= width() - 36;
        buttons_->setDirection(fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        buttons_->setSpacing(fits ? 10 : 8);
    }

private:
    QBoxLayout *buttons_;
    LibraryButton *import_;
    LibraryButton *save_;
};

// The dashed frame shown while a drag hovers over the detail column.
class DropOverlay : public QWidget {
public:
    explicit DropOverlay(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    static QString text() { return QStringLiteral("Drop to save in Trovella"); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Look look = Look::of(this);
        const QColor accent = look.accentColor();
        QColor fill = accent;
        fill.setAlphaF(0.08);
        const QRectF frame = QRectF(rect()).adjusted(10 + 1.5, 10 + 1.5, -10 - 1.5, -10 - 1.5);
        QPen pen(accent, 3);
        pen.setDashPattern({3.0, 2.0}); // 9 on 6 at width 3
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(fill);
        painter.drawRoundedRect(frame, 12, 12);

        const QFont font = TrovellaFont::system(15, QFont::DemiBold);
        const QFontMetrics metrics(font);
        const QSizeF label(20 + 6 + metrics.horizontalAdvance(text()) + 32, qMax(20, metrics.height()) + 20);
        const QRectF capsule(QPointF(width() / 2.0 - label.width() / 2, height() / 2.0 - label.height() / 2), label);
        painter.setPen(Qt::NoPen);
        QColor material = look.resolve(LibraryPalette::surface);
        material.setAlphaF(0.92);
        painter.setBrush(material);
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        paintIcon(painter, TrovellaIcon::archiveTray, QRectF(capsule.left() + 16, capsule.center().y() - 10, 20, 20),
                  look.primary());
        painter.setFont(font);
        painter.setPen(look.primary());
        painter.drawText(capsule.adjusted(16 + 26, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

LibraryView::LibraryView(LibraryStore &library, CaptureSettings &settings, QWidget *parent)
    : QWidget(parent), library_(library), settings_(settings)
{
    QSettings &store = TrovellaDefaults::store();
    viewMode_ = TrovellaDefaults::string(store, viewModeKey).value_or(QStringLiteral("grid"));
    showInspector_ = TrovellaDefaults::boolean(store, showInspectorKey);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(1);
    layout->addWidget(split_);

    Binding<ColumnVisibility> columns{[this] { return columns_; },
                                      [this](const ColumnVisibility &c) { setColumns(c); }};
    sidebar_ = new SidebarView(library_, settings_, columns, split_);
    sidebar_->setMinimumWidth(194);
    sidebar_->setMaximumWidth(280);

    detail_ = new PaletteBackground(LibraryPalette::canvas, split_);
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
    overlay_ = new DropOverlay(detail_);

    inspector_ = new QStackedWidget(split_);
    inspector_->setMinimumWidth(260);
    inspector_->setMaximumWidth(420);
    inspector_->addWidget(new Unavailable(TrovellaIcon::inspector, QStringLiteral("No item selected"),
                                          QStringLiteral("Select an item to see its source and add a note."),
                                          inspector_));

    split_->addWidget(sidebar_);
    split_->addWidget(detail_);
    split_->addWidget(inspector_);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setStretchFactor(2, 0);
    split_->setSizes({218, 632, 310});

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

    rebuildBody();
    updateColumns();
    rebuildInspector();
    showError();
    showWelcome();
}

LibraryView::~LibraryView()
{
    if (previewWindow_)
        delete previewWindow_.data();
}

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
    case Route::item:
        library_.reveal(url.fileName());
        setShowInspector(true);
        break;
    case Route::ignored: break;
    }
}

QWidget *LibraryView::makeEmptyState(EmptyState state)
{
    switch (state) {
    case EmptyState::search:
        return new Unavailable(TrovellaIcon::magnifyingGlass,
                               QStringLiteral("No Results for “%1”").arg(library_.searchText()),
                               QStringLiteral("Check the spelling or try a new search."), body_);
    case EmptyState::filter: {
        const ItemFilter filter = library_.filter();
        return new Unavailable(SidebarRow::filterIcon(filter), QStringLiteral("No ") + title(filter),
                               filter == ItemFilter::favorites ? QStringLiteral("Star an item to find it here.")
                                                               : QStringLiteral("Items you save will appear here."),
                               body_);
    }
    case EmptyState::firstRun:
    case EmptyState::none: break;
    }
    return new FirstRun(library_, settings_, body_);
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

void LibraryView::rebuildBody()
{
    const EmptyState state = emptyState(library_.items().isEmpty(), library_.searchText(), library_.filter());
    const bool table = viewMode_ == QLatin1String("list");
    header_->setSubtitle(subtitle(library_.items().size(), !library_.searchText().isEmpty(), library_.hasMoreItems()));
    // A listing follows the store itself; the search and filter placeholders name what they show.
    const bool same = body_->count() > 0 && state == shownEmpty_
                      && (state == EmptyState::none ? table == shownTable_ : state == EmptyState::firstRun);
    if (same)
        return;
    shownEmpty_ = state;
    shownTable_ = table;
    QWidget *next = state == EmptyState::none ? makeItemList(table) : makeEmptyState(state);
    while (body_->count() > 0) {
        QWidget *old = body_->widget(0);
        body_->removeWidget(old);
        old->deleteLater();
    }
    body_->addWidget(next);
    body_->setCurrentWidget(next);
}

void LibraryView::rebuildInspector()
{
    const std::optional<Item> item = library_.selectedItem();
    const QString id = item ? item->id : QString();
    if (id == shownInspectorID_ && (id.isEmpty() || inspector_->count() > 1)) {
        if (item && inspector_->count() > 1)
            static_cast<InspectorView *>(inspector_->widget(1))->setItem(*item);
        return;
    }
    shownInspectorID_ = id;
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
    if (!url) {
        library_.setSelectedID(item.id);
        setShowInspector(true);
        return;
    }
    previewURL_ = *url;
    if (!previewWindow_) {
        previewWindow_ = new PreviewWindow;
        connect(previewWindow_, &PreviewWindow::closed, this, [this] { previewURL_ = QUrl(); });
    }
    previewWindow_->showFile(*url);
}

QString LibraryView::deleteTitle(const Item &item)
{
    return QStringLiteral("Delete “%1”?").arg(ItemDisplay::displayTitle(item));
}

void LibraryView::requestDelete(const Item &item)
{
    pendingDelete_ = item;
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
    deleteDialog_ = dialog;
    connect(dialog, &QMessageBox::finished, this, [this, dialog, remove, item] {
        if (dialog->clickedButton() == remove)
            library_.deleteItem(item);
        pendingDelete_.reset();
    });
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
    if (errorAlert_) {
        errorAlert_->setInformativeText(message);
        return;
    }
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Something went wrong"),
                                  QStringLiteral("Something went wrong"), QMessageBox::NoButton, window());
    alert->setInformativeText(message);
    alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    errorAlert_ = alert;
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
    if (welcome_ || !welcomeSheet)
        return;
    QWidget *sheet = welcomeSheet(library_, settings_, DebugSnapshot::welcomeStep(), window());
    if (!sheet)
        return;
    welcome_ = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QObject::destroyed, this, [this] { library_.setShowWelcome(false); });
    sheet->show();
}

bool LibraryView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != detail_)
        return QWidget::eventFilter(watched, event);
    auto target = [this](bool on) {
        dropTargeted_ = on;
        overlay_->setGeometry(detail_->rect());
        overlay_->setVisible(on);
        overlay_->raise();
    };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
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
        target(false);
        const bool accepted = drop->mimeData() && library_.handleDrop(LibraryStore::dropItems(*drop->mimeData()));
        if (accepted)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    case QEvent::Resize:
        overlay_->setGeometry(detail_->rect());
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}
