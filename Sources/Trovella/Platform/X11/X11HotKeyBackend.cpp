#include "X11HotKeyBackend.h"

#include "KeyCodeTable.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Lock and NumLock are left out, so the filter can compare an event's modifiers with a Grab
// whatever the state of those locks.
constexpr quint16 relevantModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL
                                      | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
constexpr xcb_keysym_t numLockKeysym = 0xff7f;

// A grab matches its modifiers exactly, so each lock state needs one of its own. With NumLock on
// 16 and Lock on 2 the variants are 0, 2, 16 and 18; without a separate NumLock bit only 0 and 2
// remain, which avoids duplicates.
std::vector<quint16> lockVariants(quint16 numLock)
{
    std::vector<quint16> variants{0, XCB_MOD_MASK_LOCK};
    if (numLock != 0 && numLock != XCB_MOD_MASK_LOCK) {
        variants.push_back(numLock);
        variants.push_back(quint16(numLock | XCB_MOD_MASK_LOCK));
    }
    return variants;
}

} // namespace

std::unique_ptr<X11HotKeyBackend> X11HotKeyBackend::create()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    xcb_connection_t *connection = x11->connection();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return nullptr;
    return std::make_unique<X11HotKeyBackend>(connection, screen->root);
}

HotKeyBackend::Reach X11HotKeyBackend::reach() const
{
    // Xwayland passes keys to X11 clients only while one of them has the focus.
    return qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? Reach::everywhere : Reach::x11WindowsOnly;
}

X11HotKeyBackend::X11HotKeyBackend(xcb_connection_t *connection, quint32 root)
    : connection_(connection), root_(root)
{
}

X11HotKeyBackend::~X11HotKeyBackend()
{
    // Once the application object is gone, so is its X connection.
    if (!QCoreApplication::instance())
        return;
    if (installed_)
        QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const auto &entry : grabs_)
        ungrab(entry.second);
    xcb_flush(connection_);
}

void X11HotKeyBackend::installHandler()
{
    if (installed_ || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
}

// Finds the modifier bits the NumLock key is mapped to, as that differs between keyboard setups.
// Returns 0 if no key carries it or a request fails.
quint16 X11HotKeyBackend::numLockMask() const
{
    quint16 mask = 0;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection_);
    if (!symbols)
        return 0;
    xcb_keycode_t *numLockCodes = xcb_key_symbols_get_keycode(symbols, numLockKeysym);
    xcb_get_modifier_mapping_reply_t *reply = xcb_get_modifier_mapping_reply(
        connection_, xcb_get_modifier_mapping(connection_), nullptr);
    if (numLockCodes && reply) {
        const xcb_keycode_t *map = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int j = 0; j < perModifier; ++j) {
                // The map has 8 rows of perModifier keycodes, with 0 for an unused slot. A NumLock
                // code found in row 4 gives 1 << 4 = 16, which is Mod2.
                const xcb_keycode_t code = map[modifier * perModifier + j];
                for (const xcb_keycode_t *n = numLockCodes; code != 0 && *n != XCB_NO_SYMBOL; ++n)
                    if (*n == code)
                        mask |= quint16(1u << modifier);
            }
    }
    std::free(reply);
    std::free(numLockCodes);
    // The symbol table has its own release function, while the two results above are plain malloc
    // memory.
    xcb_key_symbols_free(symbols);
    return mask;
}

void X11HotKeyBackend::ungrab(const Grab &grab)
{
    // An ungrab only ever releases this client's own grabs.
    for (quint16 variant : lockVariants(grab.numLock))
        xcb_ungrab_key(connection_, grab.keycode, root_, quint16(grab.modifiers | variant));
}

std::optional<X11HotKeyBackend::Grab> X11HotKeyBackend::grabFor(const Shortcut &shortcut) const
{
    const auto evdev = KeyCodeTable::evdevFromKeyCode(shortcut.keyCode);
    if (!evdev || *evdev + KeyCodeTable::x11Offset > 255)
        return std::nullopt;
    Grab grab;
    grab.keycode = quint8(*evdev + KeyCodeTable::x11Offset);
    grab.modifiers = shortcut.x11Modifiers();
    grab.numLock = numLockMask();
    return grab;
}

