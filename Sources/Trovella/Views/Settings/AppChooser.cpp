/*
 * Lists the applications a scan yields and hands back the desktop file paths the user picks. The
 * scan runs on a worker thread; its result becomes rows of the Model on the GUI thread, and a
 * sort/filter proxy stands between the Model and the list. Ticks live in the Model, so they
 * survive a change of the search text, but view indexes must be mapped back before use. Ticks,
 * searches and the end of the scan all lead to refresh(), which sets the Exclude button and the
 * note.
 */
#include "AppChooser.h"

#include "CaptureSettings.h"
#include "ExclusionsEditor.h"
#include "LibraryPalette.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QAbstractListModel>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <optional>

namespace {

const QString alreadyExcluded = QStringLiteral("Already excluded");

// Carries the excluded flag from the Model through the proxy to the delegate, which sees only
// indexes.
constexpr int excludedRole = Qt::UserRole + 1;

// The default row, with "Already excluded" at the trailing end of a row
// that cannot be picked again.
class AppRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A floor, not a fixed height: a default of 26 becomes 30, one of 34 stays. It leaves the
        // 24-pixel icons at least 3 pixels above and below.
        return QSize(size.width(), qMax(size.height(), 30));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!index.data(excludedRole).toBool())
            return;
        const auto *view = qobject_cast<const QWidget *>(option.widget);
        // The painter is shared by the rows of the list; without save and restore this pen and
        // font would carry over to the next one.
        painter->save();
        painter->setPen(view ? Look::of(view).resolve(LibraryPalette::muted) : option.palette.color(QPalette::PlaceholderText));
        painter->setFont(TrovellaFont::system(TrovellaFont::caption));
        painter->drawText(option.rect.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter, alreadyExcluded);
        painter->restore();
    }
};

} // namespace

// The applications with their ticks; an icon is made when a row first
// shows it.
class AppChooser::Model : public QAbstractListModel {
public:
    struct Row {
        DesktopAppResolver::Entry entry;
        bool excluded = false;
        bool ticked = false;
        // Mutable because data() is const and fills it at the first request for the decoration.
        mutable std::optional<QIcon> icon;
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the list as a whole. The reset makes the proxy and the view drop their old indexes,
    // and ticks on the previous rows go with them.
    void setRows(QVector<Row> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const QVector<Row> &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows_.size())
            return {};
        const Row &row = rows_.at(index.row());
        switch (role) {
        case Qt::DisplayRole: return row.entry.name;
        case Qt::DecorationRole:
            if (!row.icon)
                row.icon = ExclusionsEditor::iconFor(row.entry.icon);
            return *row.icon;
        // An excluded row shows a check although its ticked flag is false, so a check on screen
        // does not by itself mean the row will be returned.
        case Qt::CheckStateRole: return row.excluded || row.ticked ? Qt::Checked : Qt::Unchecked;
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole: return row.excluded ? QVariant(alreadyExcluded) : QVariant();
        case excludedRole: return row.excluded;
        default: return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid() || index.row() >= rows_.size())
            return Qt::NoItemFlags;
        // Ticked by a click anywhere on the row or by Space, never by the
        // delegate alone, so one click is one change.
        if (rows_.at(index.row()).excluded)
            return Qt::ItemNeverHasChildren;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    // Takes a row of this model, not of the filtered list. Rows out of range and excluded ones are
    // ignored. The dataChanged signal redraws the check and also reaches the dialog's refresh(),
    // which updates the Exclude button.
    void toggle(int row)
    {
        if (row < 0 || row >= rows_.size() || rows_[row].excluded)
            return;
        rows_[row].ticked = !rows_[row].ticked;
        const QModelIndex at = index(row);
        emit dataChanged(at, at, {Qt::CheckStateRole});
    }

