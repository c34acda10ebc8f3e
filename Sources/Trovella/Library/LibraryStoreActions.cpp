// Item actions and previews of LibraryStore.
#include "LibraryStore.h"

#include "Graphemes.h"
#include "LibraryReader.h"
#include "Pasteboard.h"
#include "ThumbnailCache.h"
#include "TrovellaPaths.h"
#include "WebAddress.h"
#include "Workspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSaveFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// Deletes a file, a link (never what it points to) or a folder with all it
// holds.
void removeTree(const QString &path)
{
    // isDir follows links, so the link test comes first; otherwise a link to a folder would be
    // entered and its target emptied. A path with nothing there also lands in this branch, where
    // remove merely returns false.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir()) {
        QFile::remove(path);
        return;
    }
    // Hidden and System bring in dot files and dangling links; one of them left behind would make
    // the rmdir below fail. NoDotAndDotDot keeps the recursion from climbing into the folder
    // itself or its parent.
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext())
        removeTree(entries.next());
    // rmdir takes only an empty folder, so it has to follow the loop.
    QDir().rmdir(path);
}

// Creates the folder for the owner alone; a link in its place is removed
// first so nothing is written elsewhere.
bool makePrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        QFile::remove(path);
    // mkpath also succeeds for a folder that already exists, so the permissions below are set anew
    // on each call. They apply to the last folder of the path alone; parents created on the way
    // keep the default mode.
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ExeOwner);
}

bool isPrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid();
}

// Tells whether an item id can serve as one folder name below the preview folder. An id of ".."
// would otherwise make removeTree delete the parent of that folder, and an empty one the preview
// folder itself.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/'));
}

// StrictMode rejects malformed text instead of repairing it. A bare word such as "foo" still
// passes, as a relative URL, so callers that need a certain scheme must check it themselves.
std::optional<QUrl> parsedURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

QString LibraryStore::previewDirectory()
{
    // Worked out once, on the first call, so writing, deleting and clearing previews agree on one
    // path even if the environment changes while the program runs.
    static const QString directory = [] {
        if (!qEnvironmentVariableIsEmpty("TROVELLA_HOME"))
            return TrovellaPaths::root() + QStringLiteral("/previews");
        // The user's runtime folder is private to them; the shared /tmp is not.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (isPrivateFolder(runtime))
            return runtime + QStringLiteral("/TrovellaPreview");
        return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
               + QStringLiteral("/Trovella/TrovellaPreview");
    }();
    return directory;
}

void LibraryStore::clearPreviewFiles()
{
    removeTree(previewDirectory());
}

QString LibraryStore::previewName(const QString &title)
{
    QString name = title;
    // Path separators, control characters and Unicode line breaks each become one space, so the
    // title cannot name another folder or span lines.
    for (QChar &c : name)
        if (c == u'/' || c == u':' || c == u'\\' || c.category() == QChar::Other_Control
            || c == QChar(0x2028) || c == QChar(0x2029))
            c = u' ';
    name = Graphemes::prefix(name.trimmed(), 60);
    // Runs after the cut to 60, which can itself leave a space or dot at the end. A leading dot
    // would make the file hidden. For example "..a/b." becomes "..a b.", then "a b" and finally "a
    // b.txt", while "..." is stripped to nothing and becomes "Text.txt".
    qsizetype start = 0, end = name.size();
    while (start < end && (name[start] == u'.' || name[start] == u' '))
        ++start;
    while (end > start && (name[end - 1] == u'.' || name[end - 1] == u' '))
        --end;
    name = name.mid(start, end - start);
    if (name.isEmpty())
        name = QStringLiteral("Text");
    return name + QStringLiteral(".txt");
}

