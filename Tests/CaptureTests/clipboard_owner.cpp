// An X client that owns CLIPBOARD the way tests need it to, badly or well:
//
//   clipboard_owner silent [TARGET]   answers TARGETS, never any data, and
//                                     takes the clipboard again every 2 s
//   clipboard_owner exit [TARGET]     answers TARGETS, exits when asked for data
//                                     (TARGET: offer that one alone)
//   clipboard_owner serve TARGET N|/FILE [DELAY_MS]
//                                     serves N bytes of text (or the file) under
//                                     TARGET alone, in 64 KiB INCR chunks past
//                                     64 KiB, DELAY_MS apart
//   clipboard_owner burst N INTERVAL_MS
//                                     copies "burst copy 1" … "burst copy N",
//                                     INTERVAL_MS apart, printing "K NS" as
//                                     copy K is made (NS: CLOCK_MONOTONIC)
//
// Prints "ready" once it owns the clipboard. When a requestor's window goes
// away mid-transfer it prints "abandoned after N bytes".

#include <xcb/xcb.h>

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Set once in main and used by the helpers, so atom() and notify() may run only after the
// connection is made.
xcb_connection_t *c;
xcb_window_t window;

// Waits for the server's reply, so each call costs a round trip. The 0 asks the server to create a
// name it does not know yet; a failed request yields XCB_ATOM_NONE.
xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name),
                                                       nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// Ends one selection request. The time, selection and target are echoed so the requestor can match
// the answer to its question; a property of XCB_ATOM_NONE means refusal. With an empty event mask
// the event goes to the client that created the requestor window.
void notify(const xcb_selection_request_event_t *req, xcb_atom_t property)
{
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = req->time;
    n.requestor = req->requestor;
    n.selection = req->selection;
    n.target = req->target;
    n.property = property;
    xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&n));
}

