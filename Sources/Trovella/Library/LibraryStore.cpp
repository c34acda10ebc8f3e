#include "LibraryStore.h"

#include "AtomicFile.h"
#include "Graphemes.h"
#include "Hashing.h"
#include "LibraryReader.h"
#include "ImageTools.h"
#include "LineBreak.h"
#include "Log.h"
#include "Pasteboard.h"
#include "TextRecognizer.h"
#include "Timestamp.h"
#include "TrovellaPaths.h"
#include "Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A fresh id may still collide with a stored item; a few draws settle it.
constexpr int idAttempts = 8;

// The project's two error types carry a ready QString description, so they are tried first; any
// other exception gives its what() text, read as UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *db = dynamic_cast<const DBError *>(&error))
        return db->description();
    if (const auto *fs = dynamic_cast<const FileSystemError *>(&error))
        return fs->description();
    return QString::fromUtf8(error.what());
}

// Finds the item that already holds this content. A failed lookup counts as not found, so the
// caller goes on to insert, and an error there is the one that gets reported.
std::optional<Item> lookUpHash(Database &db, const QString &hash)
{
    try {
        return db.itemByHash(hash);
    } catch (const DBError &) {
        return std::nullopt; // the insert decides
    }
}

// True when no stored item has the id and no file sits where the new
// item's files would go, so writing them cannot touch another item.
bool idIsFree(Database &db, const Item &candidate)
{
    // A failed query is not taken as a used id: the file checks still run, and the later insert
    // brings up the database error.
    try {
        if (db.item(candidate.id))
            return false;
    } catch (const DBError &) {
    }
    // The thumbnail is tested as well as the asset, because either may be left over without the
    // other.
    for (const auto &path : {candidate.assetPath(), candidate.thumbPath()})
        if (path && QFileInfo::exists(*path))
            return false;
    return true;
}

const QString libraryMovedText = QStringLiteral(
    "The library folder was moved or deleted while Trovella was running; quit and reopen Trovella.");

// Failed captures wait in memory for the library to take writes again, up
// to this many bytes; past it a failure is only reported.
constexpr qint64 retryBudget = 128 * 1024 * 1024;

qint64 sizeOf(const ClipContent &content)
{
    return content.kind() == ClipContent::Kind::image ? content.bytes().size() : content.string().size() * 2;
}

