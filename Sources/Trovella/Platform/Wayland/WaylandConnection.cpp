/*
 * Binds the compositor globals it needs on the calling thread, then hands the display to a thread
 * that sleeps in poll() on the display's socket and a wake-up pipe. Other threads reach the
 * Wayland objects by queueing a task with post(), which writes a byte to the pipe. The mutex
 * guards the queue and the running and stopping flags; broken_ is atomic because the thread sets
 * it without the lock. Once it is set, start() does nothing and post() refuses.
 */
#include "WaylandConnection.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
// Version 1 of data-control carries the clipboard only: the primary
// selection, which version 2 adds, is not watched.
constexpr uint32_t dataControlVersion = 1;
constexpr uint32_t toplevelMaxVersion = 3;
} // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::connect(const QByteArray &name)
{
    wl_display *display = wl_display_connect(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return nullptr;
    std::unique_ptr<WaylandConnection> c(new WaylandConnection(display));
    if (c->wakeRead_ < 0)
        return nullptr;
    static const wl_registry_listener listener = {&WaylandConnection::global, &WaylandConnection::globalRemove};
    c->registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(c->registry_, &listener, c.get());
    // The registry announces its globals during this round trip, so global() has filled the
    // members before the caller sees the object.
    if (!c->roundtrip())
        return nullptr;
    return c;
}

WaylandConnection::WaylandConnection(wl_display *display) : display_(display)
{
    int fds[2];
    // Non-blocking on both ends: run() reads until the pipe is empty, and a writer must not hang
    // when it is full.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
}

WaylandConnection::~WaylandConnection()
{
    // The thread has to be gone before its objects are, and the proxies have to go before the
    // display they belong to is disconnected.
    stop();
    if (dataControl_)
        zwlr_data_control_manager_v1_destroy(dataControl_);
    if (toplevels_)
        zwlr_foreign_toplevel_manager_v1_destroy(toplevels_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
    if (wakeRead_ >= 0)
        close(wakeRead_);
    if (wakeWrite_ >= 0)
        close(wakeWrite_);
}

void WaylandConnection::global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                               uint32_t version)
{
    auto *self = static_cast<WaylandConnection *>(data);
    // The first global of each kind is taken; a second seat, for example, is ignored.
    if (!self->seat_ && std::strcmp(interface, wl_seat_interface.name) == 0) {
        self->seat_ = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (!self->dataControl_ && std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        self->dataControl_ = static_cast<zwlr_data_control_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, dataControlVersion));
    } else if (!self->toplevels_
               && std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
        // Binding above the advertised version is a protocol error, so the lower one is used: 2
        // offered gives 2, 5 offered gives 3.
        self->toplevelVersion_ = std::min(version, toplevelMaxVersion);
        self->toplevels_ = static_cast<zwlr_foreign_toplevel_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, self->toplevelVersion_));
    }
}

void WaylandConnection::globalRemove(void *, wl_registry *, uint32_t) {}

bool WaylandConnection::roundtrip()
{
    if (wl_display_roundtrip(display_) < 0) {
        broken_ = true;
        return false;
    }
    return true;
}

void WaylandConnection::start(std::function<void()> afterDispatch)
{
    std::lock_guard lock(mutex_);
    if (running_ || broken_)
        return;
    // Stored before the thread exists, so run() can read it without the lock.
    afterDispatch_ = std::move(afterDispatch);
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void WaylandConnection::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return;
        stopping_ = true;
    }
    // Wakes and joins with the mutex released: run() takes it to see stopping_, so joining under
    // it would deadlock. A thread that ended by itself on a broken connection is joined here too.
    wake();
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    running_ = false;
    tasks_.clear();
}

bool WaylandConnection::post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        // Checked under the same lock as the push, so a task accepted just before the connection
        // breaks is still found and dropped by the clean-up at the end of run(). True means
        // queued, not yet run.
        if (!running_ || stopping_ || broken_)
            return false;
        tasks_.push_back(std::move(task));
    }
    wake();
    return true;
}

void WaylandConnection::wake()
{
    const char byte = 1;
    // A full pipe already wakes the thread.
    [[maybe_unused]] ssize_t n = write(wakeWrite_, &byte, 1);
}

void WaylandConnection::run()
{
    const int fd = wl_display_get_fd(display_);
    for (;;) {
        // Preparing fails while events already read are still queued. They are dispatched first,
        // or poll() could sleep on a quiet socket with work left to do.
        while (wl_display_prepare_read(display_) != 0) {
            if (wl_display_dispatch_pending(display_) < 0)
                break;
        }
        // Requests made by the tasks and the handlers go out before waiting.
        wl_display_flush(display_);
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        // An interrupted poll() is no failure: revents are still 0, so the read is cancelled below
        // and the loop goes on.
        if (ready < 0 && errno != EINTR) {
            wl_display_cancel_read(display_);
            broken_ = true;
            break;
        }
        // A prepared read must end in either a read or a cancel. Error and hang-up count as
        // readable so that a closed socket shows up as a failed read.
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
            if (wl_display_read_events(display_) < 0) {
                broken_ = true;
                break;
            }
        } else {
            wl_display_cancel_read(display_);
        }
        if (wl_display_dispatch_pending(display_) < 0) {
            broken_ = true;
            break;
        }
        // Also runs after a wake-up that brought no events, so the callback has to cope with
        // nothing having changed.
        if (afterDispatch_)
            afterDispatch_();

        // The pipe is emptied before the queue is taken. The other way round, a task posted in
        // between would lose its wake-up byte and wait for the next event.
        if (fds[1].revents & POLLIN) {
            char buf[64];
            while (read(wakeRead_, buf, sizeof buf) > 0) {
            }
        }
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
            // Swapped out so that the tasks run without the mutex and may call post() themselves.
            tasks.swap(tasks_);
        }
        for (auto &task : tasks)
            task();
        if (!tasks.empty() && afterDispatch_)
            afterDispatch_();
    }
    if (broken_) {
        std::lock_guard lock(mutex_);
        tasks_.clear();
    }
}
