#pragma once

#include "Item.h"

#include <QMenu>

#include <functional>

class LibraryStore;

// The context menu of one item in the grid and the table: copy, open,
// preview, show the file, the favourite toggle, copy the item's link, and
// the delete request. Entries that do not apply are left out.
class ItemMenu : public QMenu {
    Q_OBJECT
public:
    using Action = std::function<void(const Item &)>;

    ItemMenu(LibraryStore &library, const Item &item, Action onPreview, Action onDelete,
             QWidget *parent = nullptr);

    const Item &item() const { return item_; }

    // Puts the item's trovella:// link on the clipboard as our own write.
    static void copyLink(LibraryStore &library, const Item &item);

private:
    Item item_;
};
