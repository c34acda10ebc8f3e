#include "ClipboardChangeCounter.h"
#include "DataControlChangeCounter.h"
#include "XFixesClipboardChangeCounter.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

std::unique_ptr<ClipboardChangeCounter> ClipboardChangeCounter::create(QObject *parent)
{
    if (auto w = DataControlChangeCounter::create(parent))
        return w;
    if (auto x = XFixesClipboardChangeCounter::create(parent))
        return x;
    if (QClipboard *cb = QGuiApplication::clipboard())
        return std::make_unique<QtClipboardChangeCounter>(cb, parent);
    return std::make_unique<NullClipboardChangeCounter>(parent);
}

QtClipboardChangeCounter::QtClipboardChangeCounter(QClipboard *clipboard, QObject *parent)
    : ClipboardChangeCounter(parent)
{
    connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        // The signal also reports the mouse selection and the find buffer, which don't count here.
        if (mode == QClipboard::Clipboard)
            bump();
    });
}

bool QtClipboardChangeCounter::watchesOtherApps() const
{
    // A Wayland compositor sends the selection only to the focused client.
    return !QGuiApplication::platformName().startsWith(u"wayland");
}

std::unique_ptr<XFixesClipboardChangeCounter> XFixesClipboardChangeCounter::create(QObject *parent)
{
    // Null without a GUI application or when Qt doesn't run on X11; create() then falls back to
    // QClipboard.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return nullptr;
    // This reply belongs to xcb's own cache and must not be freed, unlike the replies below.
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return nullptr;
    // XFixes expects a client to state its version before other requests; selection events are
    // there from 1.0 on.
    auto version = xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr);
    if (!version)
        return nullptr;
    std::free(version);

    // The 9 is the length of the name; the 0 lets the server create the atom if it doesn't exist
    // yet.
    auto atomReply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
    if (!atomReply)
        return nullptr;
    const uint32_t clipboard = atomReply->atom;
    std::free(atomReply);

    // A window of our own to receive the events: selecting on a window Qt
    // also uses would replace Qt's own XFixes selection for it.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    if (!it.rem)
        return nullptr;
    const uint32_t window = xcb_generate_id(c);
    // Input-only and never mapped, so nothing shows on screen.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, it.data->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // Besides a new owner, the loss of the owner's window or connection counts as a change, since
    // the clipboard content goes with it.
    xcb_xfixes_select_selection_input(c, window, clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // xcb buffers requests; unflushed, the selection might not take effect until something else is
    // sent.
    xcb_flush(c);
    return std::unique_ptr<XFixesClipboardChangeCounter>(
        new XFixesClipboardChangeCounter(c, window, clipboard, ext->first_event, parent));
}

XFixesClipboardChangeCounter::XFixesClipboardChangeCounter(xcb_connection_t *c, uint32_t window, uint32_t clipboard,
                                                           uint8_t firstEvent, QObject *parent)
    : ClipboardChangeCounter(parent), conn_(c), window_(window), clipboardAtom_(clipboard), firstEvent_(firstEvent)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XFixesClipboardChangeCounter::~XFixesClipboardChangeCounter()
{
    // While the application object goes away the connection may be closing
    // too; the server removes the window with the connection then.
    if (!QCoreApplication::instance())
        return;
    // The filter goes first, so no event reaches an object that is half destroyed.
    QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_destroy_window(conn_, window_);
    xcb_flush(conn_);
}

quint32 XFixesClipboardChangeCounter::owner() const
{
    // Blocks until the server answers. The result is 0 both when the request fails and when nobody
    // owns the clipboard.
    auto *reply = xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, clipboardAtom_), nullptr);
    if (!reply)
        return 0;
    const quint32 window = reply->owner;
    std::free(reply);
    return window;
}

bool XFixesClipboardChangeCounter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *ev = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client, so it is masked off. The server assigns the
    // extension's event base at run time: with a base of 87, both 87 and 215 (87 + 128) match.
    if ((ev->response_type & 0x7f) != firstEvent_ + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    auto *se = reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(ev);
    // Qt's own XFixes events pass through this filter too; without the window check one copy could
    // count twice.
    if (se->window != window_ || se->selection != clipboardAtom_)
        return false;
    bump();
    return false;  // Qt's clipboard follows the same events
}
