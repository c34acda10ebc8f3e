/*
 * Reports whether a compositing manager is running by watching who owns the X selection named for
 * the screen. The factory falls back to a null watch when there is no X11 connection or the setup
 * fails. With XFixes, owner changes reach the native event filter, which updates a cached state
 * and signals real changes. Without XFixes there is no window and no signal, and each query asks
 * the server instead.
 */
#include "X11CompositorWatch.h"

#include "NullCompositorWatch.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

std::unique_ptr<CompositorWatch> CompositorWatch::create(QObject *parent)
{
    if (auto x11 = X11CompositorWatch::create(parent))
        return x11;
    return std::make_unique<NullCompositorWatch>(parent);
}

std::unique_ptr<X11CompositorWatch> X11CompositorWatch::create(QObject *parent)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return nullptr;

    // The screen Qt connected to, as DISPLAY names it (":0.1" is screen 1).
    int screen = 0;
    char *host = nullptr;
    int display = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    if (!it.rem)
        return nullptr;
    // Stops at the last root when the number is too high: screen 1 of two roots takes one step,
    // screen 1 of a single root takes none.
    for (int i = 0; i < screen && it.rem > 1; ++i)
        xcb_screen_next(&it);
    const uint32_t root = it.data->root;

    // Screen 0 gives _NET_WM_CM_S0, the selection a compositing manager owns while it runs.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The 0 creates the atom if it does not exist yet, so a compositor that starts later can still
    // be noticed.
    auto *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return nullptr;
    const uint32_t selection = atom->atom;
    std::free(atom);

    uint8_t firstEvent = 0;
    uint32_t window = 0;
    // This reply belongs to xcb's cache and must not be freed, unlike the others here.
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (ext && ext->present) {
        // XFixes expects the client to negotiate a version before its other requests.
        if (auto *version = xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr)) {
            std::free(version);
            firstEvent = ext->first_event;
            // A window of our own: selecting on one Qt uses would replace
            // Qt's own XFixes selection for it.
            window = xcb_generate_id(c);
            // The window is never mapped; it only receives the selection events.
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_xfixes_select_selection_input(c, window, selection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                                  | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                                  | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
    }
    return std::unique_ptr<X11CompositorWatch>(new X11CompositorWatch(c, window, selection, firstEvent, parent));
}

X11CompositorWatch::X11CompositorWatch(xcb_connection_t *connection, uint32_t window, uint32_t selection,
                                       uint8_t firstEvent, QObject *parent)
    : CompositorWatch(parent), connection_(connection), window_(window), selection_(selection),
      firstEvent_(firstEvent)
{
    // Asked after the events were selected, so no change falls in between.
    active_ = ownerPresent();
    if (window_)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

X11CompositorWatch::~X11CompositorWatch()
{
    // While the application object goes away the connection may be closing
    // too; the server removes the window with the connection then.
    if (!window_ || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
}

bool X11CompositorWatch::ownerPresent() const
{
    // Waits for the server's answer; a failed request counts as no owner.
    auto *reply = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr);
    const bool present = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return present;
}

bool X11CompositorWatch::isActive() const
{
    return window_ ? active_ : ownerPresent();
}

bool X11CompositorWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *ev = static_cast<xcb_generic_event_t *>(message);
    // The server assigns extension event numbers at run time, hence the base. The mask drops the
    // bit that marks sent events: with base 87, both 87 and 215 match.
    if ((ev->response_type & 0x7f) != firstEvent_ + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    auto *se = reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(ev);
    if (se->window != window_ || se->selection != selection_)
        return false;
    // A destroyed owner window or a closed owner client leaves no owner.
    const bool active = se->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && se->owner != XCB_NONE;
    // One compositor taking over directly from another stays active and emits nothing. The field
    // is set first so that a slot calling isActive() sees the new state.
    if (active != active_) {
        active_ = active;
        emit activeChanged(active);
    }
    return false;
}