// State of one INCR transfer, kept per requestor window: sent is the offset of the next chunk in
// the payload.
struct Transfer {
    xcb_atom_t property;
    xcb_atom_t type;
    size_t sent = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    std::string payload;
    xcb_atom_t servedTarget = XCB_ATOM_NONE;
    int delayMs = 0;
    int burstCount = 0, burstMade = 0;
    std::chrono::milliseconds burstInterval{0};

    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // An input-only window is enough to own a selection; nothing is drawn or mapped.
    window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);

    const xcb_atom_t clipboard = atom("CLIPBOARD"), targets = atom("TARGETS"), incr = atom("INCR"),
                     utf8 = atom("UTF8_STRING"), plain = atom("text/plain"), png = atom("image/png"),
                     uris = atom("text/uri-list");
    // What silent and exit announce unless a TARGET argument narrows it below.
    std::vector<xcb_atom_t> offered{targets, utf8, plain, png, uris};
    if (mode == "serve") {
        if (argc < 4)
            return 2;
        servedTarget = atom(argv[2]);
        // A leading slash means a file; anything else is read as a decimal byte count.
        if (argv[3][0] == '/') {
            FILE *f = std::fopen(argv[3], "rb");
            if (!f)
                return 1;
            char buffer[65536];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                payload.append(buffer, n);
            std::fclose(f);
        } else {
            payload.resize(std::strtoull(argv[3], nullptr, 10));
            // Repeats a to z, so content shows its offset: byte 26 is 'a' again, and byte 65536,
            // the first of the second chunk, is 'q'.
            for (size_t i = 0; i < payload.size(); ++i)
                payload[i] = char('a' + i % 26);
        }
        if (argc > 4)
            delayMs = std::atoi(argv[4]);
        offered = {targets, servedTarget};
    } else if (mode == "burst") {
        if (argc < 4)
            return 2;
        burstCount = std::atoi(argv[2]);
        burstInterval = std::chrono::milliseconds(std::atoi(argv[3]));
        servedTarget = utf8;
        offered = {targets, utf8};
    } else if (mode != "silent" && mode != "exit") {
        return 2;
    } else if (argc > 2) {
        offered = {targets, atom(argv[2])};
    }

    // Flushes because xcb only buffers requests. Taking the selection again with the same window
    // brings no SelectionClear, so silent mode outlives its own retakes.
    const auto take = [&] {
        xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
        xcb_flush(c);
    };
    // Burst claims nothing yet: its first copy falls due on the first pass of the loop, after
    // "ready", so that copy gets a printed line like the others.
    if (mode != "burst")
        take();
    std::puts("ready");
    std::fflush(stdout);
    auto nextCopy = std::chrono::steady_clock::now();

    constexpr size_t chunk = 64 * 1024;
    std::map<xcb_window_t, Transfer> transfers;
    auto lastTake = std::chrono::steady_clock::now();
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        // Checked once per pass; the wait below is at most 100 ms, so a retake comes shortly after
        // the 2 s are up.
        if (mode == "silent" && std::chrono::steady_clock::now() - lastTake >= std::chrono::seconds(2)) {
            take();
            lastTake = std::chrono::steady_clock::now();
        }
        // The payload changes before the claim, so a request caused by copy K finds text K.
        // nextCopy advances by the interval rather than from the current time, so delays do not
        // add up: with 50 ms between copies, a pass 120 ms late makes the overdue ones on
        // successive passes.
        if (burstMade < burstCount && std::chrono::steady_clock::now() >= nextCopy) {
            payload = "burst copy " + std::to_string(++burstMade);
            take();
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("%d %lld\n", burstMade, now.tv_sec * 1'000'000'000LL + now.tv_nsec);
            std::fflush(stdout);
            nextCopy += burstInterval;
        }
        // Ask xcb before sleeping: it may already have read events into its queue, and poll() on
        // the socket would not report those.
        xcb_generic_event_t *ev = xcb_poll_for_event(c);
        if (!ev) {
            if (xcb_connection_has_error(c))
                return 1;
            // Sleeps until the next copy is due, 100 ms at most: due in 30 ms gives 30, overdue by
            // 5 ms gives 0. Without the lower bound a negative timeout would make poll() block
            // indefinitely.
            int wait = 100;
            if (burstMade < burstCount)
                wait = int(std::clamp<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      nextCopy - std::chrono::steady_clock::now())
                                                      .count(),
                                                  0, 100));
            ::poll(&fd, 1, wait);
            continue;
        }
        // The top bit marks events sent by another client and is masked off. Errors have type 0,
        // match no branch and are just freed.
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_DESTROY_NOTIFY) {
            // The requestor gave up mid-transfer.
            const auto it = transfers.find(reinterpret_cast<xcb_destroy_notify_event_t *>(ev)->window);
            // Destroy events are selected only on windows with an INCR transfer. The count covers
            // bytes written to the property, including a last chunk that may not have been read.
            if (it != transfers.end()) {
                std::printf("abandoned after %zu bytes\n", it->second.sent);
                std::fflush(stdout);
                transfers.erase(it);
            }
        } else if (type == XCB_SELECTION_CLEAR) {
            // Someone else copied: done.
            if (mode != "burst")
                return 0;
        } else if (type == XCB_SELECTION_REQUEST) {
            auto *req = reinterpret_cast<xcb_selection_request_event_t *>(ev);
            // Old-style requestors leave the property unset; the convention is then to use the
            // target's atom as the property name.
            const xcb_atom_t property = req->property ? req->property : req->target;
            if (req->target == targets) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_ATOM, 32,
                                    uint32_t(offered.size()), offered.data());
                notify(req, property);
            } else if (mode == "exit") {
                // Leaves without a notify, so the requestor sees its owner vanish instead of a
                // refusal.
                return 0;
            } else if ((mode == "serve" || mode == "burst") && req->target == servedTarget) {
                // Exactly 65536 bytes still go in one piece; 65537 start an INCR transfer.
                if (payload.size() <= chunk) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, req->target, 8,
                                        uint32_t(payload.size()), payload.data());
                } else {
                    // Select the requestor's events before announcing INCR: its deletion of that
                    // property starts the first chunk, and a missed one would stall the transfer.
                    // Structure events report the window's destruction.
                    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(c, req->requestor, XCB_CW_EVENT_MASK, &events);
                    const uint32_t size = uint32_t(std::min<size_t>(payload.size(), UINT32_MAX));
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, incr, 32, 1, &size);
                    // A new request from the same window replaces its earlier transfer and starts
                    // again at byte 0.
                    transfers[req->requestor] = Transfer{property, req->target};
                }
                // Sent after the property is written, since the requestor reads it on this event.
                notify(req, property);
            } else if (mode == "serve" || mode == "burst") {
                notify(req, XCB_ATOM_NONE);
            }
            // silent: no answer at all
            xcb_flush(c);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            auto *p = reinterpret_cast<xcb_property_notify_event_t *>(ev);
            const auto it = transfers.find(p->window);
            // Our own writes raise this event too, with another state; only the deletion of the
            // transfer's property asks for more.
            if (p->state == XCB_PROPERTY_DELETE && it != transfers.end() && p->atom == it->second.property) {
                Transfer &t = it->second;
                // Sleeps in the only thread, so other requests wait as well.
                if (delayMs)
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                // For 150000 bytes the chunks are 65536, 65536, 18928 and then 0; the empty one
                // tells the requestor that the data is complete.
                const size_t n = std::min(chunk, payload.size() - t.sent);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, p->window, t.property, t.type, 8, uint32_t(n),
                                    payload.data() + t.sent);
                t.sent += n;
                // Stop listening once the empty chunk is out, so closing the window later is not
                // reported as abandoned.
                if (n == 0) {
                    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
                    xcb_change_window_attributes(c, p->window, XCB_CW_EVENT_MASK, &none);
                    transfers.erase(it);
                }
                xcb_flush(c);
            }
        }
        std::free(ev);
    }
}
