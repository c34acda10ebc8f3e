/*
 * Edits the excluded-apps list held in the capture settings and mirrors it in a list widget.
 * Additions and removals are written to the settings, whose excludedAppsChanged signal leads to
 * refresh(), which rebuilds the rows and restores the selection. Desktop entries are read on
 * worker threads, while widgets, settings and the icon cache are touched in the watchers' handlers
 * on the UI thread. Rows appear at once with whatever icon is cached, and resolveIcons() fills in
 * the rest later.
 */
#include "ExclusionsEditor.h"

#include "AppChooser.h"
#include "DesktopAppResolver.h"
#include "IconSet.h"
#include "Divider.h"
#include "IconView.h"
#include "LibraryButtonStyle.h"
#include "LibraryPalette.h"
#include "SettingsCard.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

constexpr int iconSize = 18;
constexpr int rowHeight = 26;

// Icon, 8 points, name; the selected row on a rounded accent fill.
class AppRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), rowHeight);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style option may carry no widget; a default Look then supplies the colors.
        const auto *view = qobject_cast<const QWidget *>(option.widget);
        const Look look = view ? Look::of(view) : Look();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The fill is inset by 1 above and below, so a 26-high row gets a 24-high fill and
        // neighboring rows do not touch.
        const QRectF row = QRectF(option.rect).adjusted(6, 1, -6, -1);
        const bool selected = option.state & QStyle::State_Selected;
        if (selected) {
            QPainterPath shape;
            shape.addRoundedRect(row, 5, 5);
            painter->fillPath(shape, look.controlColor());
        }
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        // For a 300-wide row at the origin the fill spans 6 to 294, the icon starts at x 12 and y
        // 4, and the text runs from 38 to 294. QRect::right() is the last pixel inside, 29 here,
        // hence the extra 1 before the 8-point gap.
        const QRect iconRect(int(row.left()) + 6, option.rect.top() + (option.rect.height() - iconSize) / 2,
                             iconSize, iconSize);
        icon.paint(painter, iconRect);
        painter->setPen(selected ? QColor(Qt::white) : look.primary());
        painter->setFont(option.font);
        const QRectF text(iconRect.right() + 1 + 8, option.rect.top(), row.right() - iconRect.right() - 9,
                          option.rect.height());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, int(text.width())));
        painter->restore();
    }
};

} // namespace

// The default picker holds the settings by reference, as the editor does, so the settings must
// outlive the editor. The closing refresh() fills the list and sets the footer and the Remove
// button.
ExclusionsEditor::ExclusionsEditor(CaptureSettings &settings, int height, QWidget *parent)
    : QWidget(parent), settings_(settings),
      picker_([&settings](QWidget *parent) { return AppChooser::choose(settings, parent); })
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);

    auto *card = new SettingsCard(this);
    list_ = new QListWidget(card);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFixedHeight(height);
    // The view does not take ownership of its delegate; the parent passed here is what frees it.
    list_->setItemDelegate(new AppRowDelegate(list_));
    list_->setFont(TrovellaFont::system(13));
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setAccessibleName(QStringLiteral("Excluded apps"));
    card->add(list_);
    listLine_ = new Divider(Qt::Horizontal, card);
    card->add(listLine_);

    auto *footer = new QWidget(card);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    footer_ = new ToneLabel(QString(), Tone::muted, TrovellaFont::system(TrovellaFont::callout), footer);
    row->addWidget(footer_);
    row->addStretch(1);
    add_ = new LibraryButton(QStringLiteral("Add App…"), LibraryButtonStyle(false, true), footer);
    row->addWidget(add_);
    remove_ = new LibraryButton(QStringLiteral("Remove"), LibraryButtonStyle(false, true), footer);
    row->addWidget(remove_);
    card->add(footer);
    stack->addWidget(card);

    auto *caption = new QWidget(this);
    auto *captionRow = new QHBoxLayout(caption);
    captionRow->setContentsMargins(0, 0, 0, 0);
    captionRow->setSpacing(6);
    captionRow->addWidget(new IconView(TrovellaIcon::shieldCheck, 14, Tone::muted, caption), 0, Qt::AlignTop);
    auto *captionText = new ToneLabel(
        QStringLiteral("Trovella skips excluded apps, supported password managers and private clipboard items."),
        Tone::muted, TrovellaFont::system(TrovellaFont::caption), caption);
    captionText->setWordWrap(true);
    captionRow->addWidget(captionText, 1);
    stack->addWidget(caption);

    connect(add_, &QAbstractButton::clicked, this, &ExclusionsEditor::addApp);
    connect(remove_, &QAbstractButton::clicked, this, &ExclusionsEditor::removeSelected);
    // Keeps selection_ and the Remove button in step with the list, whether the user or select()
    // changed it. The id comes from the item's user role, since two apps may share a name.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> chosen = list_->selectedItems();
        selection_ = chosen.isEmpty() ? std::nullopt
                                      : std::optional<QString>(chosen.first()->data(Qt::UserRole).toString());
        remove_->setEnabled(selection_.has_value());
    });
    connect(&settings, &CaptureSettings::excludedAppsChanged, this, &ExclusionsEditor::refresh);
    refresh();
}

