/*
 * Keeps one record per toplevel the compositor announces and works out which of them is activated.
 * Per-window events only fill the pending fields of a record; the done event copies them to the
 * current ones and updates the active window, and the closed event drops the record. Nothing
 * reaches the callback until report() runs, which compares the active window with the one last
 * reported. The records hold protocol handles, so the object has to be destroyed before the
 * connection is closed.
 */
#include "ForeignToplevels.h"

#include "WaylandConnection.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

namespace {
// An app id is a short name; a longer one is not kept whole.
constexpr qsizetype maxAppIDLength = 512;
} // namespace

std::unique_ptr<ForeignToplevels> ForeignToplevels::create(WaylandConnection &connection)
{
    zwlr_foreign_toplevel_manager_v1 *manager = connection.toplevelManager();
    if (!manager)
        return nullptr;
    std::unique_ptr<ForeignToplevels> t(new ForeignToplevels(manager));
    // Static because libwayland keeps the pointer to the listener rather than a copy of it.
    static const zwlr_foreign_toplevel_manager_v1_listener listener = {
        &ForeignToplevels::toplevel,
        &ForeignToplevels::managerFinished,
    };
    zwlr_foreign_toplevel_manager_v1_add_listener(manager, &listener, t.get());
    return t;
}

ForeignToplevels::ForeignToplevels(zwlr_foreign_toplevel_manager_v1 *manager) : manager_(manager) {}

ForeignToplevels::~ForeignToplevels()
{
    for (Toplevel &t : toplevels_)
        zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
}

void ForeignToplevels::toplevel(void *data, zwlr_foreign_toplevel_manager_v1 *, zwlr_foreign_toplevel_handle_v1 *handle)
{
    auto *self = static_cast<ForeignToplevels *>(data);
    static const zwlr_foreign_toplevel_handle_v1_listener listener = {
        &ForeignToplevels::title,       &ForeignToplevels::appID,      &ForeignToplevels::outputEnter,
        &ForeignToplevels::outputLeave, &ForeignToplevels::state,      &ForeignToplevels::handleDone,
        &ForeignToplevels::closed,      &ForeignToplevels::parent,
    };
    // The element's address becomes the listener's data, so it must stay put while others come and
    // go; std::list guarantees that. Numbers count up from 1 and are not reused, so a closed
    // window is not mistaken for a later one.
    Toplevel &t = self->toplevels_.emplace_back(Toplevel{self, handle, self->nextNumber_++, {}, {}, false, false});
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, &t);
}

void ForeignToplevels::managerFinished(void *data, zwlr_foreign_toplevel_manager_v1 *)
{
    // No further toplevels will be announced; the known ones stay.
    static_cast<ForeignToplevels *>(data)->manager_ = nullptr;
}

void ForeignToplevels::appID(void *data, zwlr_foreign_toplevel_handle_v1 *, const char *id)
{
    static_cast<Toplevel *>(data)->pendingAppID = QString::fromUtf8(id).left(maxAppIDLength);
}

void ForeignToplevels::state(void *data, zwlr_foreign_toplevel_handle_v1 *, wl_array *states)
{
    auto *t = static_cast<Toplevel *>(data);
    // Each event carries the full set of states, so an array without the activated value, or an
    // empty one, means not activated. The size is in bytes: 8 means two values.
    bool activated = false;
    const auto *values = static_cast<const uint32_t *>(states->data);
    for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
        activated = activated || values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    t->pendingActivated = activated;
}

void ForeignToplevels::handleDone(void *data, zwlr_foreign_toplevel_handle_v1 *)
{
    auto *t = static_cast<Toplevel *>(data);
    t->owner->done(*t);
}

void ForeignToplevels::closed(void *data, zwlr_foreign_toplevel_handle_v1 *)
{
    auto *t = static_cast<Toplevel *>(data);
    t->owner->remove(*t);
}

void ForeignToplevels::done(Toplevel &t)
{
    t.appID = t.pendingAppID;
    t.activated = t.pendingActivated;
    // The two windows' done events may come in either order. If window 2 becomes active before
    // window 1 reports its loss, active_ already holds 2 and window 1 leaves it alone.
    if (t.activated)
        active_ = Active{t.number, t.appID};
    else if (active_ && active_->window == t.number)
        active_.reset();
}

void ForeignToplevels::remove(Toplevel &t)
{
    if (active_ && active_->window == t.number)
        active_.reset();
    zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
    // Compares addresses to find this very record; the reference is dangling afterwards.
    toplevels_.remove_if([&t](const Toplevel &o) { return &o == &t; });
}

void ForeignToplevels::report()
{
    // Two empty optionals compare equal, so without the flag a first report with no active window
    // would be swallowed.
    if (reportedOnce_ && reported_ == active_)
        return;
    reportedOnce_ = true;
    reported_ = active_;
    if (changed_)
        changed_(active_);
}
