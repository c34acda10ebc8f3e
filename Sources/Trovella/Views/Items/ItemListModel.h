#pragma once

#include "Item.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>

#include <atomic>
#include <memory>

// The item list behind the grid, the table and the quick-search results.
// A new list that holds the same items in the same order (an edited title,
// a recognised text) changes only the rows that differ, so typing in the
// inspector never rebuilds a view. Pictures load through the thumbnail
// cache; a row is redrawn when its picture arrives.
class ItemListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit ItemListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<Item> &items() const { return items_; }
    void setItems(const QList<Item> &items);
    const Item &item(int row) const { return items_.at(row); }
    // The row of the item with the id; -1 when it is not listed.
    int rowOf(const QString &id) const;

    // The image item's picture at `pixels` on its long side (ThumbnailCache::
    // pixelsFor) when it is ready; otherwise another size held, else a null
    // image, and, unless one is under way or failed, a background load.
    QImage thumbnail(const Item &item, int pixels);
    // Cancels the picture loads of rows outside first..last that have not
    // begun to decode (cells scrolled away); they load again when asked.
    void cancelThumbnailsOutside(int first, int last);

signals:
    // The picture of the item at `row` has arrived.
    void thumbnailReady(int row);

private:
    void reindex();

    QList<Item> items_;
    QHash<QString, int> rows_;
    QHash<QString, std::shared_ptr<std::atomic_bool>> loading_;
    QSet<QString> failed_;
};