bool X11HotKeyBackend::grab(const Grab &grab)
{
    std::vector<xcb_void_cookie_t> cookies;
    for (quint16 variant : lockVariants(grab.numLock))
        cookies.push_back(xcb_grab_key_checked(connection_, 0, root_,
                                               quint16(grab.modifiers | variant), grab.keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool granted = true;
    // Another client's grab of the same combination fails with BadAccess.
    for (xcb_void_cookie_t cookie : cookies)
        if (xcb_generic_error_t *error = xcb_request_check(connection_, cookie)) {
            granted = false;
            std::free(error);
        }
    if (!granted) {
        ungrab(grab);
        xcb_flush(connection_);
    }
    return granted;
}

std::optional<X11HotKeyBackend::Grab> X11HotKeyBackend::unheldGrabFor(const Shortcut &shortcut) const
{
    const std::optional<Grab> wanted = grabFor(shortcut);
    // The server lets one client grab a combination twice and drops both on
    // one ungrab, so a combination another id holds is never grabbed again.
    if (!wanted || std::any_of(grabs_.begin(), grabs_.end(), [&](const auto &entry) {
            return entry.second.keycode == wanted->keycode && entry.second.modifiers == wanted->modifiers;
        }))
        return std::nullopt;
    return wanted;
}

bool X11HotKeyBackend::registerKey(quint32 id, const Shortcut &shortcut)
{
    unregisterKey(id);
    const std::optional<Grab> wanted = unheldGrabFor(shortcut);
    if (!wanted || !grab(*wanted))
        return false;
    grabs_[id] = *wanted;
    return true;
}

bool X11HotKeyBackend::takenElsewhere(const Shortcut &shortcut)
{
    // Held by this app: not another program's.
    const std::optional<Grab> wanted = unheldGrabFor(shortcut);
    if (!wanted)
        return false;
    if (!grab(*wanted))
        return true;
    ungrab(*wanted);
    xcb_flush(connection_);
    return false;
}

void X11HotKeyBackend::unregisterKey(quint32 id)
{
    auto it = grabs_.find(id);
    if (it == grabs_.end())
        return;
    // Uses the NumLock bit stored at grab time, so the same variants are released even if the
    // modifier mapping has changed since.
    ungrab(it->second);
    xcb_flush(connection_);
    grabs_.erase(it);
}

bool X11HotKeyBackend::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Always let Qt see the event too: its xcb handler records the key's
    // timestamp, which window activation needs.
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    // Grabbed keys are reported relative to the root window; events for other windows are ordinary
    // typing.
    if (key->event != root_)
        return false;

    if (type == XCB_KEY_RELEASE) {
        // Modifiers may be let go first, so a release matches by key alone.
        for (auto &entry : grabs_)
            if (entry.second.keycode == key->detail && entry.second.down) {
                entry.second.down = false;
                entry.second.released = true;
                entry.second.releaseTime = key->time;
            }
        return false;
    }

    // Ctrl with Lock and NumLock on 16 arrives as 4 + 2 + 16 = 22, and the mask leaves 4, the
    // value stored in the Grab.
    const quint16 modifiers = key->state & relevantModifiers;
    for (auto &[id, grab] : grabs_) {
        if (grab.keycode != key->detail || grab.modifiers != modifiers)
            continue;
        // A held key repeats: either presses without releases, or release and
        // press pairs that share one server time.
        const bool repeat = grab.down || (grab.released && grab.releaseTime == key->time);
        // A press at 1000, then a release and a press both at 1500, reports only the first; a
        // press at 1600 after a release at 1550 is a new one. The released flag keeps the initial
        // releaseTime of 0 from being compared.
        grab.down = true;
        if (!repeat && onPressed)
            onPressed(id);
        // Leaves the loop right after the callback, so the iterator is not advanced if the
        // callback changed grabs_.
        break;
    }
    return false;
}
