#pragma once

#include <QByteArray>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_foreign_toplevel_manager_v1;

// A connection of our own to the compositor, apart from the one Qt draws
// with, and the thread that dispatches its events. Until start() it is used
// by the thread that made it; afterwards every Wayland object of it is
// touched on its own thread only, through post().
class WaylandConnection {
public:
    // Connects to the compositor named by `name` (WAYLAND_DISPLAY when
    // empty) and reads its globals; nothing when no compositor answers.
    static std::unique_ptr<WaylandConnection> connect(const QByteArray &name = {});
    ~WaylandConnection();

    WaylandConnection(const WaylandConnection &) = delete;
    WaylandConnection &operator=(const WaylandConnection &) = delete;

    wl_display *display() const { return display_; }
    wl_seat *seat() const { return seat_; }
    zwlr_data_control_manager_v1 *dataControlManager() const { return dataControl_; }
    zwlr_foreign_toplevel_manager_v1 *toplevelManager() const { return toplevels_; }
    // The version of the toplevel manager bound, 0 when none is.
    uint32_t toplevelVersion() const { return toplevelVersion_; }

    // One round trip on the calling thread; only before start().
    bool roundtrip();

    // Starts dispatching on the connection's own thread. `afterDispatch`
    // runs there after each batch of events.
    void start(std::function<void()> afterDispatch = {});
    // Stops and joins the thread; pending tasks are dropped.
    void stop();

    // Runs `task` on the connection's thread; false when that thread has
    // ended (stopped, or the compositor went away).
    bool post(std::function<void()> task);

    // The compositor closed the connection or reported an error.
    bool broken() const { return broken_; }

private:
    explicit WaylandConnection(wl_display *display);
    void run();
    void wake();

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    static void globalRemove(void *data, wl_registry *registry, uint32_t name);

    wl_display *display_;
    wl_registry *registry_ = nullptr;
    wl_seat *seat_ = nullptr;
    zwlr_data_control_manager_v1 *dataControl_ = nullptr;
    zwlr_foreign_toplevel_manager_v1 *toplevels_ = nullptr;
    uint32_t toplevelVersion_ = 0;

    std::thread thread_;
    std::function<void()> afterDispatch_;
    // A pipe that wakes the thread's poll() for tasks and for stopping.
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool running_ = false;
    bool stopping_ = false;
    std::atomic<bool> broken_{false};
};
