/*
 * Runs each clipboard read as an event queued to a worker object on a private thread, then queues
 * the result back to the fetcher's own thread, where the callback runs. Since that thread's event
 * loop handles one event at a time, a read finishes before the next begins. Stopping sets a flag,
 * makes the wake descriptor readable and joins the thread.
 */
#include "ThreadedClipboardFetcher.h"

#include <QCoreApplication>
#include <QPointer>

#include <sys/eventfd.h>
#include <unistd.h>

ThreadedClipboardFetcher::ThreadedClipboardFetcher(QObject *parent)
    : ClipboardFetcher(parent), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), worker_(new QObject)
{
    thread_.setObjectName(QStringLiteral("trovella.clipboard"));
    worker_->moveToThread(&thread_);
    thread_.start();
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ThreadedClipboardFetcher::stop);
}

ThreadedClipboardFetcher::~ThreadedClipboardFetcher()
{
    stop();
    // The worker has no parent to delete it, and deleting it from this thread is allowed because
    // its own thread has ended.
    delete worker_;
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void ThreadedClipboardFetcher::stop()
{
    // The flag goes up before the wake-up, so a wait ended by the descriptor already finds
    // stopping() true.
    stop_ = true;
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
    thread_.quit();
    thread_.wait();
}

void ThreadedClipboardFetcher::fetch(Read read, QObject *context, Done done)
{
    QMetaObject::invokeMethod(
        worker_,
        [this, read = std::move(read), context = QPointer<QObject>(context), done = std::move(done)]() mutable {
            if (stop_)
                return;
            std::optional<ClipContent> result = readOnThread(read);
            // Through this object, which outlives the thread: context is
            // only looked at on the thread that may delete it.
            QMetaObject::invokeMethod(
                this,
                [context, done = std::move(done), result = std::move(result)]() mutable {
                    if (context)
                        done(std::move(result));
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
