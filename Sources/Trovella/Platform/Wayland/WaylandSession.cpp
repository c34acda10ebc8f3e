/*
 * Joins the connection, the clipboard device and the toplevel list into one object that lives on
 * the UI thread. Their callbacks fire on the connection's thread and are passed on as queued
 * calls, which update the active window and emit the signals on the UI thread. receive() goes the
 * other way: it posts a request to the connection's thread and reads the answer from a pipe on the
 * caller's. The callbacks hold raw pointers, so the thread is stopped before anything they point
 * at is destroyed.
 */
#include "WaylandSession.h"

#include "DataControlDevice.h"
#include "ForeignToplevels.h"
#include "WaylandConnection.h"

#include <QGuiApplication>
#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <unistd.h>

WaylandSession *WaylandSession::shared()
{
    // The initialiser runs once, even with several threads calling, and its result is kept: a null
    // from the first call is not tried again.
    static WaylandSession *session = []() -> WaylandSession * {
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !QCoreApplication::instance()
            || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            return nullptr;
        auto s = open();
        if (!s)
            return nullptr;
        WaylandSession *raw = s.release();
        // The thread ends when the application quits, and at the latest
        // while the application object goes.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, raw, &WaylandSession::stop);
        // Covers an application object destroyed without aboutToQuit; after a normal quit this
        // second stop() finds nothing running.
        qAddPostRoutine([] {
            if (WaylandSession *s = shared())
                s->stop();
        });
        return raw;
    }();
    return session;
}

std::unique_ptr<WaylandSession> WaylandSession::open(const QByteArray &displayName, QObject *parent)
{
    auto connection = WaylandConnection::connect(displayName);
    if (!connection || (!connection->dataControlManager() && !connection->toplevelManager()))
        return nullptr;
    std::unique_ptr<WaylandSession> s(new WaylandSession(std::move(connection), parent));
    // The clipboard and the windows as they are now arrive in one round
    // trip, before anything is reported: what was copied before we started
    // is no change.
    if (!s->connection_->roundtrip() || (!s->device_ && !s->toplevels_))
        return nullptr;
    if (s->toplevels_) {
        if (const auto a = s->toplevels_->active())
            s->active_ = Window{a->window, a->appID};
        // No callback is set yet, so this only records the present window as reported; the first
        // real report then needs a change.
        s->toplevels_->report();
    }

    WaylandSession *self = s.get();
    if (self->toplevels_) {
        self->toplevels_->setChanged([self](const std::optional<ForeignToplevels::Active> &active) {
            // active_ is written inside the queued call and not here, so that it is only touched
            // on the UI thread and matches the signal being emitted.
            QMetaObject::invokeMethod(
                self,
                [self, active] {
                    if (active) {
                        self->active_ = Window{active->window, active->appID};
                        emit self->windowActivated(active->window, active->appID);
                    } else {
                        self->active_.reset();
                        emit self->noWindowActive();
                    }
                },
                Qt::QueuedConnection);
        });
    }
    if (self->device_) {
        self->device_->setChanged([self](quint64 serial, const QStringList &types) {
            // Queued calls to one receiver keep their order. After a switch to window 2 and a copy
            // there, windowActivated for 2 is therefore queued ahead of selectionChanged.
            if (self->toplevels_)
                self->toplevels_->report();
            QMetaObject::invokeMethod(
                self, [self, serial, types] { emit self->selectionChanged(serial, types); }, Qt::QueuedConnection);
        });
    }
    ForeignToplevels *toplevels = self->toplevels_.get();
    // Started last: the callbacks above are set without a lock, which only works while no other
    // thread dispatches.
    self->connection_->start([toplevels] {
        if (toplevels)
            toplevels->report();
    });
    return s;
}

WaylandSession::WaylandSession(std::unique_ptr<WaylandConnection> connection, QObject *parent)
    : QObject(parent), connection_(std::move(connection))
{
    // Created before the round trip in open(), so their listeners are in place when the first
    // events arrive. The parameter has been moved from; only the member is usable here.
    device_ = DataControlDevice::create(*connection_);
    toplevels_ = ForeignToplevels::create(*connection_);
}

WaylandSession::~WaylandSession()
{
    // The handlers point at this object: the thread ends first.
    stop();
    // Both use objects of the connection, so they go before it does.
    device_.reset();
    toplevels_.reset();
    connection_.reset();
}

void WaylandSession::stop()
{
    connection_->stop();
}

quint64 WaylandSession::selectionSerial() const
{
    return device_ ? device_->serial() : 0;
}

QStringList WaylandSession::selectionTypes() const
{
    return device_ ? device_->types() : QStringList();
}

WaylandSession::Selection WaylandSession::selection() const
{
    if (!device_)
        return {};
    // Taken in one call: a serial and types asked for separately could belong to two different
    // selections.
    auto [serial, types] = device_->selection();
    return {serial, types};
}

std::optional<QByteArray> WaylandSession::receive(quint64 serial, const QString &mimeType, qint64 maxBytes,
                                                  int timeoutMs, int cancelFd) const
{
    if (!device_)
        return std::nullopt;
    // One deadline covers both the request and the reading: with 1000 ms, a request that takes 300
    // leaves 700 for the data.
    const QDeadlineTimer deadline(timeoutMs);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const int readEnd = fds[0];
    const int writeEnd = fds[1];

    // The write end goes with the task: closed once the request carries its
    // copy, or when the task is dropped because the connection ended.
    struct Descriptor {
        int fd;
        ~Descriptor() { close(fd); }
    };
    // Shared because std::function needs a copyable callable. Our write end has to be closed, or
    // the read below would not see end of file after the owner has finished.
    std::shared_ptr<Descriptor> target(new Descriptor{writeEnd});
    // Shared with the task, which may still set the value after this call has timed out and
    // returned.
    auto sent = std::make_shared<std::promise<bool>>();
    std::future<bool> asked = sent->get_future();
    DataControlDevice *device = device_.get();
    const bool posted = connection_->post([device, serial, mimeType, target = std::move(target), sent] {
        sent->set_value(device->receive(serial, mimeType, target->fd));
    });
    bool ok = false;
    if (posted
        && asked.wait_for(std::chrono::milliseconds(deadline.remainingTime())) == std::future_status::ready) {
        try {
            ok = asked.get();
        } catch (const std::future_error &) {
        }
    }
    if (!ok) {
        close(readEnd);
        return std::nullopt;
    }

    QByteArray out;
    char buf[65536];
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            break;
        // Without a cancelFd only the first entry is polled, so the -1 in the second is not looked
        // at.
        pollfd p[2] = {{readEnd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
        const int ready = poll(p, cancelFd >= 0 ? 2 : 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (cancelFd >= 0 && (p[1].revents & POLLIN)))
            break;
        const ssize_t n = read(readEnd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            break;
        // End of file is the only success: data cut short by the deadline, a cancel or an error is
        // thrown away, not returned in part.
        if (n == 0) {
            close(readEnd);
            return out;
        }
        // Checked before appending: with a limit of 100 and 60 held, 40 more are accepted and 41
        // give up.
        if (out.size() + n > maxBytes)
            break;
        out.append(buf, n);
    }
    close(readEnd);
    return std::nullopt;
}