    int find(const QString &id) const
    {
        for (int i = 0; i < rows_.size(); ++i)
            if (rows_.at(i).entry.id == id)
                return i;
        return -1;
    }

private:
    QVector<Row> rows_;
};

// The scan is run off the GUI thread, so the function passed in must not touch widgets.
AppChooser::AppChooser(CaptureSettings &settings, Scan scan, FilePicker other, QWidget *parent)
    : QDialog(parent), otherPicker_(std::move(other))
{
    setObjectName(QStringLiteral("appChooser"));
    setWindowTitle(QStringLiteral("Add App"));
    setWindowModality(Qt::WindowModal);
    resize(420, 480);
    TrovellaTheme::apply(settings, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 14);
    column->setSpacing(10);

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setClearButtonEnabled(true);
    search_->setAccessibleName(QStringLiteral("Search applications"));
    column->addWidget(search_);

    model_ = new Model(this);
    filter_ = new QSortFilterProxyModel(this);
    filter_->setSourceModel(model_);
    filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    list_ = new QListView(this);
    list_->setModel(filter_);
    list_->setItemDelegate(new AppRowDelegate(list_));
    list_->setIconSize(QSize(24, 24));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    list_->setAccessibleName(QStringLiteral("Applications"));
    column->addWidget(list_, 1);

    empty_ = new ToneLabel(QString(), Tone::muted, TrovellaFont::system(TrovellaFont::callout), this);
    empty_->setAlignment(Qt::AlignCenter);
    column->addWidget(empty_);

    auto *buttons = new QHBoxLayout;
    other_ = new QPushButton(QStringLiteral("Other…"), this);
    // Auto-default is off here and on Cancel, so a focused button does not take Enter away from
    // Exclude, the default button.
    other_->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    exclude_ = new QPushButton(QStringLiteral("Exclude"), this);
    exclude_->setDefault(true);
    buttons->addWidget(other_);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(exclude_);
    column->addLayout(buttons);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The text is matched literally, so "c++" looks for those characters and not for a
        // pattern. The row count may change with it, hence the refresh() after it.
        filter_->setFilterFixedString(text.trimmed());
        refresh();
    });
    connect(list_, &QAbstractItemView::clicked, this, &AppChooser::toggle);
    connect(model_, &QAbstractItemModel::dataChanged, this, &AppChooser::refresh);
    connect(other_, &QAbstractButton::clicked, this, &AppChooser::pickOther);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(exclude_, &QAbstractButton::clicked, this, &QDialog::accept);
    // The dialog sees the keys of both widgets before they do; eventFilter() moves between them.
    search_->installEventFilter(this);
    list_->installEventFilter(this);
    search_->setFocus();

    QSet<QString> excluded;
    for (const ExcludedApp &app : settings.excludedApps())
        excluded.insert(app.bundleID);
    // Gone with the dialog: a scan that ends after it fills nothing.
    auto *scanning = new QFutureWatcher<Entries>(this);
    // Connected before setFuture(), so that even a scan that ends at once is reported. The
    // excluded ids are copied into the handler, as the local set is gone by the time it runs.
    connect(scanning, &QFutureWatcherBase::finished, this, [this, scanning, excluded] {
        // Only scheduled here: the watcher is deleted once control is back in the event loop, so
        // its result can still be read below.
        scanning->deleteLater();
        Entries entries = scanning->result();
        QVector<Model::Row> rows;
        rows.reserve(entries.size());
        for (DesktopAppResolver::Entry &entry : entries) {
            Model::Row row;
            // Reads the id before the entry is moved into the row; the other way round it would
            // look up a moved-from string.
            row.excluded = excluded.contains(entry.id);
            row.entry = std::move(entry);
            rows.append(std::move(row));
        }
        // Cleared before refresh(), which would otherwise keep the "Looking for applications…"
        // note. The reset in setRows() emits no dataChanged, so refresh() has to be called by
        // hand.
        loading_ = false;
        model_->setRows(std::move(rows));
        refresh();
        emit loaded();
    });
    scanning->setFuture(QtConcurrent::run(std::move(scan)));
    // Sets the note and the button right away; the handler above cannot run before control returns
    // to the event loop.
    refresh();
}

// Runs the dialog to its end and reads the choice while it still exists. Cancelling gives an empty
// list.
QStringList AppChooser::choose(CaptureSettings &settings, QWidget *parent)
{
    AppChooser chooser(settings, [] { return DesktopAppResolver::shared().applications(); }, &AppChooser::chooseFiles,
                       parent ? parent->window() : nullptr);
    if (chooser.exec() != QDialog::Accepted)
        return {};
    return chooser.chosen();
}

