#include "X11ActiveApplicationSource.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {
// Property values we read are short texts; a long one is not trusted.
constexpr uint32_t maxPropertyWords = 1024;

xcb_connection_t *qtConnection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
} // namespace

std::unique_ptr<X11ActiveApplicationSource> X11ActiveApplicationSource::create(QObject *parent, Resolve resolve)
{
    xcb_connection_t *c = qtConnection();
    if (!c)
        return nullptr;
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (!it.rem)
        return nullptr;
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return std::unique_ptr<X11ActiveApplicationSource>(
        new X11ActiveApplicationSource(c, it.data->root, wayland, std::move(resolve), parent));
}

X11ActiveApplicationSource::X11ActiveApplicationSource(xcb_connection_t *c, uint32_t root, bool waylandDesktop,
                                                       Resolve resolve, QObject *parent)
    // An X11 client of a Wayland desktop: no active X window means a
    // Wayland window is active, an application we cannot name.
    : MatchingActiveApplicationSource(std::move(resolve),
                                      waylandDesktop ? std::optional<RunningApplication>(RunningApplication{})
                                                     : std::nullopt,
                                      parent),
      conn_(c), root_(root)
{
    netActiveWindow_ = atom("_NET_ACTIVE_WINDOW");
    utf8String_ = atom("UTF8_STRING");
    gtkApplicationID_ = atom("_GTK_APPLICATION_ID");
    kdeDesktopFile_ = atom("_KDE_NET_WM_DESKTOP_FILE");
    netWMPid_ = atom("_NET_WM_PID");

    // Qt shares this connection and has its own event mask on the root
    // window: add property changes to it rather than replace it.
    auto attrs = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, root_), nullptr);
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (attrs) {
        mask |= attrs->your_event_mask;
        std::free(attrs);
    }
    xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(conn_);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // The first match reads every desktop entry: off the UI thread as well.
    matchActiveWindow(false);
}

void X11ActiveApplicationSource::matchActiveWindow(bool announceIt)
{
    // The window's properties are read here; matching them to a desktop
    // entry runs on the resolving thread.
    const auto w = activeWindow();
    matchActive(w, w ? hintsOf(*w) : DesktopAppResolver::WindowHints{}, announceIt);
}

X11ActiveApplicationSource::~X11ActiveApplicationSource()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

uint32_t X11ActiveApplicationSource::atom(const char *name)
{
    auto reply = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const uint32_t a = reply->atom;
    std::free(reply);
    return a;
}

QByteArray X11ActiveApplicationSource::property(uint32_t window, uint32_t prop, uint32_t type)
{
    if (prop == XCB_ATOM_NONE)
        return {};
    auto reply = xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, prop, type, 0, maxPropertyWords), nullptr);
    if (!reply)
        return {};
    QByteArray out;
    if (reply->type != XCB_ATOM_NONE)
        out = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return out;
}

std::optional<uint32_t> X11ActiveApplicationSource::activeWindow()
{
    const QByteArray v = property(root_, netActiveWindow_, XCB_ATOM_WINDOW);
    if (v.size() < 4)
        return std::nullopt;
    uint32_t w = 0;
    memcpy(&w, v.constData(), 4);
    if (w == XCB_WINDOW_NONE)
        return std::nullopt;
    return w;
}

DesktopAppResolver::WindowHints X11ActiveApplicationSource::hintsOf(uint32_t window)
{
    DesktopAppResolver::WindowHints hints;
    hints.gtkApplicationID = QString::fromUtf8(property(window, gtkApplicationID_, utf8String_));
    hints.kdeDesktopFile = QString::fromUtf8(property(window, kdeDesktopFile_, utf8String_));
    const QByteArray cls = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const QList<QByteArray> parts = cls.split('\0');
    if (!parts.isEmpty())
        hints.wmInstance = QString::fromLocal8Bit(parts.at(0));
    if (parts.size() > 1)
        hints.wmClass = QString::fromLocal8Bit(parts.at(1));
    const QByteArray pid = property(window, netWMPid_, XCB_ATOM_CARDINAL);
    if (pid.size() >= 4) {
        uint32_t p = 0;
        memcpy(&p, pid.constData(), 4);
        hints.pid = p;
    }
    return hints;
}

std::optional<RunningApplication> X11ActiveApplicationSource::frontmost()
{
    const auto w = activeWindow();
    return frontmostFor(w, [this, w] { return hintsOf(*w); });
}

bool X11ActiveApplicationSource::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *ev = static_cast<xcb_generic_event_t *>(message);
    if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    auto *pe = reinterpret_cast<xcb_property_notify_event_t *>(ev);
    if (pe->window != root_ || pe->atom != netActiveWindow_)
        return false;
    matchActiveWindow(true);
    return false;  // Qt and others may want the event too
}
