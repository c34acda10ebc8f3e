#include "X11ActiveApplicationSource.h"

#include <QPointer>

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

std::unique_ptr<ActiveApplicationSource> ActiveApplicationSource::create(QObject *parent)
{
    if (auto x11 = X11ActiveApplicationSource::create(parent))
        return x11;
    return std::make_unique<NullActiveApplicationSource>(parent);
}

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
    : ActiveApplicationSource(parent), conn_(c), root_(root), waylandDesktop_(waylandDesktop),
      resolve_(resolve ? std::move(resolve)
                       : Resolve([](const DesktopAppResolver::WindowHints &hints) {
                             return DesktopAppResolver::shared().resolve(hints);
                         }))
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
    resolving_.setMaxThreadCount(1);
    // The first match reads every desktop entry: off the UI thread as well.
    resolveActive(activeWindow(), false);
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
    if (!w) {
        // A Wayland window is active: a copy made there is not one of the
        // last X11 application's.
        if (waylandDesktop_)
            return RunningApplication{};
        return std::nullopt;
    }
    if (w == lastWindow_)
        return last_;
    // Not matched yet: matching may scan every desktop entry, so it runs on
    // the resolving thread and frontmostFound() brings the result.
    if (inFlight_ != w)
        resolveActive(w, false);
    asked_ = requested_;
    return std::nullopt;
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
    resolveActive(activeWindow(), true);
    return false;  // Qt and others may want the event too
}

void X11ActiveApplicationSource::resolveActive(std::optional<uint32_t> window, bool announceIt)
{
    // The window's properties are read here; matching them to a desktop
    // entry may scan every entry on disk, so it runs on the resolving thread.
    const quint64 request = ++requested_;
    if (!window) {
        inFlight_.reset();
        lastWindow_.reset();
        if (announceIt)
            announce(waylandDesktop_ ? std::optional<RunningApplication>(RunningApplication{}) : std::nullopt);
        else
            last_ = waylandDesktop_ ? std::optional<RunningApplication>(RunningApplication{}) : std::nullopt;
        return;
    }
    inFlight_ = window;
    QPointer<X11ActiveApplicationSource> self(this);
    ++pending_;
    resolving_.start([self, announceIt, request, window = *window, resolve = resolve_, hints = hintsOf(*window)] {
        const RunningApplication app = resolve(hints);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, announceIt, request, window, app] {
                if (!self)
                    return;
                --self->pending_;
                if (request == self->asked_) {
                    emit self->frontmostFound(app);
                    if (!self)
                        return;
                }
                if (request != self->requested_) {
                    // Its window was active for a moment: a copy made there
                    // still has to be refused when the app is excluded.
                    if (announceIt)
                        emit self->passedThrough(app);
                } else {
                    self->inFlight_.reset();
                    self->lastWindow_ = window;
                    if (announceIt)
                        self->announce(app);
                    else
                        self->last_ = app;
                }
                if (self && self->pending_ == 0)
                    emit self->resolved();
            },
            Qt::QueuedConnection);
    });
}

void X11ActiveApplicationSource::announce(const std::optional<RunningApplication> &app)
{
    // Focus moving between windows of one application is no activation.
    if (app && app != last_)
        emit activated(*app);
    last_ = app;
}
