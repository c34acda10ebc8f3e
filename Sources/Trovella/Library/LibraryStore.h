#pragma once

#include "ClipContent.h"
#include "Database.h"
#include "Item.h"
#include "RunningApplication.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class LibraryReader;
class Pasteboard;
class QMimeData;
class QThread;
class QTimer;
class TextRecognizer;
class Workspace;

// The app's library model: the listing the views show, and the one place
// where a capture becomes an item. Published state lives on the main
// thread; ingest runs on the serial "trovella.ingest" thread and text
// recognition on a small idle-priority pool.
class LibraryStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<Item> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(ItemCounts counts READ counts NOTIFY countsChanged)
    Q_PROPERTY(ItemFilter filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString selectedID READ selectedID WRITE setSelectedID NOTIFY selectedIDChanged)
    Q_PROPERTY(std::optional<Item> lastSnip READ lastSnip NOTIFY lastSnipChanged)
    Q_PROPERTY(bool showWelcome READ showWelcome WRITE setShowWelcome NOTIFY showWelcomeChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)

public:
    // The desktop layers the store acts through; absent ones are the real ones.
    struct Platform {
        Workspace *workspace = nullptr;
        std::shared_ptr<TextRecognizer> recognizer;
    };

    static constexpr int listingLimit = 5000;

    // Clears the preview folder of an earlier run and lists the library.
    // db and pasteboard must outlive the store.
    LibraryStore(Database &db, Pasteboard &pasteboard, QObject *parent = nullptr);
    LibraryStore(Database &db, Pasteboard &pasteboard, const Platform &platform,
                 QObject *parent = nullptr);
    ~LibraryStore() override;

    Database &db() const { return db_; }
    Pasteboard &pasteboard() const { return pasteboard_; }
    Workspace &workspace() const { return *workspace_; }

    // At most listingLimit items for the filter and search text.
    QList<Item> items() const { return items_; }
    bool hasMoreItems() const { return hasMoreItems_; }
    ItemCounts counts() const { return counts_; }
    ItemFilter filter() const { return filter_; }
    QString searchText() const { return searchText_; }
    // Empty when nothing is selected.
    QString selectedID() const { return selectedID_; }
    std::optional<Item> lastSnip() const { return lastSnip_; }
    bool showWelcome() const { return showWelcome_; }
    // The one failure text the library window shows; empty when none.
    QString errorMessage() const { return errorMessage_; }

    // A new value clears a revealed item and lists again.
    void setFilter(ItemFilter filter);
    void setSearchText(const QString &text);
    void setSelectedID(const QString &id);
    void setShowWelcome(bool show);
    void setErrorMessage(const QString &message);

    // The listed item with the selected id, else the revealed one.
    std::optional<Item> selectedItem() const;
    // A listed text item whose text may have been cut, with its whole text
    // (read again by id on this thread); any other item as it is.
    Item withWholeText(const Item &item);
    // Reads the whole item on a thread of its own and hands it to `done`
    // here; at once when `item` is complete. Nothing is handed over when
    // the item is gone or `context` is.
    void readWholeItem(const Item &item, QObject *context, std::function<void(const Item &)> done);

    // Lists the library again, counts it and drops a selection that is
    // gone. The listing runs on the reader thread and is published here;
    // only the newest request is published.
    void reload();
    // True until the newest listing asked for has been published.
    bool isListing() const;

    // Stores one capture (or finds the item that already holds it) on the
    // ingest thread, then lists, selects and follows it up here. A source
    // that is this app itself is not recorded.
    void ingest(const ClipContent &content, CaptureMethod method,
                const std::optional<RunningApplication> &source, bool select,
                const std::optional<QString> &title = std::nullopt);

    // Default titles of link and text items.
    static QString linkTitle(const QString &link);
    static QString textTitle(const QString &text);

    // Logs "Trovella: <what> failed: <error>" and publishes
    // "Trovella could not <what>. <error>".
    void report(const QString &what, const QString &error);

    // Item actions.
    // Puts the item on the clipboard; false (with a beep) when an image's
    // file cannot be read.
    bool copy(const Item &item);
    // Web links (http, https) in the browser, image files in their viewer.
    void open(const Item &item);
    // Selects the item in the library window, listed or not.
    void reveal(const QString &id);
    // Shows the item's file in the file manager; a failure is published.
    void showInFolder(const Item &item);
    void toggleFavorite(const Item &item);
    // Deletes the item and its files; the item now at its place is selected.
    void deleteItem(const Item &item);
    void setTitle(const QString &id, const QString &title);
    void setNote(const QString &id, const QString &note);
    // The file a preview shows: an image's asset, a text written to the
    // preview folder; nothing for links.
    std::optional<QUrl> previewURL(const Item &item);
    // File name of a text preview made from the title.
    static QString previewName(const QString &title);
    // Where text previews go: "previews" in the library while TROVELLA_HOME
    // is set, else a private folder of the user's.
    static QString previewDirectory();

    // Imports, drops, "Save Clipboard" and shares (LibraryStoreImports.cpp).
    // One dropped item: a URL when it carries one, else a string.
    struct DropItem {
        std::optional<QUrl> url;
        std::optional<QString> string;
    };
    // Saves what the clipboard holds now, whatever the capture settings say.
    void saveClipboard();
    // Runs the open panel for images and imports the chosen files.
    void showImportPanel();
    // Imports image files; rejected ones are named in one message.
    void importFiles(const QList<QUrl> &urls);
    // Imports one share hand-off file. A file in the hand-off folder is
    // removed once its item is committed (or its content refused).
    void importShare(const QUrl &url);
    // Imports, oldest first, the hand-off files an earlier run left behind.
    void importLeftoverShares();
    // Where trovella-share leaves its files: $XDG_RUNTIME_DIR/TrovellaShares,
    // else Trovella/TrovellaShares in the user's cache folder.
    static QString handOffFolder();
    // Removes, on a thread of its own at idle priority, the temporaries an
    // interrupted write left in assets and thumbs (older than a minute);
    // every other file stays, named by an item or not. sweepFinished follows.
    void removeInterruptedWrites();
    // Starts loading the dropped items; whether any was accepted.
    bool handleDrop(const QList<DropItem> &items);
    // The items of a drop: each URL, else the text.
    static QList<DropItem> dropItems(const QMimeData &data);

    // Starts recognition for every image whose text was never stored.
    void resumePendingOCR();

    // Captures that could not be stored (the library locked by another
    // program, a full disk) are tried again after the next one that is
    // stored, and each interval while any wait; a minute unless set.
    void setRetryInterval(std::chrono::milliseconds interval);

    // Lets queued captures finish, then stops the ingest thread and the
    // recognition pool. Part of the app's quit; later captures are dropped.
    void shutdown();

    // Called after every clipboard write this store makes.
    std::function<void()> onOwnPasteboardWrite;
    // Called with every item a snip produced (also a duplicate).
    std::function<void(const Item &)> onSnipSaved;