QStringList AppChooser::chooseFiles(QWidget *parent)
{
    QStringList folders;
    // Standard locations may name folders that do not exist; those are left out of both the start
    // folder and the sidebar.
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        if (QFileInfo(folder).isDir())
            folders << folder;
    QFileDialog dialog(parent, QStringLiteral("Open"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("Applications (*.desktop)"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Exclude"));
    // The system-wide folder holds most apps; the others are a click away.
    if (!folders.isEmpty())
        dialog.setDirectory(folders.last());
    QList<QUrl> places;
    for (const QString &folder : std::as_const(folders))
        places << QUrl::fromLocalFile(folder);
    dialog.setSidebarUrls(places);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// Ticked rows come first, in the model's order, then the files from the other picker. Two ticked
// apps and one picked file give three paths. Rows hidden by the search count too.
QStringList AppChooser::chosen() const
{
    QStringList files;
    for (const Model::Row &row : model_->rows())
        if (row.ticked && !row.excluded)
            files << row.entry.path;
    return files + others_;
}

// Goes through toggle(), so an unknown id and an excluded row are left alone, and asking for the
// state a row already has emits nothing.
void AppChooser::setTicked(const QString &id, bool ticked)
{
    const int row = model_->find(id);
    if (row >= 0 && model_->rows().at(row).ticked != ticked)
        model_->toggle(row);
}

QStringList AppChooser::shownNames() const
{
    QStringList names;
    for (int i = 0; i < filter_->rowCount(); ++i)
        names << filter_->index(i, 0).data().toString();
    return names;
}

// The list's index belongs to the proxy. If a search leaves only the model's row 5, the list calls
// it row 0; without the mapping the tick would land on the model's first row.
void AppChooser::toggle(const QModelIndex &index)
{
    if (index.isValid())
        model_->toggle(filter_->mapToSource(index).row());
}

void AppChooser::refresh()
{
    // Looks at the whole model, not the filtered rows, so a tick hidden by the search still keeps
    // Exclude enabled.
    const bool any = std::any_of(model_->rows().cbegin(), model_->rows().cend(),
                                 [](const Model::Row &row) { return row.ticked && !row.excluded; });
    exclude_->setEnabled(any);
    QString note;
    // Loading is tested first because the model is still empty then and would read as "No
    // applications found".
    if (loading_)
        note = QStringLiteral("Looking for applications…");
    else if (filter_->rowCount() == 0)
        note = model_->rowCount() == 0 ? QStringLiteral("No applications found") : QStringLiteral("No matching applications");
    empty_->setText(note);
    empty_->setVisible(!note.isEmpty());
}

// Cancelling the picker leaves the dialog open with its ticks. Chosen files close it at once, even
// with Exclude disabled, and ticks made earlier are returned with them.
void AppChooser::pickOther()
{
    const QStringList files = otherPicker_ ? otherPicker_(this) : QStringList();
    if (files.isEmpty())
        return;
    others_ = files;
    accept();
}

// Returning true swallows the key; whatever is not handled here goes on to the field or the list
// as usual.
bool AppChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == search_ && (key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown)) {
        // From the search field down into the list.
        if (filter_->rowCount() > 0) {
            list_->setFocus(Qt::TabFocusReason);
            if (!list_->currentIndex().isValid())
                list_->setCurrentIndex(filter_->index(0, 0));
        }
        return true;
    }
    if (watched == list_) {
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            // Swallowing Space keeps the list from acting on it too. With no current row the index
            // is invalid and toggle() does nothing.
            toggle(list_->currentIndex());
            return true;
        }
        // The row is 0 at the top and -1 when nothing is current, so both cases lead back to the
        // search field.
        if (key->key() == Qt::Key_Up && list_->currentIndex().row() <= 0) {
            search_->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        // Typing while in the list goes on searching.
        const QString text = key->text();
        // Space is left out because it ticks, and Ctrl or Alt combinations because they may be
        // shortcuts. Backspace and Enter carry no printable text and stay with the list.
        if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // This focus reason does not select the field's text, so the typed character adds to
            // the search instead of replacing it.
            search_->setFocus(Qt::OtherFocusReason);
            search_->insert(text);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
