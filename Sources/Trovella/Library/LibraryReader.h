#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Database;
class QThread;

// Runs the library's read queries on a thread of its own over its own
// read-only connection (WAL lets it read while the writer writes), so the
// UI thread never waits for SQLite. Jobs run one at a time in the order
// given; what a job returns runs back on the reader's thread.
class LibraryReader : public QObject {
    Q_OBJECT

public:
    // A job reads on the reader's connection and returns what to do with
    // its result on the owner's thread.
    using Job = std::function<std::function<void()>(Database &)>;

    // Listings get a connection tuned for large result sets (more memory
    // while they run); rows and whole-table counts, an ordinary one.
    enum class Tuning { listing, none };

    // The reader and its thread are named threadName. Reads the same file as
    // db; a database without a file is read through db itself. db must
    // outlive the reader.
    LibraryReader(Database &db, const QString &threadName, QObject *parent = nullptr,
                  Tuning tuning = Tuning::listing);
    ~LibraryReader() override;

    // Only the newest of these is published: an older one still waiting is
    // skipped, one running is interrupted, and a finished one whose turn
    // has passed is dropped. Returns the request's number.
    quint64 latest(Job job);
    // A job that is never superseded.
    void queue(Job job);
    // True while the newest latest() request has not been published.
    bool busy() const { return published_ != requested_; }

    // Interrupts the newest request, lets the queued jobs run, runs their
    // results here and stops the thread. Later jobs are dropped.
    void stop();

signals:
    // After the newest request's result has run here.
    void published();

private:
    void post(Job job, quint64 sequence);
    Database &openConnection();

    Database &shared_;
    QString path_;
    Tuning tuning_;
    QThread *thread_ = nullptr;
    QObject *context_ = nullptr;
    // Touched on the reader's thread only, after its first job.
    std::unique_ptr<Database> own_;
    Database *connection_ = nullptr;

    quint64 requested_ = 0; // owner's thread
    quint64 published_ = 0; // owner's thread
    std::atomic<quint64> newest_{0};
    // The latest() request running now (0: none, or a queued job), and the
    // lock that keeps an interrupt from reaching the job after it.
    std::mutex runningLock_;
    quint64 running_ = 0;
    bool stopped_ = false;
    // While stopping, results of queued jobs gather here instead.
    bool stopping_ = false; // guarded by runningLock_
    std::vector<std::function<void()>> drained_;
};