// Removes write temporaries older than a minute from one folder, reading
// its entries one at a time; gives up early when asked to stop.
void removeTemporaries(const QString &folder, const std::atomic_bool &stop)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    const time_t cutoff = ::time(nullptr) - 60;
    while (!stop.load(std::memory_order_relaxed)) {
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        // Every temporary is hidden: the rest are passed over without a look.
        if (entry->d_name[0] != '.' || !AtomicFile::isTemporaryName(QFile::decodeName(entry->d_name)))
            continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_mtime < cutoff)
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// Spaces and tabs, not line breaks.
bool isBlank(QChar c)
{
    // A tab is a control character in Unicode, not a space separator, so it needs its own test.
    // The category covers the other spaces, among them the no-break space.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimBlanks(const QString &text)
{
    // The kept part is the half-open range from start to end. For "  a b " (size 6) start stops at
    // 2 and end at 5, giving "a b"; text of blanks alone ends with start equal to end and gives an
    // empty string.
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

constexpr int titleLength = 80;

} // namespace

// An empty Platform makes the other constructor choose the desktop workspace and the default
// recognizer.
LibraryStore::LibraryStore(Database &db, Pasteboard &pasteboard, QObject *parent)
    : LibraryStore(db, pasteboard, Platform(), parent)
{
}

LibraryStore::LibraryStore(Database &db, Pasteboard &pasteboard, const Platform &platform,
                           QObject *parent)
    : QObject(parent), db_(db), pasteboard_(pasteboard),
      workspace_(platform.workspace ? platform.workspace : &Workspace::desktop()),
      recognizer_(platform.recognizer ? platform.recognizer : TextRecognizer::createDefault())
{
    reader_ = new LibraryReader(db, QStringLiteral("trovella.listing"), this);
    counter_ = new LibraryReader(db, QStringLiteral("trovella.counts"), this, LibraryReader::Tuning::none);
    itemReader_ = new LibraryReader(db, QStringLiteral("trovella.item"), this, LibraryReader::Tuning::none);

    work_ = new QThread(this);
    work_->setObjectName(QStringLiteral("trovella.ingest"));
    workContext_ = new QObject;
    workContext_->moveToThread(work_);
    connect(work_, &QThread::finished, workContext_, &QObject::deleteLater);
    work_->start();

    // A 12-megapixel picture takes about 100 MB while it is encoded.
    encoders_.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
    recognition_.setMaxThreadCount(2);
    recognition_.setThreadPriority(QThread::IdlePriority);

    retryTimer_ = new QTimer(this);
    retryTimer_->setInterval(std::chrono::minutes(1));
    connect(retryTimer_, &QTimer::timeout, this, &LibraryStore::retryFailedCaptures);

    clearPreviewFiles();
    reload();
}

LibraryStore::~LibraryStore()
{
    shutdown();
}

void LibraryStore::shutdown()
{
    if (stopped_)
        return;
    finishImports();
    // Runs what a pending-recognition scan under way found.
    reader_->stop();
    counter_->stop();
    itemReader_->stop();
    stopped_ = true;
    retryTimer_->stop();
    sweepStop_.store(true);
    if (sweep_)
        sweep_->wait();
    // Queued behind every capture already handed over, so none is lost.
    QMetaObject::invokeMethod(workContext_, [] { QThread::currentThread()->quit(); },
                              Qt::QueuedConnection);
    work_->wait();
    // Images not yet recognised stay pending and are resumed at next start.
    recognition_.clear();
    recognition_.waitForDone();
}

// ---- published state ----

void LibraryStore::setItems(const QList<Item> &items)
{
    publish(items_, items, &LibraryStore::itemsChanged);
}

void LibraryStore::setFilter(ItemFilter filter)
{
    // Setting the same filter again neither emits nor queries.
    if (filter_ == filter)
        return;
    filter_ = filter;
    // Forgotten before listing again, so publishListing drops a selection that rested on the
    // revealed item alone.
    revealed_.reset();
    emit filterChanged();
    // The counts cover the library regardless of filter and search, so they are not asked for
    // here.
    relist(false);
}

void LibraryStore::setSearchText(const QString &text)
{
    if (searchText_ == text)
        return;
    searchText_ = text;
    revealed_.reset();
    emit searchTextChanged();
    relist(false);
}

// Assigns before emitting, so a slot that reads the property sees the new value. An equal value
// emits nothing, which keeps bindings that write back from looping.
template <class T>
void LibraryStore::publish(T &field, const T &value, void (LibraryStore::*changedSignal)())
{
    if (field == value)
        return;
    field = value;
    emit(this->*changedSignal)();
}

void LibraryStore::setSelectedID(const QString &id)
{
    publish(selectedID_, id, &LibraryStore::selectedIDChanged);
}

void LibraryStore::setShowWelcome(bool show)
{
    publish(showWelcome_, show, &LibraryStore::showWelcomeChanged);
}

void LibraryStore::setErrorMessage(const QString &message)
{
    publish(errorMessage_, message, &LibraryStore::errorMessageChanged);
}

void LibraryStore::setLastSnip(const std::optional<Item> &item)
{
    publish(lastSnip_, item, &LibraryStore::lastSnipChanged);
}

std::optional<Item> LibraryStore::selectedItem() const
{
    if (selectedID_.isEmpty())
        return std::nullopt;
    for (const Item &item : items_)
        if (item.id == selectedID_)
            return item;
    // A revealed item may lie outside the current filter or beyond the listing limit, so it is
    // kept apart from items_.
    if (revealed_ && revealed_->id == selectedID_)
        return revealed_;
    return std::nullopt;
}

Item LibraryStore::withWholeText(const Item &item)
{
    // Shorter than the cut in UTF-16 units, so shorter in characters too: whole.
    if (item.complete || item.kind != ItemKind::text || item.text.size() < Database::listedTextLength)
        return item;
    try {
        if (std::optional<Item> whole = db_.item(item.id))
            return *whole;
    } catch (const DBError &) {
    }
    return item;
}

void LibraryStore::readWholeItem(const Item &item, QObject *context, std::function<void(const Item &)> done)
{
    if (item.complete) {
        done(item);
        return;
    }
    QPointer<QObject> receiver(context);
    itemReader_->queue([receiver, id = item.id, done = std::move(done)](Database &db) -> std::function<void()> {
        std::optional<Item> whole;
        try {
            whole = db.item(id);
        } catch (const DBError &) {
        }
        return [receiver, whole, done] {
            if (receiver && whole)
                done(*whole);
        };
    });
}

void LibraryStore::reload()
{
    relist(true);
}

bool LibraryStore::isListing() const
{
    // Always false after shutdown, so whenListed then runs its step at once instead of keeping it
    // for a listing that will not come.
    return !stopped_ && (reader_->busy() || counter_->busy());
}

// Carries one query's result from the reader thread to the main thread. It is held by shared_ptr,
// so copying the publishing callback does not copy the list.
struct LibraryStore::Listing {
    QList<Item> items;
    bool more = false;
};

void LibraryStore::relist(bool counts, std::function<void()> then)
{
    if (stopped_) {
        if (then)
            then();
        return;
    }
    if (then)
        afterListing_.push_back(std::move(then));
    const ItemFilter filter = filter_;
    const QString search = searchText_;
    QPointer<LibraryStore> self(this);
    reader_->latest([self, filter, search](Database &db) -> std::function<void()> {
        auto listing = std::make_shared<Listing>();
        try {
            // One more than shown, to learn whether there are more.
            listing->items = db.listing(filter, search, listingLimit + 1);
        } catch (const DBError &) {
        }
        listing->more = listing->items.size() > listingLimit;
        if (listing->more)
            listing->items.resize(listingLimit);
        return [self, listing] {
            if (self)
                self->publishListing(*listing);
        };
    });
    // The counts scan the whole library: on a thread of their own, so the
    // listing does not wait for them.
    if (counts)
        counter_->latest([self](Database &db) -> std::function<void()> {
            ItemCounts counts;
            try {
                counts = db.counts();
            } catch (const DBError &) {
            }
            return [self, counts] {
                if (self)
                    self->publishCounts(counts);
            };
        });
}

void LibraryStore::whenListed(std::function<void()> then)
{
    // With nothing under way the step runs before this returns, so callers must be ready for both
    // cases.
    if (isListing())
        afterListing_.push_back(std::move(then));
    else
        then();
}

void LibraryStore::publishListing(const Listing &listing)
{
    QList<Item> items = listing.items;
    // Set before setItems emits itemsChanged, so a slot that asks hasMoreItems() gets the value
    // that fits the new items.
    hasMoreItems_ = listing.more;
    // An edit made while the query ran may be missing from what it read.
    for (const auto &[id, change] : patchesInFlight_)
        for (Item &item : items)
            if (item.id == id)
                change(item);
    // The edits are now part of this result and must not be applied to later ones, which read the
    // database afresh.
    patchesInFlight_.clear();
    setItems(items);

    if (!selectedID_.isEmpty()) {
        // Tested against the new items_, so it has to follow setItems. A selection outlives the
        // listing only if its item is listed or is the revealed one.
        const bool listed = std::any_of(items_.cbegin(), items_.cend(),
                                        [this](const Item &item) { return item.id == selectedID_; });
        if (!listed && !(revealed_ && revealed_->id == selectedID_))
            setSelectedID(QString());
    }

    // Counts that came first follow the items.
    if (countsWaiting_)
        publish(counts_, *std::exchange(countsWaiting_, std::nullopt), &LibraryStore::countsChanged);
    // Comes last, so the waiting steps find items, selection and any held counts already
    // published.
    settleListing();
}

void LibraryStore::publishCounts(const ItemCounts &counts)
{
    // While the items are still being read, the counts are held back, so the views do not show new
    // counts beside old items. publishListing then publishes them.
    if (reader_->busy()) {
        countsWaiting_ = counts;
        return;
    }
    publish(counts_, counts, &LibraryStore::countsChanged);
    settleListing();
}

void LibraryStore::settleListing()
{
    // Both halves of a listing end here. The first to arrive finds the other reader busy and
    // returns; the second runs the steps.
    if (isListing())
        return;
    // Taken out of the member before running, because a step may call relist or whenListed and so
    // append to afterListing_, which would invalidate this loop. Steps added that way wait for the
    // next round.
    auto then = std::exchange(afterListing_, {});
    for (auto &step : then)
        step();
    emit listingPublished();
}

// The phrase in what has to read well in both sentences: "save that item" gives "save that item
// failed: ..." in the log and "Trovella could not save that item. ..." in the window.
void LibraryStore::report(const QString &what, const QString &error)
{
    trovellaLog(QStringLiteral("Trovella: ") + what + QStringLiteral(" failed: ") + error);
    setErrorMessage(QStringLiteral("Trovella could not ") + what + QStringLiteral(". ") + error);
}

// ---- titles ----

QString LibraryStore::linkTitle(const QString &link)
{
    // Strict parsing refuses malformed links. Those, and links without a host such as mailto:,
    // serve as their own title.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return link;
    // QUrl lowercases the host; the title keeps it as typed.
    QString host = url.host(QUrl::FullyDecoded);
    const qsizetype at = link.indexOf(host, link.indexOf(QLatin1String("//")), Qt::CaseInsensitive);
    // When the decoded host does not occur in the link as typed, as with a punycode host, the form
    // QUrl gives is kept.
    if (at >= 0)
        host = link.mid(at, host.size());
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    const QString path = url.path(QUrl::FullyDecoded);
    QString title = host + (path == QLatin1String("/") ? QString() : path);
    return Graphemes::capped(title, titleLength);
}

QString LibraryStore::textTitle(const QString &text)
{
    QString first;
    bool found = false;
    qsizetype start = 0;
    // Runs one step past the last character so that the end of the text closes a line too; that
    // case is tested first, so text[i] is not read out of range.
    for (qsizetype i = 0; i <= text.size() && !found; ++i) {
        if (i == text.size() || isLineBreak(text[i])) {
            // Empty lines are passed over. In "\n\nHello\nWorld" the breaks at 0 and 1 move start
            // to 2, and the break at 7 yields the 5 characters of "Hello".
            if (i > start) {
                first = text.mid(start, i - start);
                found = true;
            }
            start = i + 1;
        }
    }
    // Reached only when the text is empty or made of line breaks alone.
    if (!found)
        first = text;
    return Graphemes::capped(trimBlanks(first), titleLength);
}

// ---- ingest ----

void LibraryStore::ingest(const ClipContent &content, CaptureMethod method,
                          const std::optional<RunningApplication> &source, bool select,
                          const std::optional<QString> &title)
{
    enqueueIngest(content, method, source, select, title, std::nullopt);
}

void LibraryStore::enqueueIngest(const ClipContent &content, CaptureMethod method,
                                 const std::optional<RunningApplication> &source, bool select,
                                 const std::optional<QString> &title, const std::optional<QString> &handOff)
{
    Capture capture{content, method, {}, {}, title, select, handOff, false};
    if (source && source->bundleID != RunningApplication::ownBundleID()) {
        capture.sourceApp = source->localizedName;
        capture.sourceBundle = source->bundleID;
    }
    enqueue(capture);
}

void LibraryStore::enqueue(const Capture &capture)
{
    if (stopped_)
        return;
    QPointer<LibraryStore> self(this);
    Database *db = &db_;
    // Images are encoded on several cores at once; each still waits for its
    // turn on the ingest thread, so items are stored in the order given.
    QFuture<PreparedImage> image;
    if (capture.content.kind() == ClipContent::Kind::image)
        image = QtConcurrent::run(&encoders_, &LibraryStore::prepareImage, capture.content.bytes());
    QMetaObject::invokeMethod(
        workContext_,
        [self, db, capture, image]() mutable {
            const IngestResult result =
                capture.content.kind() == ClipContent::Kind::image
                    ? ingestImage(*db, image.result(), capture.method, capture.title, capture.sourceApp,
                                  capture.sourceBundle)
                    : ingestText(*db, capture.content, capture.method, capture.title, capture.sourceApp,
                                 capture.sourceBundle);
            // Only now is the share safe without its file; a failure to store
            // keeps it, to be tried again.
            if (capture.handOff && (result.item || result.refused))
                QFile::remove(*capture.handOff);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, result, capture] {
                    if (self)
                        self->finishIngest(result, capture);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

LibraryStore::IngestResult LibraryStore::ingestText(Database &db, const ClipContent &content,
                                                    CaptureMethod method,
                                                    const std::optional<QString> &title,
                                                    const std::optional<QString> &sourceApp,
                                                    const std::optional<QString> &sourceBundle)
{
    const bool isLink = content.kind() == ClipContent::Kind::link;
    const QString &s = content.string();
    const QString hash = Hashing::sha256((isLink ? QStringLiteral("link:") : QStringLiteral("text:")) + s);
    if (!db.isAtItsPath())
        return libraryMoved();
    if (auto existing = lookUpHash(db, hash))
        return {existing, std::nullopt};

    Item item;
    item.kind = isLink ? ItemKind::link : ItemKind::text;
    item.method = method;
    item.createdAt = Timestamp::now();
    item.title = title ? *title : (isLink ? linkTitle(s) : textTitle(s));
    item.text = s;
    item.sourceApp = sourceApp;
    item.sourceBundleID = sourceBundle;
    item.hash = hash;
    item.ocrDone = true;
    try {
        for (int attempt = 0; attempt < idAttempts; ++attempt) {
            item.id = Item::newID();
            if (db.insert(item))
                return db.isAtItsPath() ? IngestResult{item, std::nullopt} : libraryMoved();
            // Refused: either the content is there after all, or the id was taken.
            if (auto existing = db.itemByHash(hash))
                return {existing, std::nullopt};
        }
    } catch (const DBError &error) {
        return {std::nullopt, error.description()};
    }
    return {std::nullopt, QStringLiteral("No free item identifier was found.")};
}

// Uses no store state and no database, which is why several captures may be prepared at the same
// time. Any step may refuse the bytes, and the refusal then travels with the result to
// ingestImage.
LibraryStore::PreparedImage LibraryStore::prepareImage(const QByteArray &bytes)
{
    PreparedImage image;
    const auto refuse = [&image](const QString &why) {
        image.refusal = why;
        return image;
    };
    // Measured from the header before anything decodes or is stored: a small
    // file can claim billions of pixels (a PNG passes through undecoded, a
    // GIF's canvas is its logical screen).
    if (ImageTools::exceedsDecodeLimit(ImageTools::pixelSize(bytes)))
        return refuse(tooLargeText());
    image.gif = ImageTools::isGIF(bytes);
    if (image.gif) {
        // A GIF is stored byte for byte, while other formats go through the PNG encoder.
        image.stored = bytes;
    } else {
        auto png = ImageTools::png(bytes);
        if (!png)
            return refuse(corruptText());
        image.stored = std::move(*png);
    }
    // Measured again on the stored bytes, so the item records the size of the file it names rather
    // than of what was received.
    image.size = ImageTools::pixelSize(image.stored);
    if (image.size.width() < 1 || image.size.height() < 1)
        return refuse(corruptText());
    // Taken over the stored bytes, so two captures count as the same image when their stored files
    // would be identical.
    image.hash = Hashing::sha256(image.stored);
    // The stored PNG holds the same upright picture as the bytes received,
    // and those decode much faster at thumbnail size (JPEG scales while decoding).
    auto thumbnail = ImageTools::jpegThumbnail(bytes, 720, 0.82);
    // The thumbnail is the one full decode: data that does not decode (a
    // truncated PNG passes the signature test) is no image to keep.
    if (!thumbnail)
        return refuse(corruptText());
    image.thumbnail = std::move(*thumbnail);
    return image;
}

LibraryStore::IngestResult LibraryStore::ingestImage(Database &db, const PreparedImage &image,
                                                     CaptureMethod method,
                                                     const std::optional<QString> &title,
                                                     const std::optional<QString> &sourceApp,
                                                     const std::optional<QString> &sourceBundle)
{
    if (image.refusal)
        return {std::nullopt, image.refusal, true};
    const bool gif = image.gif;
    const QByteArray &stored = image.stored;
    const QSize size = image.size;
    const QString &hash = image.hash;
    // Checked before anything is written: the folder now at the library's
    // path may be another one, and its row would go to the lost database.
    if (!db.isAtItsPath())
        return libraryMoved();
    if (auto existing = lookUpHash(db, hash))
        return {existing, std::nullopt};

    QString name = method == CaptureMethod::snip ? QStringLiteral("Snip")
                   : gif                         ? QStringLiteral("GIF")
                                                 : QStringLiteral("Image");
    if (sourceApp)
        name += QStringLiteral(" from ") + *sourceApp;

    Item item;
    item.kind = ItemKind::image;
    item.method = method;
    item.createdAt = Timestamp::now();
    item.title = title ? *title : name;
    item.width = size.width();
    item.height = size.height();
    item.sourceApp = sourceApp;
    item.sourceBundleID = sourceBundle;
    item.hash = hash;
    item.ocrDone = false;

    const QByteArray &thumbnail = image.thumbnail;
    for (int attempt = 0; attempt < idAttempts; ++attempt) {
        item.id = Item::newID();
        item.assetName = item.id + (gif ? QStringLiteral(".gif") : QStringLiteral(".png"));
        // Never write over the files of an item that already has this id.
        if (!idIsFree(db, item))
            continue;
        try {
            TrovellaPaths::ensure();
            // On the disk before its row: a share's hand-off file goes once
            // the row is committed, and this is then the picture's only copy.
            AtomicFile::write(*item.assetPath(), stored, AtomicFile::Sync::durable);
            try {
                AtomicFile::write(*item.thumbPath(), thumbnail, AtomicFile::Sync::none);
            } catch (const FileSystemError &) {
                // The item works without a thumbnail.
            }
            if (db.insert(item)) {
                if (db.isAtItsPath())
                    return {item, std::nullopt};
                removeFiles(item);
                return libraryMoved();
            }
            removeFiles(item);
            if (auto existing = db.itemByHash(hash))
                return {existing, std::nullopt};
        } catch (const std::exception &error) {
            removeFiles(item);
            return {std::nullopt, errorText(error)};
        }
    }
    return {std::nullopt, QStringLiteral("No free item identifier was found.")};
}

LibraryStore::IngestResult LibraryStore::libraryMoved()
{
    IngestResult result;
    result.error = libraryMovedText;
    result.moved = true;
    return result;
}

void LibraryStore::finishIngest(const IngestResult &result, const Capture &capture)
{
    const bool select = capture.select;
    const CaptureMethod method = capture.method;
    bool kept = false;
    qint64 waiting = sizeOf(capture.content);
    for (const Capture &held : std::as_const(retries_))
        waiting += sizeOf(held.content);
    if (result.error && !result.refused && !stopped_ && waiting <= retryBudget) {
        // Kept until the library takes writes again; a share keeps its file too.
        Capture again = capture;
        again.retry = true;
        again.select = false;
        retries_.append(again);
        if (!retryTimer_->isActive())
            retryTimer_->start();
        kept = true;
    }
    if (capture.handOff && !kept)
        sharesInFlight_.remove(*capture.handOff);
    if (result.error) {
        // A capture tried again is told of once, when it first failed.
        if (!(capture.retry && kept)) {
            QString text = *result.error;
            if (kept && !result.moved) {
                if (!text.endsWith(u'.'))
                    text += u'.';
                text += QStringLiteral(" The item will be saved once the library can be written again.");
            }
            report(QStringLiteral("save that item"), text);
        }
    }
    if (!result.item) {
        emit ingestFinished();
        return;
    }
    // The library takes writes again: what failed before is tried now.
    if (!capture.retry && !retries_.isEmpty())
        retryFailedCaptures();
    const Item item = *result.item;
    QPointer<LibraryStore> self(this);
    relist(true, [self, item, select, method] {
        if (!self)
            return;
        auto followUp = [self, item, method] {
            if (!self)
                return;
            if (method == CaptureMethod::snip) {
                self->setLastSnip(item);
                if (self->onSnipSaved)
                    self->onSnipSaved(item);
            }
            if (item.kind == ItemKind::image && !item.ocrDone)
                self->recognizeText(item);
            emit self->ingestFinished();
        };
        if (!select) {
            followUp();
            return;
        }
        const bool listed = std::any_of(self->items_.cbegin(), self->items_.cend(),
                                        [&](const Item &i) { return i.id == item.id; });
        if (!listed) {
            self->setSearchText(QString());
            self->setFilter(ItemFilter::all);
        }
        self->whenListed([self, id = item.id, followUp] {
            if (!self)
                return;
            self->setSelectedID(id);
            followUp();
        });
    });
}

void LibraryStore::retryFailedCaptures()
{
    if (stopped_)
        return;
    const QList<Capture> waiting = std::exchange(retries_, {});
    retryTimer_->stop();
    for (const Capture &capture : waiting)
        enqueue(capture);
}

void LibraryStore::setRetryInterval(std::chrono::milliseconds interval)
{
    retryTimer_->setInterval(interval);
}

void LibraryStore::removeInterruptedWrites()
{
    if (stopped_ || (sweep_ && !sweep_->isFinished()))
        return;
    delete std::exchange(sweep_, nullptr);
    const QStringList folders{TrovellaPaths::assets(), TrovellaPaths::thumbs()};
    std::atomic_bool *stop = &sweepStop_;
    // Not on the ingest thread: captures never wait for it. Only temporaries
    // are removed, so it needs no word with the database; files no item
    // names are kept (a copy of the library without its log names none).
    sweep_ = QThread::create([folders, stop] {
        for (const QString &folder : folders)
            removeTemporaries(folder, *stop);
    });
    sweep_->setParent(this);
    sweep_->setObjectName(QStringLiteral("trovella.sweep"));
    connect(sweep_, &QThread::finished, this, &LibraryStore::sweepFinished);
    sweep_->start(QThread::IdlePriority);
}

// A file that does not exist is no error here, so this also serves after a write that got only
// part of the way.
void LibraryStore::removeFiles(const Item &item)
{
    if (const auto asset = item.assetPath())
        QFile::remove(*asset);
    if (const auto thumb = item.thumbPath())
        QFile::remove(*thumb);
}

// ---- text recognition ----

void LibraryStore::recognizeText(const Item &item)
{
    const auto path = item.assetPath();
    if (!path || stopped_)
        return;
    QPointer<LibraryStore> self(this);
    Database *db = &db_;
    // The copied shared_ptr keeps the recognizer alive for as long as a run on the pool needs it.
    std::shared_ptr<TextRecognizer> recognizer = recognizer_;
    const QString id = item.id;
    const QString file = *path;
    recognition_.start([self, db, recognizer, id, file] {
        QString text;
        try {
            text = recognizer->recognize(file).join(QLatin1Char('\n'));
        } catch (const TextRecognitionError &error) {
            trovellaLog(QStringLiteral("Trovella: text recognition failed for ") + id
                        + QStringLiteral(": ") + error.description());
            // Nothing is stored on failure, so the image stays pending and resumePendingOCR picks
            // it up again.
            return;
        }
        try {
            // Stored before the main thread is told, so a listing asked for from there already
            // reads the new text.
            db->setOCR(id, text);
        } catch (const DBError &error) {
            trovellaLog(QStringLiteral("Trovella: could not store recognised text for ") + id
                        + QStringLiteral(": ") + error.description());
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, id, text] {
                if (!self)
                    return;
                if (!self->searchText_.isEmpty()) {
                    // The new text may change what matches; the counts stay.
                    self->relist(false);
                    return;
                }
                // By value: a patch made while a listing is under way is kept
                // and applied again when that listing arrives.
                self->patch(id, [text](Item &item) {
                    item.ocrText = text;
                    item.ocrDone = true;
                });
            },
            Qt::QueuedConnection);
    });
}

void LibraryStore::resumePendingOCR()
{
    // The database is read on the reader thread, but recognizeText is called back on the main
    // thread. It only queues the images, of which the pool handles two at a time; a failed query
    // resumes nothing.
    QPointer<LibraryStore> self(this);
    reader_->queue([self](Database &db) -> std::function<void()> {
        QList<Item> pending;
        try {
            pending = db.pendingOCR();
        } catch (const DBError &) {
        }
        return [self, pending] {
            if (self)
                for (const Item &item : pending)
                    self->recognizeText(item);
        };
    });
}