// Tries the value as a file or a theme name, then the generic theme icon, then a drawn mark, so
// the result is not null even without an icon theme. An absolute path that is not a file falls
// through to the generic icon, as does an empty value.
QIcon ExclusionsEditor::iconFor(const QString &iconValue)
{
    QIcon icon;
    if (QDir::isAbsolutePath(iconValue)) {
        if (QFileInfo(iconValue).isFile())
            icon = QIcon(iconValue);
    } else if (!iconValue.isEmpty()) {
        // The name is tried as written first, because a theme name may itself contain a dot. Only
        // when that fails is the ending dropped, so "foo.png" is looked up again as "foo".
        icon = QIcon::fromTheme(iconValue);
        // "Icon=foo.png" is against the rules, and common.
        static const QRegularExpression extension(QStringLiteral("\\.(png|svg|svgz|xpm)$"),
                                                  QRegularExpression::CaseInsensitiveOption);
        if (icon.isNull() && extension.match(iconValue).hasMatch())
            icon = QIcon::fromTheme(QString(iconValue).remove(extension));
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (icon.isNull()) {
        // No icon theme at all: the app's own window mark.
        QPixmap mark(QSize(36, 36));
        mark.fill(Qt::transparent);
        QPainter painter(&mark);
        paintIcon(painter, TrovellaIcon::window, QRectF(4, 4, 28, 28), QColor(0x8E, 0x8E, 0x93));
        icon = QIcon(mark);
    }
    return icon;
}

// Setting the selection runs the itemSelectionChanged handler, which updates selection_. An id
// that is not in the list, like an absent one, leaves nothing selected.
void ExclusionsEditor::select(const std::optional<QString> &bundleID)
{
    list_->clearSelection();
    if (!bundleID)
        return;
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->data(Qt::UserRole).toString() == *bundleID) {
            list_->item(i)->setSelected(true);
            list_->setCurrentRow(i);
        }
    }
}

// The picker runs first, on the UI thread, and an empty answer ends here without added().
// Otherwise the reading goes to a worker and the settings are changed in the finished handler.
void ExclusionsEditor::addApp()
{
    const QStringList paths = picker_ ? picker_(this) : QStringList();
    if (paths.isEmpty())
        return;
    using Entries = QList<std::optional<DesktopAppResolver::Entry>>;
    // Gone with the editor, so nothing is added once it is closed.
    auto *reading = new QFutureWatcher<Entries>(this);
    // Connected before setFuture(), so even a read that ends at once is reported.
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading] {
        reading->deleteLater();
        for (const auto &entry : reading->result()) {
            if (!entry)
                continue;
            // Read afresh each time, so an app added earlier in this pick counts.
            QList<ExcludedApp> apps = settings_.excludedApps();
            const bool listed = std::any_of(apps.cbegin(), apps.cend(),
                                            [&](const ExcludedApp &app) { return app.bundleID == entry->id; });
            if (listed)
                continue;
            // Cached before the settings are written, so a refresh set off by that write finds the
            // icon and needs no lookup for this app.
            iconValues_.insert(entry->id, entry->icon);
            apps << ExcludedApp{entry->id, entry->name};
            settings_.setExcludedApps(apps);
        }
        // Reports that the pick has been handled, even when every file was skipped as unreadable
        // or already listed.
        emit added();
    });
    // Captures the paths by value and nothing of the editor, because the task may still be running
    // after the editor is gone.
    reading->setFuture(QtConcurrent::run([paths] {
        Entries entries;
        for (const QString &path : paths)
            entries << DesktopAppResolver::shared().entryForFile(path);
        return entries;
    }));
}

