/*
 * Builds the context menu for one item, choosing entries by its kind, asset path and favorite
 * flag. Store operations run straight from the actions, while preview and delete go to the
 * callbacks passed in.
 */
#include "ItemMenu.h"

#include "LibraryStore.h"
#include "Pasteboard.h"
#include "Workspace.h"

#include <QMimeData>

ItemMenu::ItemMenu(LibraryStore &library, const Item &item, Action onPreview, Action onDelete, QWidget *parent)
    : QMenu(parent), item_(item)
{
    // The actions hold copies of the item but only the address of the library, which must
    // therefore outlive the menu.
    LibraryStore *store = &library;
    addAction(QStringLiteral("Copy"), this, [store, item] { store->copy(item); });
    if (item.kind != ItemKind::text)
        addAction(item.kind == ItemKind::link ? QStringLiteral("Open Link") : QStringLiteral("Open in Image Viewer"),
                  this, [store, item] { store->open(item); });
    if (item.kind != ItemKind::link)
        addAction(QStringLiteral("Preview"), this, [onPreview, item] {
            // Calling an empty std::function would throw, so without a callback the entry does
            // nothing.
            if (onPreview)
                onPreview(item);
        });
    if (const auto path = item.assetPath())
        addAction(QStringLiteral("Show in Folder"), this, [store, path = *path] { store->workspace().reveal(path); });
    addSeparator();
    addAction(item.favorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"), this,
              [store, item] { store->toggleFavorite(item); });
    addAction(QStringLiteral("Copy Trovella Link"), this, [store, item] { copyLink(*store, item); });
    addSeparator();
    addAction(QStringLiteral("Delete\u2026"), this, [onDelete, item] {
        if (onDelete)
            onDelete(item);
    });
}

void ItemMenu::copyLink(LibraryStore &library, const Item &item)
{
    auto *data = new QMimeData;
    data->setText(item.deepLink());
    library.pasteboard().setMimeData(data);
    // Runs after the write, so the listener finds the link already handed to the pasteboard.
    if (library.onOwnPasteboardWrite)
        library.onOwnPasteboardWrite();
}