std::optional<QUrl> LibraryStore::previewURL(const Item &listed)
{
    const Item item = withWholeText(listed);
    switch (item.kind) {
    case ItemKind::image:
        if (const auto asset = item.assetPath())
            return QUrl::fromLocalFile(*asset);
        return std::nullopt;
    case ItemKind::link:
        return std::nullopt;
    case ItemKind::text:
        break;
    }
    if (!isPlainName(item.id))
        return std::nullopt;
    const QString folder = previewDirectory() + QLatin1Char('/') + item.id;
    removeTree(folder);
    if (!makePrivateFolder(previewDirectory()) || !makePrivateFolder(folder))
        return std::nullopt;
    const QString path = folder + QLatin1Char('/') + previewName(item.title);
    QSaveFile file(path);
    // No file, no preview: the caller shows the text in the inspector.
    if (!file.open(QIODevice::WriteOnly) || file.write(item.text.toUtf8()) < 0 || !file.commit())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

bool LibraryStore::copy(const Item &listed)
{
    const Item item = withWholeText(listed);
    auto *data = new QMimeData;
    switch (item.kind) {
    case ItemKind::text:
        data->setText(item.text);
        break;
    case ItemKind::link:
        data->setText(item.text);
        if (const auto url = parsedURL(item.text))
            data->setUrls({*url});
        break;
    case ItemKind::image: {
        const auto path = item.assetPath();
        QFile file(path.value_or(QString()));
        if (!path || !file.open(QIODevice::ReadOnly)) {
            delete data;
            workspace_->beep();
            return false;
        }
        const QByteArray bytes = file.readAll();
        if (item.assetName->endsWith(QLatin1String(".gif"))) {
            // The file for apps that paste files, the bytes for those that paste pictures.
            data->setUrls({QUrl::fromLocalFile(*path)});
            data->setData(PasteboardType::gif, bytes);
        } else {
            data->setData(PasteboardType::png, bytes);
        }
        break;
    }
    }
    pasteboard_.setMimeData(data);
    if (onOwnPasteboardWrite)
        onOwnPasteboardWrite();
    return true;
}

void LibraryStore::open(const Item &item)
{
    std::optional<QUrl> url;
    if (item.kind == ItemKind::link) {
        url = parsedURL(item.text);
        // Only web links leave the app; other schemes could start any handler.
        if (url && !isWebAddress(*url))
            url.reset();
    } else if (const auto asset = item.assetPath()) {
        url = QUrl::fromLocalFile(*asset);
    }
    if (!url)
        return;
    QPointer<LibraryStore> self(this);
    workspace_->open(*url, [self](bool opened) {
        if (!opened && self)
            self->openFailed();
    });
}

void LibraryStore::showInFolder(const Item &item)
{
    const auto path = item.assetPath();
    if (!path)
        return;
    QPointer<LibraryStore> self(this);
    workspace_->reveal(*path, [self](bool shown) {
        if (!shown && self)
            self->openFailed();
    });
}

void LibraryStore::openFailed()
{
    // The beep alone goes unheard on many desktops.
    workspace_->beep();
    setErrorMessage(QStringLiteral("Trovella could not open this item. Check that an app that opens it is installed."));
}

void LibraryStore::reveal(const QString &id)
{
    std::optional<Item> item;
    try {
        // A database error is treated like a missing row: both leave the item empty and lead to
        // the message below.
        item = db_.item(id);
    } catch (const DBError &) {
    }
    if (!item) {
        // The beep alone goes unheard on many desktops.
        workspace_->beep();
        setErrorMessage(QStringLiteral("Trovella could not find this item. It may have been deleted."));
        return;
    }
    // Search and filter are cleared before selecting, since either could keep the row out of the
    // listing.
    setSearchText(QString());
    setFilter(ItemFilter::all);
    // Kept as revealed until a listing shows it.
    revealed_ = item;
    setSelectedID(id);
    QPointer<LibraryStore> self(this);
    // A later reveal may have replaced the item by then, hence the comparison of ids. If the
    // listing does not contain the row, revealed_ stays set.
    whenListed([self, id] {
        if (self && self->revealed_ && self->revealed_->id == id
            && std::any_of(self->items_.cbegin(), self->items_.cend(),
                           [&](const Item &i) { return i.id == id; }))
            self->revealed_.reset();
    });
}

void LibraryStore::toggleFavorite(const Item &item)
{
    try {
        db_.setFavorite(item.id, !item.favorite);
    } catch (const DBError &error) {
        report(QStringLiteral("update favorites"), error.description());
        return;
    }
    // revealed_ is a separate copy of the row, so it is changed here as well.
    if (revealed_ && revealed_->id == item.id)
        revealed_->favorite = !revealed_->favorite;
    reload();
}

void LibraryStore::deleteItem(const Item &item)
{
    try {
        // The row goes first: if the database refuses, the files and cached thumbnail are still
        // there for the item that remains.
        db_.deleteItem(item.id);
    } catch (const DBError &error) {
        report(QStringLiteral("delete that item"), error.description());
        return;
    }
    removeFiles(item);
    if (isPlainName(item.id))
        removeTree(previewDirectory() + QLatin1Char('/') + item.id);
    ThumbnailCache::shared().remove(item.id);
    if (lastSnip_ && lastSnip_->id == item.id)
        setLastSnip(std::nullopt);
    if (revealed_ && revealed_->id == item.id)
        revealed_.reset();

    const auto it = std::find_if(items_.cbegin(), items_.cend(),
                                 [&](const Item &i) { return i.id == item.id; });
    // An unlisted item has no position from which to choose a neighbour.
    if (it == items_.cend()) {
        reload();
        return;
    }
    // Taken before the relisting so the selection stays in place. With five rows, deleting
    // position 1 selects the row that followed it; deleting position 4 leaves four rows, and
    // qMin(4, 3) selects the new last one.
    const qsizetype position = it - items_.cbegin();
    QPointer<LibraryStore> self(this);
    relist(true, [self, position] {
        if (self && !self->items_.isEmpty())
            self->setSelectedID(self->items_.at(qMin(position, self->items_.size() - 1)).id);
    });
}

void LibraryStore::setTitle(const QString &id, const QString &title)
{
    try {
        db_.setTitle(id, title);
    } catch (const DBError &error) {
        report(QStringLiteral("save the title"), error.description());
        return;
    }
    // Patched in place: during a search the row keeps its place and the
    // search runs again only when its text changes.
    patch(id, [title](Item &item) { item.title = title; });
}

void LibraryStore::setNote(const QString &id, const QString &note)
{
    try {
        db_.setNote(id, note);
    } catch (const DBError &error) {
        report(QStringLiteral("save your note"), error.description());
        return;
    }
    // The note is captured by value because patch may keep the change after this call returns.
    patch(id, [note](Item &item) { item.note = note; });
}

void LibraryStore::patch(const QString &id, const std::function<void(Item &)> &change)
{
    // Only a listing under way may have read the row before the change; the
    // counts carry no rows, and a patch kept for them would be laid over a
    // later edit by the next listing.
    if (reader_->busy())
        patchesInFlight_.emplace_back(id, change);
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [&](const Item &i) { return i.id == id; });
    if (it != items_.end()) {
        change(*it);
        emit itemsChanged();
    }
    // Changed in place: the listed copy lacks what the listing leaves out.
    if (lastSnip_ && lastSnip_->id == id) {
        Item snip = *lastSnip_;
        change(snip);
        setLastSnip(snip);
    }
    if (revealed_ && revealed_->id == id)
        change(*revealed_);
}