signals:
    void itemsChanged();
    void countsChanged();
    void filterChanged();
    void searchTextChanged();
    void selectedIDChanged();
    void lastSnipChanged();
    void showWelcomeChanged();
    void errorMessageChanged();
    // The main-thread half of an ingest has run (with or without a result).
    void ingestFinished();
    // The newest listing has been published (items, counts, selection).
    void listingPublished();
    // removeInterruptedWrites is done.
    void sweepFinished();

private:
    struct IngestResult {
        std::optional<Item> item;
        std::optional<QString> error;
        bool refused = false; // the content itself was refused; trying again cannot help
        bool moved = false;   // the library folder is not where it was opened
    };
    static IngestResult libraryMoved();

    // One capture on its way to the ingest thread, its source resolved.
    struct Capture {
        ClipContent content;
        CaptureMethod method = CaptureMethod::manual;
        std::optional<QString> sourceApp, sourceBundle, title;
        bool select = false;
        std::optional<QString> handOff; // a share file to remove once the item is committed
        bool retry = false;             // tried again after a failure
    };
    void enqueue(const Capture &capture);
    void retryFailedCaptures();

    // The file errors of imports and ingest; an empty name reads "The file".
    static QString tooLargeText(const QString &name = {});
    static QString corruptText(const QString &name = {});

    static IngestResult ingestText(Database &db, const ClipContent &content, CaptureMethod method,
                                   const std::optional<QString> &title,
                                   const std::optional<QString> &sourceApp,
                                   const std::optional<QString> &sourceBundle);
    // The stored bytes, size, hash and thumbnail of an image capture; made
    // on the encoder pool, several at once, before the capture's turn comes.
    struct PreparedImage {
        QByteArray stored;
        bool gif = false;
        QSize size;
        QString hash;
        QByteArray thumbnail;
        std::optional<QString> refusal; // why the bytes are no image to keep
    };
    static PreparedImage prepareImage(const QByteArray &bytes);
    static IngestResult ingestImage(Database &db, const PreparedImage &image,
                                    CaptureMethod method, const std::optional<QString> &title,
                                    const std::optional<QString> &sourceApp,
                                    const std::optional<QString> &sourceBundle);
    // ingest; `handOff` is a share file to remove once the item is committed.
    void enqueueIngest(const ClipContent &content, CaptureMethod method,
                       const std::optional<RunningApplication> &source, bool select,
                       const std::optional<QString> &title, const std::optional<QString> &handOff);
    void finishIngest(const IngestResult &result, const Capture &capture);
    static void removeFiles(const Item &item);
    // Beeps and publishes that nothing took an item or its folder.
    void openFailed();
    static void clearPreviewFiles();

    template <class T>
    void publish(T &field, const T &value, void (LibraryStore::*changedSignal)());
    void setItems(const QList<Item> &items);
    void setLastSnip(const std::optional<Item> &item);
    // Asks for a listing (and the counts when they may have changed); then
    // runs after the listing that follows it has been published.
    void relist(bool counts, std::function<void()> then = {});
    void whenListed(std::function<void()> then);
    struct Listing;
    void publishListing(const Listing &listing);
    void publishCounts(const ItemCounts &counts);
    // Runs what waited for the listing once items and counts are both in.
    void settleListing();
    void patch(const QString &id, const std::function<void(Item &)> &change);
    void recognizeText(const Item &item);

    // File reads of imports and shares run on their own thread; what each
    // read returns then runs here, in the order the imports were started.
    struct PendingImport;
    void startImport(std::function<std::function<void()>()> read);
    // Runs finish here once every import started before it has finished.
    void afterImports(std::function<void()> finish);
    void runReadyImports();
    // Waits for the reads and finishes them; part of shutdown.
    void finishImports();

    Database &db_;
    Pasteboard &pasteboard_;
    Workspace *workspace_;
    std::shared_ptr<TextRecognizer> recognizer_;

    QList<Item> items_;
    bool hasMoreItems_ = false;
    ItemCounts counts_;
    ItemFilter filter_ = ItemFilter::all;
    QString searchText_;
    QString selectedID_;
    std::optional<Item> lastSnip_;
    bool showWelcome_ = false;
    QString errorMessage_;
    std::optional<Item> revealed_;

    LibraryReader *reader_ = nullptr;
    LibraryReader *counter_ = nullptr;
    LibraryReader *itemReader_ = nullptr;
    std::optional<ItemCounts> countsWaiting_;
    std::vector<std::function<void()>> afterListing_;
    // Edits made while a listing was under way, applied again to its result.
    std::vector<std::pair<QString, std::function<void(Item &)>>> patchesInFlight_;

    QThread *work_ = nullptr;
    QObject *workContext_ = nullptr;
    QThreadPool recognition_;
    QThreadPool encoders_;
    QThreadPool importReads_;
    QList<std::shared_ptr<PendingImport>> pendingImports_;
    // Hand-off files being imported, so one named twice is imported once.
    QSet<QString> sharesInFlight_;
    QList<Capture> retries_;
    QTimer *retryTimer_ = nullptr;
    QThread *sweep_ = nullptr;
    std::atomic_bool sweepStop_ = false;
    bool stopped_ = false;
};
