// Bringing the window up in the background: loading SDL2, its start-up
// (the display connection, the keyboard's input method) and the hidden
// window run on a thread of their own while the main thread draws the file.
// Relies on sdl_loader, std::thread, POSIX signals and setenv; limits: a
// display that never answers leaves the thread blocked in SDL until exit;
// the window has no compose sequences.
#include "window/opener.h"

#include <signal.h>
#include <unistd.h>

#include <SDL_syswm.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "host/console.h"
#include "host/process.h"
#include "host/msg.h"
#include "host/timings.h"
#include "window/window_policy.h"
#include "window/x11_lost.h"

namespace win::opener {

namespace {

using Clock = std::chrono::steady_clock;

// The opening's state, shared by the two threads under the mutex.
struct Opening {
    std::mutex m;
    std::condition_variable settled;  // the state left opening
    // parked: the thread stays in a library for good (its connection was
    // lost where Xlib would have exited).
    enum class State { idle, opening, ready, failed, parked, done, given_up } state = State::idle;
    Opened opened{};
    Clock::time_point deadline{};
    int continues_seen = 0;
    std::string display;  // named in the time-limit message
    std::string drivers;
    bool has_drivers = false;
    std::thread worker;
};
// Never destroyed: a thread given up on may still be in SDL when the
// process exits, and finishes against it if SDL returns.
Opening& opening = *new Opening;

// How long a display that took the connection may take to answer.
std::chrono::milliseconds time_limit() {
    return std::chrono::milliseconds(timings::shortened(timings::opener_limit_ms));
}

// A stop (Ctrl-Z, SIGSTOP) stops the opening with the process: the time
// limit starts again when it continues, so that the time it was stopped is
// never taken for a display that does not answer. The handler runs on the
// main thread (the opener's blocks every signal) before the thread goes on
// from where it stopped, so a limit read after the clock is never stale.
volatile sig_atomic_t continues = 0;

extern "C" void on_continue(int) { continues = continues + 1; }

void count_continues() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_continue;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGCONT, &sa, nullptr);
}

// The keyboard's input method reads the locale's compose table when SDL
// starts: with a UTF-8 locale some 5,700 lines, two thirds of SDL's start-up,
// for compose sequences that the window's plain keys never use. An empty
// table is named while SDL starts (unless the user names one), and the
// environment is given back once the opening thread is done with it. The
// children never see it, nor anything SDL sets: their environment is fixed
// before (a thread given up on may read the table's name to the end of the
// run, so it may stay set).
bool compose_named = false;

void give_back_environment() {
    if (compose_named) ::unsetenv("XCOMPOSEFILE");
    compose_named = false;
}

// SDL's own log lines (it writes them to standard error) are not the user's
// business: plotview says itself when there is no window.
extern "C" void drop_log(void*, int, SDL_LogPriority, const char*) {}

// The thread's last word; when the opening was given up meanwhile, nothing
// it made is used.
void finish(Opening::State s, const Opened& o = {}) {
    const std::lock_guard<std::mutex> lock(opening.m);
    if (opening.state == Opening::State::given_up) return;
    opening.state = s;
    opening.opened = o;
    opening.settled.notify_all();
}

bool given_up() {
    const std::lock_guard<std::mutex> lock(opening.m);
    return opening.state == Opening::State::given_up;
}

void open_with(const sdl::Api* api);

