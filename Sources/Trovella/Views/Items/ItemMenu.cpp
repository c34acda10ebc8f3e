#include "ItemMenu.h"

#include "LibraryStore.h"
#include "Pasteboard.h"
#include "Workspace.h"

#include <QMimeData>

namespace {

// Shows the key the grid and the table take for the entry. Qt gives the
// keys of a menu's entries to the menu bar or menu it hangs from, and this
// one hangs from none: in the open menu Return keeps choosing the
// highlighted entry.
void showKey(QAction *action, const QKeySequence &key)
{
    action->setShortcut(key);
    action->setShortcutVisibleInContextMenu(true);
}

} // namespace

ItemMenu::ItemMenu(LibraryStore &library, const Item &item, Action onPreview, Action onDelete, QWidget *parent)
    : QMenu(parent), item_(item)
{
    LibraryStore *store = &library;
    showKey(addAction(QStringLiteral("Copy"), this, [store, item] { store->copy(item); }), QKeySequence::Copy);
    if (item.kind != ItemKind::text)
        showKey(addAction(item.kind == ItemKind::link ? QStringLiteral("Open Link")
                                                      : QStringLiteral("Open in Image Viewer"),
                          this, [store, item] { store->open(item); }),
                QKeySequence(Qt::Key_Return));
    if (item.kind != ItemKind::link)
        showKey(addAction(QStringLiteral("Preview"), this,
                          [onPreview, item] {
                              if (onPreview)
                                  onPreview(item);
                          }),
                QKeySequence(Qt::Key_Space));
    if (item.assetPath())
        addAction(QStringLiteral("Show in Folder"), this, [store, item] { store->showInFolder(item); });
    addSeparator();
    addAction(item.favorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"), this,
              [store, item] { store->toggleFavorite(item); });
    addAction(QStringLiteral("Copy Trovella Link"), this, [store, item] { copyLink(*store, item); });
    addSeparator();
    showKey(addAction(QStringLiteral("Delete\u2026"), this,
                      [onDelete, item] {
                          if (onDelete)
                              onDelete(item);
                      }),
            QKeySequence(Qt::Key_Delete));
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
