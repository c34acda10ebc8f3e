#include "X11SelectionPasteboard.h"

#include <QMimeData>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

template <typename T>
struct Freed {
    T *p;
    explicit Freed(T *reply) : p(reply) {}
    ~Freed() { std::free(p); }
    Freed(const Freed &) = delete;
    Freed &operator=(const Freed &) = delete;
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Protocol targets every owner may list; no content of their own.
bool isProtocolTarget(const QString &name)
{
    static const QStringList names{QStringLiteral("TARGETS"),      QStringLiteral("MULTIPLE"),
                                   QStringLiteral("TIMESTAMP"),    QStringLiteral("SAVE_TARGETS"),
                                   QStringLiteral("DELETE"),       QStringLiteral("INSERT_PROPERTY"),
                                   QStringLiteral("INSERT_SELECTION")};
    return names.contains(name);
}

bool isStringTarget(const QString &name)
{
    return name == u"UTF8_STRING" || name == u"STRING" || name == u"TEXT" || name == u"COMPOUND_TEXT";
}

} // namespace

std::unique_ptr<X11SelectionConnection> X11SelectionConnection::open()
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    auto x = std::make_unique<X11SelectionConnection>();
    x->conn = c;
    if (xcb_connection_has_error(c))
        return nullptr;

    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return nullptr;
    x->root = it.data->root;

    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return nullptr;
    x->xfixesFirstEvent = ext->first_event;
    Freed version(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr));
    if (!version)
        return nullptr;

    const std::pair<const char *, uint32_t *> wanted[] = {
        {"CLIPBOARD", &x->clipboard},       {"TARGETS", &x->targets},
        {"INCR", &x->incr},                 {"TROVELLA_SELECTION", &x->property},
        {"UTF8_STRING", &x->utf8String},    {"TEXT", &x->text},
        {"text/plain;charset=utf-8", &x->plainUtf8}, {"text/plain", &x->plain},
    };
    xcb_intern_atom_cookie_t cookies[std::size(wanted)];
    for (size_t i = 0; i < std::size(wanted); ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(wanted[i].first)), wanted[i].first);
    for (size_t i = 0; i < std::size(wanted); ++i) {
        Freed reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        if (!reply)
            return nullptr;
        *wanted[i].second = reply->atom;
    }
    return x;
}

X11SelectionConnection::~X11SelectionConnection()
{
    if (conn)
        xcb_disconnect(conn);
}

QString X11SelectionConnection::nameOf(uint32_t atom)
{
    if (const auto it = names.constFind(atom); it != names.constEnd())
        return *it;
    Freed reply(xcb_get_atom_name_reply(conn, xcb_get_atom_name(conn, atom), nullptr));
    if (!reply)
        return QString();
    const QString name =
        QString::fromUtf8(xcb_get_atom_name_name(reply.p), xcb_get_atom_name_name_length(reply.p));
    names.insert(atom, name);
    atoms.insert(name, atom);
    return name;
}

uint32_t X11SelectionConnection::atomOf(const QString &name)
{
    if (const auto it = atoms.constFind(name); it != atoms.constEnd())
        return *it;
    const QByteArray utf8 = name.toUtf8();
    Freed reply(xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 1, uint16_t(utf8.size()), utf8.constData()),
                                      nullptr));
    if (!reply || reply->atom == XCB_ATOM_NONE)
        return 0;
    atoms.insert(name, reply->atom);
    names.insert(reply->atom, name);
    return reply->atom;
}