// The window's display connection, when it is X11: its loss leaves the run
// headless instead of ending it.
void keep_connection(const sdl::Api& api, SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (api.GetWindowWMInfo && api.GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        xio::keep(info.info.x11.display);
}

void open_window() {
    if (!opening.has_drivers || opening.drivers.find("x11") != std::string::npos) xio::take_io_errors();
    const sdl::Api* api = sdl::load();
    if (!api) {
        finish(Opening::State::failed);
        return;
    }
    open_with(api);
    // What SDL keeps for this thread (its error text) goes with the thread.
    api->TLSCleanup();
}

// Starts SDL and makes the window, and says how it went.
void open_with(const sdl::Api* api) {
    api->LogSetOutputFunction(drop_log, nullptr);
    // The console's signal handlers restore the terminal; SDL must not replace them.
    api->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    api->SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (opening.has_drivers) api->SetHint(SDL_HINT_VIDEODRIVER, opening.drivers.c_str());
    if (api->Init(SDL_INIT_VIDEO) != 0) {
        finish(Opening::State::failed);
        return;
    }
    xio::take_io_errors();  // again, over any handler SDL set
    const char* driver = api->GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0 ||
        given_up()) {
        finish(Opening::State::failed);
        return;
    }
    // On X11 the window surface stays the system's own shared-memory image,
    // with no GPU texture in between (which would also re-create the window
    // and lose its title). Other systems keep SDL's choice: some have only
    // the texture.
    if (std::strcmp(driver, "x11") == 0) api->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int scale = 1;
    SDL_Rect usable;
    if (api->GetDisplayUsableBounds(0, &usable) == 0) scale = desktop_scale(usable.w, usable.h, 0, 0);
    SDL_Window* window = api->CreateWindow("plotview", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                           640 * scale, 400 * scale,
                                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window) keep_connection(*api, window);
    finish(window ? Opening::State::ready : Opening::State::failed, Opened{api, window});
}

// The thread has written its last word and ends at once: it is waited for, so
// that what it holds (the C library's per-thread data) goes with it.
void end_worker(std::unique_lock<std::mutex>& lock) {
    give_back_environment();
    opening.state = Opening::State::done;
    lock.unlock();
    if (opening.worker.joinable()) opening.worker.join();
}

}  // namespace

void begin(const char* driver_list, const char* display) {
    const std::lock_guard<std::mutex> lock(opening.m);
    if (opening.state != Opening::State::idle) return;
    opening.state = Opening::State::opening;
    xio::note_main_thread();
    count_continues();
    opening.continues_seen = continues;
    opening.deadline = Clock::now() + time_limit();
    opening.display = display ? display : "";
    opening.has_drivers = driver_list != nullptr;
    if (driver_list) opening.drivers = driver_list;
    // Set before the thread exists: the environment is not for sharing.
    proc::fix_child_environment();
    if (!std::getenv("XCOMPOSEFILE")) compose_named = ::setenv("XCOMPOSEFILE", "/dev/null", 1) == 0;
    // Signals go to the main thread, whose handlers restore the terminal.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        opening.worker = std::thread(open_window);
    } catch (const std::system_error&) {
        opening.state = Opening::State::failed;  // no thread: no window
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

namespace {

// The opening is over without a window while its thread is still inside a
// library: the thread is left to itself, and the run ends without tearing
// down the libraries under it.
void leave_thread(std::unique_lock<std::mutex>& lock, const char* why) {
    opening.worker.detach();
    lock.unlock();
    con::end_without_teardown();
    std::fprintf(stderr, "plotview: no window: display %s %s\n", msg::shown(opening.display).c_str(), why);
}

}  // namespace

Result take(bool wait, Opened* out) {
    std::unique_lock<std::mutex> lock(opening.m);
    for (;;) {
        if (wait)
            opening.settled.wait_until(lock, opening.deadline, [] { return opening.state != Opening::State::opening; });
        if (opening.state != Opening::State::opening) break;
        // The clock first: a stop after it has been read shows as a
        // continue below.
        const Clock::time_point now = Clock::now();
        if (continues != opening.continues_seen) {
            opening.continues_seen = continues;
            opening.deadline = now + time_limit();
        } else if (now >= opening.deadline) {
            // The thread may still read the environment: it stays as it is.
            opening.state = Opening::State::given_up;
            leave_thread(lock, "did not answer");
            return Result::none;
        }
        if (!wait) return Result::pending;
    }
    switch (opening.state) {
    case Opening::State::ready:
        *out = opening.opened;  // handed over once
        opening.opened = {};
        end_worker(lock);
        return Result::ready;
    case Opening::State::failed:
        end_worker(lock);
        return Result::none;
    case Opening::State::parked:
        opening.state = Opening::State::given_up;
        leave_thread(lock, "closed the connection");
        return Result::none;
    default:
        return Result::none;
    }
}

void park() {
    {
        const std::lock_guard<std::mutex> lock(opening.m);
        if (opening.state == Opening::State::opening) {
            opening.state = Opening::State::parked;
            opening.settled.notify_all();
        }
    }
    for (;;) ::pause();  // every signal is blocked here: for good
}

}  // namespace win::opener
