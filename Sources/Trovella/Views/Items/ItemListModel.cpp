/*
 * Holds the listed items with an id-to-row index and fetches their pictures in the background.
 * Loads are tracked by item id rather than row, so a result still finds its item after the list
 * has been replaced.
 */
#include "ItemListModel.h"

#include "ItemDisplay.h"
#include "ThumbnailCache.h"

#include <QFutureWatcher>

ItemListModel::ItemListModel(QObject *parent) : QAbstractListModel(parent) {}

int ItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant ItemListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    const Item &item = items_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return ItemDisplay::displayTitle(item);
    case IdRole: return item.id;
    default: return {};
    }
}

void ItemListModel::setItems(const QList<Item> &items)
{
    // Sizes are compared first, since std::equal would otherwise read past the end of a shorter
    // held list.
    const bool sameRows = items.size() == items_.size()
                          && std::equal(items.cbegin(), items.cend(), items_.cbegin(),
                                        [](const Item &a, const Item &b) { return a.id == b.id; });
    if (!sameRows) {
        beginResetModel();
        items_ = items;
        reindex();
        // A different list gives failed pictures another try; changed values in the same rows do
        // not.
        failed_.clear();
        endResetModel();
        return;
    }
    // Same items in the same order: report each run of changed rows.
    int first = -1;
    // Runs one step past the last row to report a run that ends there. With four rows and changes
    // in 2 and 3, step 4 emits 2 to 3.
    for (int row = 0; row <= int(items.size()); ++row) {
        const bool changed = row < items.size() && !(items_.at(row) == items.at(row));
        if (changed) {
            items_[row] = items.at(row);
            if (first < 0)
                first = row;
        } else if (first >= 0) {
            emit dataChanged(index(first), index(row - 1));
            first = -1;
        }
    }
}

int ItemListModel::rowOf(const QString &id) const
{
    return rows_.value(id, -1);
}

void ItemListModel::reindex()
{
    rows_.clear();
    rows_.reserve(items_.size());
    for (int row = 0; row < items_.size(); ++row)
        rows_.insert(items_.at(row).id, row);
}

QImage ItemListModel::thumbnail(const Item &item, int pixels)
{
    if (item.kind != ItemKind::image)
        return {};
    ThumbnailCache &cache = ThumbnailCache::shared();
    if (auto cached = cache.cached(item.id, pixels))
        return *cached;
    // Another size of the picture stands in while this one loads.
    QImage standIn = cache.cached(item.id).value_or(QImage());
    if (loading_.contains(item.id) || failed_.contains(item.id))
        return standIn;
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    loading_.insert(item.id, cancelled);
    const QString id = item.id;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, id, cancelled] {
        watcher->deleteLater();
        // Must come before the removal: a cancelled load has already lost its entry, and the id
        // may now belong to a newer load.
        if (*cancelled)
            return;
        loading_.remove(id);
        if (watcher->result().isNull())
            failed_.insert(id);
        const int row = rowOf(id);
        if (row >= 0) {
            emit dataChanged(index(row), index(row));
            emit thumbnailReady(row);
        }
    });
    watcher->setFuture(cache.image(item, pixels, cancelled));
    return standIn;
}

void ItemListModel::cancelThumbnailsOutside(int first, int last)
{
    for (auto it = loading_.begin(); it != loading_.end();) {
        // An id no longer listed gives -1, so with `first` at 0 or above its load is cancelled as
        // well.
        const int row = rowOf(it.key());
        if (row >= first && row <= last) {
            ++it;
            continue;
        }
        *it.value() = true;
        it = loading_.erase(it);
    }
}