X11SelectionPasteboard::X11SelectionPasteboard(X11SelectionConnection &x, QDeadlineTimer deadline, int wakeFd,
                                               const std::atomic_bool &stop)
    : x_(x), deadline_(deadline), wakeFd_(wakeFd), stop_(stop)
{
    // A fresh window per read: a late answer or chunk meant for an earlier
    // read names a window that is gone.
    window_ = xcb_generate_id(x_.conn);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(x_.conn, XCB_COPY_FROM_PARENT, window_, x_.root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_xfixes_select_selection_input(x_.conn, window_, x_.clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(x_.conn);
}

X11SelectionPasteboard::~X11SelectionPasteboard()
{
    xcb_destroy_window(x_.conn, window_);
    xcb_flush(x_.conn);
}

quint32 X11SelectionPasteboard::owner() const
{
    Freed reply(xcb_get_selection_owner_reply(x_.conn, xcb_get_selection_owner(x_.conn, x_.clipboard), nullptr));
    return reply ? reply->owner : 0;
}

void X11SelectionPasteboard::setMimeData(QMimeData *data)
{
    // Read only: writes go through QClipboard.
    delete data;
}

template <typename Want>
xcb_generic_event_t *X11SelectionPasteboard::waitFor(Want want) const
{
    const QDeadlineTimer request(requestTimeoutMs);
    for (;;) {
        if (failed_)
            return nullptr;
        while (xcb_generic_event_t *ev = xcb_poll_for_event(x_.conn)) {
            const uint8_t type = ev->response_type & 0x7f;
            if (type == x_.xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
                // A new owner, or the owner gone: what this read brings
                // would be mixed or never come.
                if (reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(ev)->window == window_) {
                    ++changes_;
                    fail();
                }
            } else if (type != 0 && want(ev)) {
                return ev;
            }
            std::free(ev);
        }
        if (failed_)
            return nullptr;
        const qint64 left = std::min(request.remainingTime(), deadline_.remainingTime());
        if (left <= 0 || stop_ || xcb_connection_has_error(x_.conn)) {
            fail();
            return nullptr;
        }
        pollfd fds[2] = {{xcb_get_file_descriptor(x_.conn), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        ::poll(fds, wakeFd_ >= 0 ? 2 : 1, int(left));
    }
}

std::optional<QByteArray> X11SelectionPasteboard::convert(uint32_t target, qint64 cap, uint32_t *type) const
{
    if (failed_)
        return std::nullopt;
    xcb_convert_selection(x_.conn, window_, x_.clipboard, target, x_.property, XCB_CURRENT_TIME);
    xcb_flush(x_.conn);
    xcb_generic_event_t *ev = waitFor([&](xcb_generic_event_t *e) {
        if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            return false;
        auto *n = reinterpret_cast<xcb_selection_notify_event_t *>(e);
        return n->requestor == window_ && n->selection == x_.clipboard && n->target == target;
    });
    if (!ev)
        return std::nullopt;
    const uint32_t property = reinterpret_cast<xcb_selection_notify_event_t *>(ev)->property;
    std::free(ev);
    // The owner refused this format: nothing for it, the read goes on.
    if (property == XCB_ATOM_NONE)
        return std::nullopt;

    // One word past the cap tells a transfer that is too large.
    Freed reply(xcb_get_property_reply(
        x_.conn, xcb_get_property(x_.conn, 1, window_, x_.property, XCB_GET_PROPERTY_TYPE_ANY, 0, uint32_t(cap / 4 + 1)),
        nullptr));
    if (!reply) {
        fail();
        return std::nullopt;
    }
    // Deleting the INCR property (done by the read above) starts the chunks.
    if (reply->type == x_.incr)
        return incremental(cap, type);
    const int length = xcb_get_property_value_length(reply.p);
    if (reply->bytes_after > 0 || length > cap) {
        fail();
        return std::nullopt;
    }
    if (type)
        *type = reply->type;
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.p)), length);
}

std::optional<QByteArray> X11SelectionPasteboard::incremental(qint64 cap, uint32_t *type) const
{
    QByteArray out;
    for (;;) {
        xcb_generic_event_t *ev = waitFor([&](xcb_generic_event_t *e) {
            if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            auto *n = reinterpret_cast<xcb_property_notify_event_t *>(e);
            return n->window == window_ && n->atom == x_.property && n->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!ev)
            return std::nullopt;
        std::free(ev);
        const qint64 room = cap - out.size();
        Freed reply(xcb_get_property_reply(x_.conn,
                                           xcb_get_property(x_.conn, 1, window_, x_.property,
                                                            XCB_GET_PROPERTY_TYPE_ANY, 0, uint32_t(room / 4 + 1)),
                                           nullptr));
        if (!reply) {
            fail();
            return std::nullopt;
        }
        const int length = xcb_get_property_value_length(reply.p);
        // A chunk of no bytes ends the transfer.
        if (length == 0 && reply->bytes_after == 0)
            return out;
        // Past the cap the transfer stops here, with nothing kept.
        if (reply->bytes_after > 0 || length > room) {
            fail();
            return std::nullopt;
        }
        if (type)
            *type = reply->type;
        out.append(static_cast<const char *>(xcb_get_property_value(reply.p)), length);
    }
}

const QList<uint32_t> &X11SelectionPasteboard::targetAtoms() const
{
    if (targets_)
        return *targets_;
    targets_.emplace();
    if (owner() == XCB_WINDOW_NONE)
        return *targets_;
    const auto list = convert(x_.targets, 64 * 1024);
    if (!list)
        return *targets_;
    const auto *atoms = reinterpret_cast<const uint32_t *>(list->constData());
    for (qsizetype i = 0; i < list->size() / 4; ++i)
        if (atoms[i] != XCB_ATOM_NONE)
            targets_->append(atoms[i]);
    return *targets_;
}

QStringList X11SelectionPasteboard::formats() const
{
    const QList<uint32_t> &atoms = targetAtoms();
    // Names asked all at once: one round trip for the lot.
    QList<std::pair<uint32_t, xcb_get_atom_name_cookie_t>> asked;
    for (uint32_t a : atoms)
        if (!x_.names.contains(a))
            asked.append({a, xcb_get_atom_name(x_.conn, a)});
    for (const auto &[atom, cookie] : asked) {
        Freed reply(xcb_get_atom_name_reply(x_.conn, cookie, nullptr));
        if (!reply)
            continue;
        const QString name =
            QString::fromUtf8(xcb_get_atom_name_name(reply.p), xcb_get_atom_name_name_length(reply.p));
        x_.names.insert(atom, name);
        x_.atoms.insert(name, atom);
    }

    QStringList out;
    for (uint32_t a : atoms) {
        QString name = x_.nameOf(a);
        if (name.isEmpty() || isProtocolTarget(name))
            continue;
        if (isStringTarget(name))
            name = QStringLiteral("text/plain");
        if (!out.contains(name))
            out.append(name);
    }
    return out;
}

std::optional<QByteArray> X11SelectionPasteboard::data(const QString &format) const
{
    const QList<uint32_t> &atoms = targetAtoms();
    if (format == u"text/plain") {
        // Listed for any of the string targets: the first one offered.
        for (uint32_t t : {x_.plain, x_.utf8String, uint32_t(XCB_ATOM_STRING), x_.text})
            if (atoms.contains(t))
                return convert(t, ClipboardFetcher::maxTextBytes);
        return std::nullopt;
    }
    const uint32_t target = x_.atomOf(format);
    if (!target || !atoms.contains(target))
        return std::nullopt;
    return convert(target, PasteboardType::isPlainText(format) ? ClipboardFetcher::maxTextBytes
                                                               : ClipboardFetcher::maxDataBytes);
}

std::optional<QString> X11SelectionPasteboard::text() const
{
    const QList<uint32_t> &atoms = targetAtoms();
    for (uint32_t t : {x_.utf8String, x_.plainUtf8, x_.plain, uint32_t(XCB_ATOM_STRING), x_.text}) {
        if (!atoms.contains(t))
            continue;
        uint32_t type = 0;
        const auto bytes = convert(t, ClipboardFetcher::maxTextBytes, &type);
        if (failed_)
            return std::nullopt;
        if (!bytes)
            continue;
        if (type == XCB_ATOM_STRING)
            return QString::fromLatin1(*bytes);
        return QString::fromUtf8(*bytes);
    }
    return std::nullopt;
}
