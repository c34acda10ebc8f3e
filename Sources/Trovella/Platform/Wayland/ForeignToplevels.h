#pragma once

#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <optional>

class WaylandConnection;
struct wl_array;
struct wl_output;
struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;

// Every toplevel window of the desktop with its app id, and which one is
// activated, as a task bar sees them. Made before the connection's thread
// starts; its handlers then run on that thread.
class ForeignToplevels {
public:
    // The activated toplevel: a number for the window and its app id;
    // nothing when no window is activated.
    struct Active {
        quint64 window = 0;
        QString appID;
        bool operator==(const Active &) const = default;
    };
    using Changed = std::function<void(const std::optional<Active> &)>;

    // Nothing when the compositor has no foreign-toplevel manager.
    static std::unique_ptr<ForeignToplevels> create(WaylandConnection &connection);
    ~ForeignToplevels();

    void setChanged(Changed changed) { changed_ = std::move(changed); }

    // The activated toplevel as the events read so far have it.
    std::optional<Active> active() const { return active_; }

    // Reports the activated toplevel when it changed since the last report.
    // Called after each batch of events, so one window losing the focus and
    // another gaining it is one change, and before a clipboard change is
    // reported, so a copy is never seen before the activation preceding it.
    void report();

private:
    struct Toplevel {
        ForeignToplevels *owner;
        zwlr_foreign_toplevel_handle_v1 *handle;
        quint64 number;
        QString appID;
        QString pendingAppID;
        bool activated = false;
        bool pendingActivated = false;
    };

    explicit ForeignToplevels(zwlr_foreign_toplevel_manager_v1 *manager);
    void done(Toplevel &t);
    void remove(Toplevel &t);

    static void toplevel(void *data, zwlr_foreign_toplevel_manager_v1 *, zwlr_foreign_toplevel_handle_v1 *handle);
    static void managerFinished(void *data, zwlr_foreign_toplevel_manager_v1 *);
    static void title(void *, zwlr_foreign_toplevel_handle_v1 *, const char *) {}
    static void appID(void *data, zwlr_foreign_toplevel_handle_v1 *, const char *id);
    static void outputEnter(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
    static void outputLeave(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
    static void state(void *data, zwlr_foreign_toplevel_handle_v1 *, wl_array *states);
    static void handleDone(void *data, zwlr_foreign_toplevel_handle_v1 *);
    static void closed(void *data, zwlr_foreign_toplevel_handle_v1 *);
    static void parent(void *, zwlr_foreign_toplevel_handle_v1 *, zwlr_foreign_toplevel_handle_v1 *) {}

    zwlr_foreign_toplevel_manager_v1 *manager_;
    std::list<Toplevel> toplevels_;
    quint64 nextNumber_ = 1;
    std::optional<Active> active_;
    std::optional<Active> reported_;
    bool reportedOnce_ = false;
    Changed changed_;
};
