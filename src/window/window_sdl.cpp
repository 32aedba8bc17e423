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
#include <algorithm>
#include <cstddef>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include <strings.h>

#include "host/console.h"
#include "host/process.h"
#include "host/signals.h"
#include "gfx/graphics.h"
#include "window/error_mirror.h"
#include "window/icon_data.h"
#include "window/opener.h"
#include "window/window.h"
#include "window/window_policy.h"
#include "window/window_state.h"
#include "window/x11_lost.h"
#include "window/x11_title.h"

namespace win {

Window& w = *new Window;

namespace {

bool headless_by_request() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (strcasecmp(driver, "dummy") == 0 || strcasecmp(driver, "offscreen") == 0))
        return true;
    // Without a desktop session, do not let SDL take over a console screen.
    if (!driver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return true;
    return false;
}

// X11 converts window titles by the C library's character type locale, which
// this program leaves at "C", where the em dash of the title cannot be
// represented (the title property would be left unset). A UTF-8 character
// type is set only while a title is handed over.
class Utf8Titles {
public:
    Utf8Titles() {
        const char* now = std::setlocale(LC_CTYPE, nullptr);
        if (now) saved_ = now;
        changed_ = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    }
    ~Utf8Titles() {
        if (changed_) std::setlocale(LC_CTYPE, saved_.empty() ? "C" : saved_.c_str());
    }
    Utf8Titles(const Utf8Titles&) = delete;
    Utf8Titles& operator=(const Utf8Titles&) = delete;

private:
    std::string saved_;
    bool changed_ = false;
};

void set_title() {
    const std::string title = title_text(w.caption);
    {
        const Utf8Titles utf8;
        w.api->SetWindowTitle(w.window, title.c_str());
    }
    set_icccm_title(*w.api, w.window, title);
}

void set_icon() {
    SDL_Surface* s = w.api->CreateRGBSurfaceWithFormat(0, icon::size, icon::size, 32,
                                                     SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    if (SDL_MUSTLOCK(s) && w.api->LockSurface(s) != 0) {
        w.api->FreeSurface(s);
        return;
    }
    for (int y = 0; y < icon::size; ++y) {
        std::uint32_t* row = target_row(s, y);
        for (int x = 0; x < icon::size; ++x) {
            const unsigned char c = icon::pixels[y][x];
            row[x] = c == icon::clear ? 0u : 0xFF000000u | gfx::rgb[c & 7];
        }
    }
    if (SDL_MUSTLOCK(s)) w.api->UnlockSurface(s);
    w.api->SetWindowIcon(w.window, s);
    w.api->FreeSurface(s);
}

// The opened window, now shown: title, icon, its size with the decorations
// the window manager gave it, keys and the first picture.
void show(const opener::Opened& o) {
    w.api = o.api;
    w.window = o.window;
    set_title();
    set_icon();
    w.api->SetWindowMinimumSize(w.window, gfx::width, gfx::height);
    w.api->ShowWindow(w.window);
    // Now that it is mapped the decorations are known: the window, with
    // them, stays within 90 % of the usable desktop.
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_Rect usable;
    if (w.api->GetWindowBordersSize(w.window, &top, &left, &bottom, &right) == 0 &&
        w.api->GetDisplayUsableBounds(w.api->GetWindowDisplayIndex(w.window), &usable) == 0) {
        int cw = 0, ch = 0;
        w.api->GetWindowSize(w.window, &cw, &ch);
        const int k = desktop_scale(usable.w, usable.h, left + right, top + bottom);
        if (k * gfx::width < cw) w.api->SetWindowSize(w.window, k * gfx::width, k * gfx::height);
    }
    w.api->StartTextInput();
    // Nothing is shut down at exit: the system closes the window with the
    // connection, and an exit caused by a lost display connection must not
    // call into it again.
    w.last_tick = w.api->GetTicks64();
    mirror_stderr(observe_errors);
    pump();
    acquire_surface();  // set up with start-up, apart from the timed presents
    timed_present();
}

void tell_lost() {
    std::fprintf(stderr, "plotview: window lost: display %s closed the connection\n",
                 printable(w.display).c_str());
}

// The display went away under the window: SDL is not called again (its
// connection is dead), the console reads the terminal alone, and the run
// goes on headless: prompts, keys and a copy in progress as without a
// window. True once that is so.
bool lost_window() {
    if (w.gone) return true;
    if (!xio::lost()) return false;
    w.gone = true;  // first: the line below reaches the notes otherwise
    con::set_key_source(nullptr);
    con::set_output_observer(nullptr);
    tell_lost();
    return true;
}

// Takes the window from the opener when it is ready (with wait: waiting
// while the opening is within its time limit); false while there is none.
bool adopt(bool wait);

// The console's second key source; called while the console waits for a key,
// so the screen is shown at every wait.
int poll_keys(bool* closed) {
    if (w.gone || (!w.window && !adopt(true))) return -1;  // no window after all: the console reads alone
    pump();
    if (lost_window()) return -1;
    if (w.closed) {
        *closed = true;
        return -1;
    }
    expire_notes(w.api->GetTicks64());
    if (changed()) present();
    return w.keys.pop();
}

int no_fd() { return -1; }

const con::KeySource key_source{poll_keys, no_fd};

bool adopt(bool wait) {
    if (!w.opening) return w.window != nullptr;
    opener::Opened o{};
    switch (opener::take(wait, &o)) {
    case opener::Result::pending: return false;
    case opener::Result::ready:
        w.opening = false;
        show(o);
        return !lost_window();
    case opener::Result::none: break;
    }
    w.opening = false;
    con::set_key_source(nullptr);
    con::set_output_observer(nullptr);
    return false;
}

void observe_output(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) w.text.feed(static_cast<unsigned char>(bytes[i]));
}

void set_caption(const char* name) {
    w.caption = name ? name : "";
    if (w.window && !w.gone) set_title();
}

// The screen is up: the window is brought up in the background while the
// file is drawn. Until it is there, the console's output is kept for it and
// the first wait for a key waits for it.
void start() {
    if (w.window || w.opening || headless_by_request()) return;
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string drivers =
        video_drivers(display, wayland, std::getenv("XDG_RUNTIME_DIR"), requested);
    if (drivers.empty()) return;
    const bool x11_first = drivers.rfind("x11", 0) == 0 && display;
    const char* shown_display = x11_first ? display : wayland ? wayland : display;
    if (shown_display) w.display = shown_display;
    opener::begin(requested && *requested ? nullptr : drivers.c_str(), shown_display);
    w.opening = true;
    con::set_key_source(&key_source);
    con::set_output_observer(observe_output);
}

bool tick() {
    if (w.gone || (!w.window && !adopt(false))) return true;
    const Uint64 now = w.api->GetTicks64();
    if (now - w.last_tick < 16) return true;
    w.last_tick = now;
    pump();
    if (lost_window()) return true;
    if (w.closed) return false;
    expire_notes(now);
    if (now >= w.next_present && changed()) timed_present();
    return true;
}

// Waits for the opening to end (within its time limit), so that the console
// has the window's keys, or none, from now on.
void settle() {
    if (!w.window) adopt(true);
}

bool gone() { return w.gone; }

const gfx::Presenter the_presenter{start, tick, set_caption, settle, gone};

}  // namespace

// Xlib would exit once this returns: what the run changed is undone first.
void end_after_loss() {
    w.gone = true;
    tell_lost();
    proc::stop_running_child();
    sigs::run_cleanups();  // the snapshot removed, the terminal restored
    con::end_run(1);
}

const gfx::Presenter* presenter() { return &the_presenter; }

}  // namespace win
