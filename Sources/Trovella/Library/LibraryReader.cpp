/*
 * Runs database jobs on a worker thread and brings the closure each returns back to the owner's
 * thread as a queued call. Every latest() request takes the next number, while queued jobs carry
 * 0; a numbered job is checked before it runs, after it runs and again on the owner's thread, and
 * dropped once a newer number exists. Stopping joins the worker, then runs the gathered results of
 * queued jobs itself.
 */
#include "LibraryReader.h"

#include "Database.h"
#include "Log.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <utility>

LibraryReader::LibraryReader(Database &db, const QString &threadName, QObject *parent, Tuning tuning)
    : QObject(parent), shared_(db), path_(db.path()), tuning_(tuning)
{
    setObjectName(threadName);
    thread_ = new QThread(this);
    thread_->setObjectName(threadName);
    // Has no parent, because Qt does not move an object with a parent to another thread; the
    // finished signal deletes it instead.
    context_ = new QObject;
    context_->moveToThread(thread_);
    connect(thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_->start();
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &LibraryReader::stop);
}

LibraryReader::~LibraryReader()
{
    stop();
}

void LibraryReader::stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    // A number no job carries: waiting latest() jobs skip themselves and a running one turns
    // stale.
    newest_ = ++requested_;
    {
        std::lock_guard guard(runningLock_);
        stopping_ = true;
        if (running_ && connection_ && own_)
            connection_->interrupt();
    }
    // Posted behind the jobs already waiting, so the queued ones still run; a direct quit() could
    // end the event loop before them.
    QMetaObject::invokeMethod(context_, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    thread_->wait();
    for (auto &finish : std::exchange(drained_, {}))
        if (finish)
            finish();
}

Database &LibraryReader::openConnection()
{
    if (connection_)
        return *connection_;
    Database *connection = &shared_;
    if (!path_.isEmpty()) {
        try {
            own_ = std::make_unique<Database>(path_, true);
            connection = own_.get();
        } catch (const DBError &error) {
            trovellaLog(QStringLiteral("Trovella: reading the library through its writer: ") + error.description());
        }
        // Untuned, it still reads correctly.
        if (own_ && tuning_ == Tuning::listing) {
            try {
                own_->tuneForReads();
            } catch (const DBError &error) {
                trovellaLog(QStringLiteral("Trovella: tuning the library reader failed: ") + error.description());
            }
            // A search whose words are in most items ranks all of them.
            own_->rankInParallel(std::min(Database::maxRankingConnections, QThread::idealThreadCount()));
        }
    }
    // The owner's thread tests running_ and connection_ before own_, all under this lock, so it
    // does not look at own_ until the connection is ready.
    std::lock_guard guard(runningLock_);
    connection_ = connection;
    return *connection_;
}

quint64 LibraryReader::latest(Job job)
{
    const quint64 sequence = ++requested_;
    // Raised before the interrupt, so a job cut short finds itself outdated and its partial result
    // is dropped. With 4 running and 5 requested, 4 ends early, sees 5 and publishes nothing.
    newest_ = sequence;
    {
        // Only a connection of our own is interrupted: the shared one may be writing.
        std::lock_guard guard(runningLock_);
        if (running_ && connection_ && own_)
            connection_->interrupt();
    }
    post(std::move(job), sequence);
    return sequence;
}

void LibraryReader::queue(Job job)
{
    post(std::move(job), 0);
}

void LibraryReader::post(Job job, quint64 sequence)
{
    if (stopped_)
        return;
    QMetaObject::invokeMethod(
        context_,
        [this, job = std::move(job), sequence] {
            // The reader outlives its thread, which stop() joins.
            if (sequence && sequence != newest_)
                return;
            Database &db = openConnection();
            {
                std::lock_guard guard(runningLock_);
                running_ = sequence;
            }
            // Runs without the lock, so the owner's thread can take it to interrupt. Nothing here
            // catches exceptions: a job handles its own DBError.
            std::function<void()> finish = job(db);
            {
                std::lock_guard guard(runningLock_);
                running_ = 0;
                if (stopping_) {
                    if (!sequence)
                        drained_.push_back(std::move(finish));
                    return;
                }
            }
            if (sequence && sequence != newest_)
                return;
            // A call queued to this object is dropped if the object goes first.
            QMetaObject::invokeMethod(
                this,
                [this, finish = std::move(finish), sequence] {
                    if (sequence) {
                        // Another latest() may have come while this result waited in the owner's
                        // event queue.
                        if (sequence != requested_)
                            return;
                        // Set before finish() runs, so busy() is already false there; LibraryStore
                        // needs that to settle its listing.
                        published_ = sequence;
                    }
                    if (finish)
                        finish();
                    if (sequence)
                        emit published();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