void ExclusionsEditor::removeSelected()
{
    if (!selection_)
        return;
    // The id is copied out because selection_ is emptied before the write, which leaves a refresh
    // with no selection to restore.
    const QString id = *selection_;
    QList<ExcludedApp> apps = settings_.excludedApps();
    apps.removeIf([&id](const ExcludedApp &app) { return app.bundleID == id; });
    selection_.reset();
    settings_.setExcludedApps(apps);
    list_->clearSelection();
    remove_->setEnabled(false);
}

void ExclusionsEditor::refresh()
{
    const QList<ExcludedApp> apps = settings_.excludedApps();
    // Taken before the rebuild, since clearing the list destroys the selected item.
    const std::optional<QString> keep = selection_;
    {
        // Holds back the selection handler while rows are torn down and rebuilt. The block ends
        // before select() below, which relies on that handler.
        const QSignalBlocker blocker(list_);
        list_->clear();
        for (const ExcludedApp &app : apps) {
            auto *item = new QListWidgetItem(app.name, list_);
            item->setData(Qt::UserRole, app.bundleID);
            // An id not looked up yet yields an empty value, so the row shows the generic icon
            // until resolveIcons() replaces it.
            item->setIcon(iconFor(iconValues_.value(app.bundleID)));
        }
    }
    const bool any = !apps.isEmpty();
    list_->setVisible(any);
    listLine_->setVisible(any);
    footer_->setText(any ? QStringLiteral("Excluded from clipboard capture") : QStringLiteral("No extra apps excluded"));
    selection_.reset();
    // The selection survives only if its app is still listed; after a removal elsewhere it stays
    // empty and Remove is disabled.
    if (keep && std::any_of(apps.cbegin(), apps.cend(), [&](const ExcludedApp &a) { return a.bundleID == *keep; })) {
        select(keep);
        selection_ = keep;
    }
    remove_->setEnabled(selection_.has_value());
    resolveIcons();
}

// Runs one lookup at a time. If B is added while A is being looked up, the call for B returns
// early, and the finished handler calls again and picks B up.
void ExclusionsEditor::resolveIcons()
{
    QStringList missing;
    for (const ExcludedApp &app : settings_.excludedApps())
        if (!iconValues_.contains(app.bundleID))
            missing << app.bundleID;
    if (missing.isEmpty() || resolving_)
        return;
    resolving_ = true;
    auto *lookup = new QFutureWatcher<QHash<QString, QString>>(this);
    connect(lookup, &QFutureWatcherBase::finished, this, [this, lookup] {
        lookup->deleteLater();
        // Cleared before the call at the end of this handler, which would otherwise return without
        // looking for newly added ids.
        resolving_ = false;
        const QHash<QString, QString> values = lookup->result();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            iconValues_.insert(it.key(), it.value());
        // Icons are replaced on the existing items rather than through refresh(), which leaves the
        // rows and the selection alone.
        for (int i = 0; i < list_->count(); ++i) {
            QListWidgetItem *item = list_->item(i);
            item->setIcon(iconFor(iconValues_.value(item->data(Qt::UserRole).toString())));
        }
        resolveIcons();
    });
    // Finding an id's entry may scan every application folder.
    lookup->setFuture(QtConcurrent::run([missing] {
        QHash<QString, QString> values;
        for (const QString &id : missing) {
            const auto entry = DesktopAppResolver::shared().entryForID(id);
            // An id without an entry is stored with an empty value. It then counts as known, which
            // keeps resolveIcons() from looking it up over and over.
            values.insert(id, entry ? entry->icon : QString());
        }
        return values;
    }));
}
