// A Wayland client that sets the clipboard through data-control the way
// tests need it to, well or badly:
//
//   wayland_clipboard_owner serve TYPE=FILE...   offers every TYPE and sends
//                                                FILE's bytes for it
//   wayland_clipboard_owner silent TYPE...       offers every TYPE and never
//                                                sends or closes anything
//
// Prints "ready" once the compositor has the selection; runs until another
// selection replaces it.

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

wl_seat *seat;
zwlr_data_control_manager_v1 *manager;
// Every file is read whole into this map before the display is opened, so send() answers from
// memory. In silent mode it stays empty.
std::map<std::string, std::string> content;
bool silent = false;
bool cancelled = false;
// Descriptors a silent owner keeps open, so the reader never sees an end.
std::vector<int> held;

void global(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    // The null check keeps the first seat when the compositor announces several. Version 1 is
    // asked for because every compositor that announces the interface can give it.
    if (!seat && std::strcmp(interface, wl_seat_interface.name) == 0)
        seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_data_control_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}
void globalRemove(void *, wl_registry *, uint32_t) {}

void send(void *, zwlr_data_control_source_v1 *, const char *type, int32_t fd)
{
    // A silent owner parks the descriptor without writing or closing, so the reader gets neither
    // data nor an end of file.
    if (silent) {
        held.push_back(fd);
        return;
    }
    const std::string &bytes = content[type];
    size_t done = 0;
    // A pipe may take only part of the data. With 100000 bytes and a first write of 65536, the
    // next one starts at offset 65536 with 34464 left.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    // Closing tells the reader that the data is complete; with the descriptor left open it would
    // go on waiting.
    close(fd);
}
void sourceCancelled(void *, zwlr_data_control_source_v1 *)
{
    // Only a flag is set here; main() looks at it once the dispatch that ran this handler returns.
    cancelled = true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "serve") != 0 && std::strcmp(argv[1], "silent") != 0)) {
        std::fprintf(stderr, "usage: wayland_clipboard_owner serve TYPE=FILE... | silent TYPE...\n");
        return 2;
    }
    silent = std::strcmp(argv[1], "silent") == 0;
    std::vector<std::string> types;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (silent) {
            types.push_back(arg);
            continue;
        }
        // Splitting at the last '=' lets a type contain one: "text/plain;charset=utf-8=/tmp/x"
        // gives the type "text/plain;charset=utf-8" and the file "/tmp/x". The file path itself
        // can't hold an '='.
        const size_t eq = arg.rfind('=');
        if (eq == std::string::npos)
            return 2;
        std::ifstream file(arg.substr(eq + 1), std::ios::binary);
        if (!file)
            return 2;
        types.push_back(arg.substr(0, eq));
        content[types.back()] = std::string(std::istreambuf_iterator<char>(file), {});
    }

    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    static const wl_registry_listener registryListener = {global, globalRemove};
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, nullptr);
    // The registry announces its globals during this roundtrip, so seat and manager are settled
    // when it returns.
    wl_display_roundtrip(display);
    if (!seat || !manager)
        return 1;

    zwlr_data_control_device_v1 *device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    zwlr_data_control_source_v1 *source = zwlr_data_control_manager_v1_create_data_source(manager);
    static const zwlr_data_control_source_v1_listener sourceListener = {send, sourceCancelled};
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, nullptr);
    // Types have to be offered before the source becomes the selection; the protocol treats a
    // later offer as an error.
    for (const std::string &t : types)
        zwlr_data_control_source_v1_offer(source, t.c_str());
    zwlr_data_control_device_v1_set_selection(device, source);
    // Waits until the compositor has handled set_selection. The flush after "ready" matters
    // because stdout is buffered when it is a pipe.
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    while (!cancelled && wl_display_dispatch(display) >= 0) {
    }
    for (int fd : held)
        close(fd);
    return 0;
}
