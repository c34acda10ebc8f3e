/*
 * Gives access to one process-wide clipboard, which an installed replacement can stand in for. The
 * system version reads content through QClipboard and takes change counts, the owner and the
 * watchable state from an optional counter; without one these read as 0 and false. Content this
 * process owns is read directly, and other content goes through the fetcher.
 */
#include "Pasteboard.h"

#include "ClipboardChangeCounter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace {
QPointer<Pasteboard> installed;
}

Pasteboard &Pasteboard::general()
{
    // A QPointer turns null when the installed object is deleted, so the system pasteboard takes
    // over again without a call to setGeneral().
    if (installed)
        return *installed;
    static SystemPasteboard *system = [] {
        auto *p = new SystemPasteboard(QGuiApplication::clipboard(), ClipboardChangeCounter::create());
        // Lives as long as the application object.
        p->setParent(QCoreApplication::instance());
        return p;
    }();
    return *system;
}

void Pasteboard::setGeneral(Pasteboard *p)
{
    installed = p;
}

void Pasteboard::fetch(ClipboardFetcher::Read read, QObject *context, ClipboardFetcher::Done done) const
{
    ClipboardFetcher::deliver(context, std::move(done), read(*this));
}

SystemPasteboard::SystemPasteboard(QClipboard *clipboard, std::unique_ptr<ClipboardChangeCounter> counter,
                                   QObject *parent)
    : Pasteboard(parent), clipboard_(clipboard), counter_(std::move(counter)), fetcher_(ClipboardFetcher::create(*this))
{
    if (counter_)
        connect(counter_.get(), &ClipboardChangeCounter::changed, this, &Pasteboard::changeAnnounced);
}

// Defined here because the header only forward-declares ClipboardChangeCounter, and deleting it
// through unique_ptr needs the complete type.
SystemPasteboard::~SystemPasteboard() = default;

qint64 SystemPasteboard::changeCount() const
{
    return counter_ ? counter_->count() : 0;
}

quint32 SystemPasteboard::owner() const
{
    return counter_ ? counter_->owner() : 0;
}

bool SystemPasteboard::watchable() const
{
    return counter_ && counter_->watchesOtherApps();
}

QStringList SystemPasteboard::formats() const
{
    const QMimeData *m = clipboard_ ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
    return m ? m->formats() : QStringList();
}

std::optional<QByteArray> SystemPasteboard::data(const QString &format) const
{
    const QMimeData *m = clipboard_ ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
    // The format check keeps "not on offer" (nullopt) apart from a format offered with empty
    // bytes.
    if (!m || !m->hasFormat(format))
        return std::nullopt;
    return m->data(format);
}

std::optional<QString> SystemPasteboard::text() const
{
    const QMimeData *m = clipboard_ ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
    if (!m || !m->hasText())
        return std::nullopt;
    return m->text();
}

bool SystemPasteboard::ownsContent() const
{
    if (counter_) {
        // This tests whether the counter has an answer, not what it is: a known false is returned,
        // and only an empty one falls through to Qt.
        if (const auto ours = counter_->ownsContent())
            return *ours;
    }
    return clipboard_ && clipboard_->ownsClipboard();
}

void SystemPasteboard::fetch(ClipboardFetcher::Read read, QObject *context, ClipboardFetcher::Done done) const
{
    // Our own content is at hand in this process; no server round trip.
    if (ownsContent())
        Pasteboard::fetch(std::move(read), context, std::move(done));
    else
        fetcher_->fetch(std::move(read), context, std::move(done));
}

void SystemPasteboard::setMimeData(QMimeData *data)
{
    // Marked before the hand-over, since QClipboard owns the object afterwards.
    if (counter_ && data)
        counter_->markOwnWrite(*data);
    if (clipboard_)
        clipboard_->setMimeData(data, QClipboard::Clipboard);
    else
        delete data;
}
