// Starts a program under the X server of $DISPLAY and reports, as a person at that screen would
// see it: the time from starting it to its first top-level window being mapped, its resident
// memory (all, anonymous, file-backed, shared) after it settled, and its CPU use while it sits
// idle. Usage: kesmo-window-weight SETTLE_S IDLE_S PROGRAM [ARGS...]; prints one line of
// "key=value" figures and leaves nothing running.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

long statusField(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

// User and system time so far, in clock ticks.
long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SETTLE_S IDLE_S PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const double settle = std::atof(argv[1]);
    const double idle = std::atof(argv[2]);
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) != 0) {
        std::fprintf(stderr, "no X server at $DISPLAY\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    pid_t pid = -1;
    const Clock::time_point start = Clock::now();
    if (posix_spawn(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[3]);
        return 2;
    }
    // The first window mapped by a child of the root that is not a popup is the program's.
    double mappedMs = -1;
    int width = 0, height = 0;
    while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
        const bool map = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        if (map) {
            const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (m->override_redirect == 0) {
                mappedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                xcb_get_geometry_reply_t* g =
                    xcb_get_geometry_reply(x, xcb_get_geometry(x, m->window), nullptr);
                if (g != nullptr) {
                    width = g->width;
                    height = g->height;
                    std::free(g);
                }
            }
        }
        std::free(event);
        if (mappedMs >= 0)
            break;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    const long rss = statusField(pid, "VmRSS");
    const long anon = statusField(pid, "RssAnon");
    const long file = statusField(pid, "RssFile");
    const long shmem = statusField(pid, "RssShmem");
    const long ticks0 = cpuTicks(pid);
    const Clock::time_point idleStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(idle));
    const long ticks1 = cpuTicks(pid);
    const double idleS = std::chrono::duration<double>(Clock::now() - idleStart).count();
    const double cpuPercent = 100.0 * static_cast<double>(ticks1 - ticks0) /
                              static_cast<double>(sysconf(_SC_CLK_TCK)) / idleS;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    xcb_disconnect(x);
    std::printf("map_ms=%.1f size=%dx%d rss_kb=%ld anon_kb=%ld file_kb=%ld shmem_kb=%ld "
                "idle_cpu_pct=%.2f\n",
                mappedMs, width, height, rss, anon, file, shmem, cpuPercent);
    return mappedMs >= 0 ? 0 : 1;
}
