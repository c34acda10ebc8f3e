#include "X11FocusHandoff.h"

#include "NullFocusHandoff.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Source indications of a _NET_ACTIVE_WINDOW request.
constexpr uint32_t fromApplication = 1;
constexpr uint32_t fromPager = 2;

// XInput 2 device events (key, button, motion, touch) carry their server
// time at byte 12; the range covers XI_KeyPress to XI_TouchEnd.
constexpr uint16_t firstDeviceEvent = 2;
constexpr uint16_t lastDeviceEvent = 20;
// The fields before it are response type 1, extension 1, sequence 2, length 4, event type 2 and
// device id 2 bytes: 12 in all.
constexpr size_t deviceEventTimeOffset = 12;

// Returns 0 when the query fails or the extension is absent. Extension opcodes start at 128, so 0
// cannot be mistaken for a real one.
uint8_t extensionOpcode(xcb_connection_t *connection, const char *name)
{
    auto *reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, uint16_t(std::strlen(name)), name), nullptr);
    const uint8_t opcode = reply && reply->present ? reply->major_opcode : 0;
    std::free(reply);
    return opcode;
}

} // namespace

std::unique_ptr<FocusHandoff> FocusHandoff::createDefault()
{
    if (auto x11 = X11FocusHandoff::create())
        return x11;
    return std::make_unique<NullFocusHandoff>();
}

std::unique_ptr<X11FocusHandoff> X11FocusHandoff::create()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    xcb_connection_t *connection = x11->connection();
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (!it.rem)
        return nullptr;
    return std::make_unique<X11FocusHandoff>(connection, it.data->root);
}

X11FocusHandoff::X11FocusHandoff(xcb_connection_t *connection, uint32_t root)
    : connection_(connection), root_(root)
{
    netActiveWindow_ = atom("_NET_ACTIVE_WINDOW");
    netWmUserTime_ = atom("_NET_WM_USER_TIME");
    netWmState_ = atom("_NET_WM_STATE");
    skipTaskbar_ = atom("_NET_WM_STATE_SKIP_TASKBAR");
    skipPager_ = atom("_NET_WM_STATE_SKIP_PAGER");
    xinputOpcode_ = extensionOpcode(connection_, "XInputExtension");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11FocusHandoff::~X11FocusHandoff()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

uint32_t X11FocusHandoff::atom(const char *name) const
{
    auto *reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const uint32_t value = reply->atom;
    std::free(reply);
    return value;
}

bool X11FocusHandoff::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Only watches: Qt and the other filters still see every event.
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events another client sent with SendEvent. Masking it lets 0x82 match
    // XCB_KEY_PRESS, which is 2.
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        time_ = reinterpret_cast<const xcb_key_press_event_t *>(event)->time;
        break;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        time_ = reinterpret_cast<const xcb_button_press_event_t *>(event)->time;
        break;
    case XCB_FOCUS_IN:
        if (reinterpret_cast<const xcb_focus_in_event_t *>(event)->event == pending_)
            pending_ = 0;
        break;
    case XCB_GE_GENERIC: {
        // Qt takes pointer input through XInput 2, so clicks arrive here.
        const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
        // Other extensions use the same generic event type, so the opcode must match before the
        // event type means anything.
        if (xinputOpcode_ != 0 && generic->extension == xinputOpcode_
            && generic->event_type >= firstDeviceEvent && generic->event_type <= lastDeviceEvent)
            std::memcpy(&time_, reinterpret_cast<const char *>(event) + deviceEventTimeOffset, sizeof time_);
        break;
    }
    default:
        break;
    }
    return false;
}

