// Stand-in for the machine's monitor: a desktop window (SDL2) showing the
// in-memory 640 x 400 screen at a whole scale, with the console's 80 x 25 text
// screen over it, white text on a transparent ground as on the machine.
// Relies on SDL2's window surface (software, nearest-neighbour by construction),
// brought up in the background (opener) only once a display may be usable,
// and on the console's key-source and output-observer hooks; driven through
// the graphics layer's presenter hook. A lost X display leaves the run
// headless. Limits: only printable ASCII, Return, Enter, Backspace, Tab and
// Escape are keys; F11 and Alt+Return switch full screen, Ctrl+Q and Ctrl+W
// close.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>


#include "host/console.h"
#include "host/process.h"
#include "host/msg.h"
#include "host/signals.h"
#include "gfx/graphics.h"
#include "present/presenter.h"
#include "host/error_mirror.h"
#include "window/opener.h"
#include "window/window.h"
#include "window/window_policy.h"
#include "window/window_state.h"
#include "window/x11_lost.h"

namespace win {

Window& shown_window = *new Window;

namespace {

// The desktop session the environment names, read in one place for the
// choice to stay headless and for the drivers to try.
struct DesktopSession {
    const char* x11_display;      // DISPLAY, or null
    const char* wayland_display;  // WAYLAND_DISPLAY, or null
    const char* runtime_dir;      // XDG_RUNTIME_DIR, or null
};

DesktopSession desktop_session() {
    return {std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR")};
}

bool headless_by_request(const DesktopSession& session) {
    if (present::headless_on_purpose()) return true;
    // Without a desktop session, do not let SDL take over a console screen.
    return !present::requested_video_driver() && !session.x11_display && !session.wayland_display;
}

void tell_lost() {
    std::fprintf(stderr, "plotview: window lost: display %s closed the connection\n",
                 msg::shown(shown_window.display).c_str());
}

// The display went away under the window: SDL is not called again (its
// connection is dead), the console reads the terminal alone, and the run
// goes on headless: prompts, keys and a copy in progress as without a
// window. True once that is so.
bool lost_window() {
    if (shown_window.gone) return true;
    if (!xio::lost()) return false;
    shown_window.gone = true;  // first: the line below reaches the notes otherwise
    con::set_key_source(nullptr);
    con::set_output_observer(nullptr);
    tell_lost();
    return true;
}

// ---- Calls into SDL, and the way out of them ---------------------------------
//
// Once Xlib has lost its connection it must not be allowed to go on: left to return
// (XSetIOErrorExitHandler), libX11 1.8 then reads an event that is not
// there (a crash) or waits for one for ever, both seen under SDL. So the I/O
// error handler leaves the call for good, by longjmp, back to in_window,
// where the presenter called in. SDL and Xlib are C, and the frames of ours
// in between hold only trivially destructible locals (the title is made
// before, in the record), so nothing is skipped that has a destructor; the
// connection left half-way is never used again.

// Runs body, which calls SDL; false when the display was lost meanwhile
// (the run then goes on headless).
bool in_window(void (*body)()) {
    if (shown_window.gone) return false;
    if (setjmp(shown_window.way_out) != 0) {
        shown_window.way_out_armed = false;
        restore_ctype();  // when the loss came while the title was handed over
        lost_window();
        return false;
    }
    shown_window.way_out_armed = true;
    body();
    shown_window.way_out_armed = false;
    return !lost_window();
}

// The opened window, now shown: title, icon, its size with the decorations
// the window manager gave it, keys and the first picture.
void show_body() {
    apply_title();
    set_icon();
    shown_window.api->SetWindowMinimumSize(shown_window.window, gfx::width, gfx::height);
    shown_window.api->ShowWindow(shown_window.window);
    // Now that it is mapped the decorations are known: the window, with
    // them, stays within 90 % of the usable desktop.
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_Rect usable;
    if (shown_window.api->GetWindowBordersSize(shown_window.window, &top, &left, &bottom, &right) == 0 &&
        shown_window.api->GetDisplayUsableBounds(shown_window.api->GetWindowDisplayIndex(shown_window.window), &usable) == 0) {
        int cw = 0, ch = 0;
        shown_window.api->GetWindowSize(shown_window.window, &cw, &ch);
        const int k = desktop_scale(usable.w, usable.h, left + right, top + bottom);
        if (k * gfx::width < cw) shown_window.api->SetWindowSize(shown_window.window, k * gfx::width, k * gfx::height);
    }
    shown_window.api->StartTextInput();
    // Nothing is shut down at exit: the system closes the window with the
    // connection, and an exit caused by a lost display connection must not
    // call into it again.
    shown_window.last_tick = shown_window.api->GetTicks64();
    pump();
    acquire_surface();  // set up with start-up, apart from the timed presents
    timed_present();
}

void show(const opener::Opened& o) {
    shown_window.api = o.api;
    shown_window.window = o.window;
    errs::mirror_stderr(observe_errors);
    prepare_title();
    in_window(show_body);
}

// Takes the window from the opener when it is ready (with wait: waiting
// while the opening is within its time limit); false while there is none.
bool adopt(bool wait);

// The console's second key source; called while the console waits for a key,
// so the screen is shown at every wait.
void poll_body() {
    pump();
    if (shown_window.closed) return;
    expire_notes(shown_window.api->GetTicks64());
    if (changed()) present();
}

int poll_keys(bool* closed) {
    if (shown_window.gone || (!shown_window.window && !adopt(true))) return -1;  // no window after all: the console reads alone
    if (!in_window(poll_body)) return -1;
    if (shown_window.closed) {
        *closed = true;
        return -1;
    }
    return shown_window.keys.pop();
}

int no_fd() { return -1; }

const con::KeySource key_source{poll_keys, no_fd};

bool adopt(bool wait) {
    if (!shown_window.opening) return shown_window.window != nullptr;
    opener::Opened o{};
    switch (opener::take(wait, &o)) {
    case opener::Result::pending: return false;
    case opener::Result::ready:
        shown_window.opening = false;
        show(o);
        return !shown_window.gone;
    case opener::Result::none: break;
    }
    shown_window.opening = false;
    con::set_key_source(nullptr);
    con::set_output_observer(nullptr);
    return false;
}

void observe_output(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) shown_window.text.feed(static_cast<unsigned char>(bytes[i]));
}

void set_caption(const char* name) {
    shown_window.caption = name ? name : "";
    if (!shown_window.window || shown_window.gone) return;
    prepare_title();
    in_window(apply_title);
}

// The screen is up: the window is brought up in the background while the
// file is drawn. Until it is there, the console's output is kept for it and
// the first wait for a key waits for it.
void start() {
    if (shown_window.window || shown_window.opening) return;
    const DesktopSession session = desktop_session();
    if (headless_by_request(session)) return;
    const char* requested = present::requested_video_driver();
    const char* display = session.x11_display;
    const char* wayland = session.wayland_display;
    const std::string drivers = video_drivers(display, wayland, session.runtime_dir, requested);
    if (drivers.empty()) return;
    const bool x11_first = drivers.rfind("x11", 0) == 0 && display;
    const char* shown_display = x11_first ? display : wayland ? wayland : display;
    if (shown_display) shown_window.display = shown_display;
    opener::begin(requested && *requested ? nullptr : drivers.c_str(), shown_display);
    shown_window.opening = true;
    con::set_key_source(&key_source);
    con::set_output_observer(observe_output);
}

void tick_body() {
    pump();
    if (shown_window.closed) return;
    expire_notes(shown_window.last_tick);
    if (shown_window.last_tick >= shown_window.next_present && changed()) timed_present();
}

bool tick() {
    if (shown_window.gone || (!shown_window.window && !adopt(false))) return true;
    const Uint64 now = shown_window.api->GetTicks64();  // SDL's clock: no display involved
    if (now - shown_window.last_tick < 16) return true;
    shown_window.last_tick = now;
    if (!in_window(tick_body)) return true;  // lost: headless from now on
    return !shown_window.closed;
}

// Waits for the opening to end (within its time limit), so that the console
// has the window's keys, or none, from now on.
void settle() {
    if (!shown_window.window) adopt(true);
}

bool gone() { return shown_window.gone; }

// The window shows the screen (and takes keys) from the start of its opening
// until that fails or its display is lost.
bool shows() { return !shown_window.gone && (shown_window.opening || shown_window.window); }

const present::Presenter the_presenter{start, tick, set_caption, settle, nullptr, gone, shows};

}  // namespace

// Called by the I/O error handler for the window's connection, on the main
// thread: out of SDL when a call of ours is in it.
void leave_sdl() {
    if (shown_window.way_out_armed) std::longjmp(shown_window.way_out, 1);
}

// Xlib would exit once this returns: what the run changed is undone first.
void end_after_loss() {
    shown_window.gone = true;
    tell_lost();
    proc::stop_running_child();
    sigs::run_cleanups();  // the snapshot removed, the terminal restored
    con::end_run(1);
}

const present::Presenter* presenter() { return &the_presenter; }

}  // namespace win
