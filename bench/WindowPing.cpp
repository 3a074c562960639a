// Asks a window every 10 ms whether it is alive, as a window manager does (_NET_WM_PING), and writes
// when each question went out and when its answer came back. Qt answers from the window thread's
// event loop, so an answer late by T ms means the window thread did not get to its events for T ms:
// the desktop greys out a window whose answers stay away.
//
// usage: window_ping WINDOW LOG
//   WINDOW  the X window id (decimal or 0x hex) of the program's top-level window
//   LOG     one line per ping: "<sent> <answered>" in nanoseconds of the system clock (CLOCK_REALTIME,
//           as `date +%s%N` prints), answered -1 for a ping without answer when the pinger stopped
// Runs until SIGINT or SIGTERM. Needs $DISPLAY.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace
{
volatile sig_atomic_t g_stop = 0;

void Stop(int)
{
    g_stop = 1;
}

std::int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: window_ping WINDOW LOG\n");
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    std::FILE* log = std::fopen(argv[2], "w");
    if (window == 0 || log == nullptr)
    {
        std::fprintf(stderr, "window_ping: bad window or log\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0)
    {
        std::fprintf(stderr, "window_ping: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = Atom(connection, "_NET_WM_PING");
    // Qt sends the answer to the root window for whoever listens to the root's own changes (or
    // redirects its children, which only a window manager may).
    const std::uint32_t mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, mask);
    xcb_flush(connection);

    struct sigaction action
    {
    };
    action.sa_handler = Stop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    constexpr std::int64_t kIntervalNs = 10'000'000;
    std::map<std::uint32_t, std::int64_t> waiting; // ping number -> when it was sent
    std::uint32_t next = 1;
    std::int64_t due = NowNs();
    const int fd = xcb_get_file_descriptor(connection);
    while (g_stop == 0 && xcb_connection_has_error(connection) == 0)
    {
        const std::int64_t now = NowNs();
        if (now >= due)
        {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = ping;
            event.data.data32[1] = next; // the timestamp field carries the ping's number back
            event.data.data32[2] = window;
            xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&event));
            xcb_flush(connection);
            waiting[next++] = now;
            due += kIntervalNs;
            if (due < now)
                due = now + kIntervalNs;
        }
        pollfd watch{fd, POLLIN, 0};
        const int waitMs = static_cast<int>((due - NowNs()) / 1'000'000);
        poll(&watch, 1, waitMs > 0 ? waitMs : 0);
        while (xcb_generic_event_t* generic = xcb_poll_for_event(connection))
        {
            if (generic->response_type == 0)
                std::fprintf(stderr, "window_ping: X error %d\n",
                             reinterpret_cast<xcb_generic_error_t*>(generic)->error_code);
            if ((generic->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
            {
                const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(generic);
                if (answer->type == protocols && answer->data.data32[0] == ping)
                {
                    const auto found = waiting.find(answer->data.data32[1]);
                    if (found != waiting.end())
                    {
                        std::fprintf(log, "%lld %lld\n", static_cast<long long>(found->second),
                                     static_cast<long long>(NowNs()));
                        waiting.erase(found);
                    }
                }
            }
            std::free(generic);
        }
    }
    for (const auto& [number, sent] : waiting)
        std::fprintf(log, "%lld -1\n", static_cast<long long>(sent));
    std::fclose(log);
    xcb_disconnect(connection);
    return 0;
}