uint32_t X11FocusHandoff::activeWindow() const
{
    if (netActiveWindow_ == XCB_ATOM_NONE)
        return 0;
    // Reads at most one 32-bit item. Type, format and length are checked below, since a missing
    // property still gives a reply, only with no value in it.
    auto *reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, root_, netActiveWindow_, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!reply)
        return 0;
    uint32_t window = 0;
    if (reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

bool X11FocusHandoff::hasInputFocus(const QWindow *window) const
{
    // Checks handle() first because winId() would create the native window, and a mere query must
    // not do that.
    if (!window || !window->handle())
        return false;
    const auto id = uint32_t(window->winId());
    // At 1999 ms a pending window still counts as focused; from 2000 ms on the server's answer
    // decides, so a refused request does not count for ever.
    if (pending_ == id && pendingSince_.isValid() && pendingSince_.elapsed() < pendingLimit)
        return true;
    auto *reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    if (!reply)
        return false;
    const bool focused = reply->focus == id;
    std::free(reply);
    return focused;
}

// True only for a window that is mapped along with its ancestors. A destroyed window gives no
// reply and counts as gone.
bool X11FocusHandoff::exists(uint32_t window) const
{
    auto *reply = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr);
    if (!reply)
        return false;
    const bool viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

void X11FocusHandoff::requestActive(uint32_t window, uint32_t source, uint32_t current)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = netActiveWindow_;
    event.data.data32[0] = source;
    event.data.data32[1] = time_;
    event.data.data32[2] = current;
    // Sent to the root with both substructure masks, which is how the message reaches the window
    // manager rather than the window it names.
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection_);
}

void X11FocusHandoff::keepOffTaskbar(QWindow *window)
{
    if (!window || netWmState_ == XCB_ATOM_NONE)
        return;
    const auto id = uint32_t(window->winId());
    std::vector<uint32_t> states;
    auto *reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, id, netWmState_, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto *atoms = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        states.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    for (const uint32_t state : {skipTaskbar_, skipPager_})
        if (state != XCB_ATOM_NONE && std::find(states.begin(), states.end(), state) == states.end())
            states.push_back(state);
    // Written even when the states are there: the window manager may still
    // be about to drop them for the window's last hide.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, netWmState_, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
    xcb_flush(connection_);

    // Once mapped, a window's states change only by asking the window
    // manager, which settles that race for good.
    if (window->property("trovellaOffTaskbar").toBool())
        return;
    window->setProperty("trovellaOffTaskbar", true);
    // Only Qt's connection and atoms are held: the window may outlive this.
    QObject::connect(window, &QWindow::visibleChanged, window,
                     [connection = connection_, root = root_, netWmState = netWmState_, skipTaskbar = skipTaskbar_,
                      skipPager = skipPager_, window](bool visible) {
                         if (visible)
                             askOffTaskbar(connection, root, uint32_t(window->winId()), netWmState, skipTaskbar,
                                           skipPager);
                     });
}

void X11FocusHandoff::askOffTaskbar(xcb_connection_t *connection, uint32_t root, uint32_t window,
                                    uint32_t netWmState, uint32_t skipTaskbar, uint32_t skipPager)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = netWmState;
    event.data.data32[0] = 1; // _NET_WM_STATE_ADD
    event.data.data32[1] = skipTaskbar;
    event.data.data32[2] = skipPager;
    event.data.data32[3] = 1; // from an application
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

void X11FocusHandoff::rememberActive(const QWindow *except)
{
    const uint32_t active = activeWindow();
    // When nothing is active, or the excepted window already is, previous_ keeps its earlier
    // value. Calling this again while our own window is active therefore does not lose the way
    // back.
    if (active == 0 || (except && except->handle() && uint32_t(except->winId()) == active))
        return;
    previous_ = active;
}

void X11FocusHandoff::takeFocus(QWindow *window)
{
    if (!window)
        return;
    const auto id = uint32_t(window->winId());
    // The user time goes out before the request, so the window manager has it when it judges the
    // request. It is left unset while no input was seen, as a user time of 0 asks not to be
    // focused on mapping.
    if (netWmUserTime_ != XCB_ATOM_NONE && time_ != 0)
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, netWmUserTime_, XCB_ATOM_CARDINAL, 32, 1,
                            &time_);
    requestActive(id, fromApplication, previous_);
    pending_ = id;
    pendingSince_.start();
}

void X11FocusHandoff::giveBack()
{
    // Both fields are cleared before the request, so a second call without a new rememberActive
    // does nothing.
    const uint32_t window = previous_;
    previous_ = 0;
    pending_ = 0;
    // The user asked to leave the panel; back to where they were, as a
    // pager would, since that window belongs to another client.
    if (window != 0 && exists(window))
        requestActive(window, fromPager, 0);
}
