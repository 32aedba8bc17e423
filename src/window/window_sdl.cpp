// Stand-in for the machine's monitor: a desktop window (SDL2) showing the
// in-memory 640 x 400 screen at a whole scale, with the console's 80 x 25 text
// screen over it, white text on a transparent ground as on the machine.
// Relies on SDL2's window surface (software, nearest-neighbour by construction),
// brought up in the background (opener) only once a display may be usable,
// and on the console's key-source and output-observer hooks; driven through
// the graphics layer's presenter hook. Limits: only printable ASCII, Return,
// Enter, Backspace, Tab and Escape are keys; F11 and Alt+Return switch full
// screen, Ctrl+Q and Ctrl+W close.
#include <algorithm>
#include <cstddef>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include <strings.h>

#include "host/console.h"
#include "gfx/font_bitmap.h"
#include "gfx/graphics.h"
#include "window/error_mirror.h"
#include "window/icon_data.h"
#include "window/opener.h"
#include "window/sdl_loader.h"
#include "window/text_screen.h"
#include "window/window.h"
#include "window/window_policy.h"
#include "window/x11_title.h"

namespace win {

namespace {

// The 8 x 16 bitmap face's rows for a byte, or null when it has no glyph.
const std::uint8_t* glyph(unsigned char c) {
    const int i = c - gfx::font::bitmap_first;
    return i >= 0 && i < gfx::font::bitmap_count ? gfx::font::bitmap_glyphs[i] : nullptr;
}

// ---- Keys typed into the window --------------------------------------------

struct KeyQueue {
    unsigned char key[256];
    unsigned head = 0, tail = 0;  // free-running; head - tail keys waiting
    void push(unsigned char k) {
        if (head - tail < sizeof key) key[head++ % sizeof key] = k;  // full: dropped
    }
    int pop() { return head == tail ? -1 : key[tail++ % sizeof key]; }
};

// ---- The window --------------------------------------------------------------

struct Window {
    const sdl::Api* api = nullptr;    // SDL2's functions, once loaded
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;   // the window's own; gone after a resize
    SDL_Surface* staging = nullptr;   // 32-bit copy for surfaces of other depths
    int scale = 1, ox = 0, oy = 0;    // picture placement in the surface
    std::uint32_t colour[8] = {};     // the eight colours in the surface's format
    std::uint32_t text_colour = 0;
    std::uint32_t shown_draws = 0;    // gfx::draw_count when last shown
    // The screen as last shown, to find what changed since: a present sends
    // only that area to the display, which keeps presents cheap while a file
    // draws.
    std::uint8_t shown[gfx::height][gfx::width] = {};
    bool geometry_changed = true;     // the whole surface must be repainted
    bool exposed = false;             // the window needs its surface again
    bool closed = false;
    bool opening = false;             // the opener is at work
    Uint64 last_tick = 0;             // ms: events last handled while drawing
    Uint64 next_present = 0;          // ms: earliest present while drawing
    std::string caption;
    TextScreen text;
    KeyQueue keys;
    // Lines written on standard error, shown at the bottom of the text layer
    // until their time is up.
    struct Note {
        std::string text;
        Uint64 until;  // ms
    };
    std::deque<Note> notes;
    std::string partial_note;         // a line not yet ended
};
// Never destroyed: standard error may still be written (and reach the
// notes) while the process exits.
Window& w = *new Window;

constexpr std::size_t max_notes = 4;
constexpr Uint64 note_ms = 6000;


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

// Largest whole scale at which the picture fits into width x height (at least 1).
int fit_scale(int width, int height) {
    const int s = std::min(width / gfx::width, height / gfx::height);
    return s < 1 ? 1 : s;
}

bool acquire_surface() {
    if (w.surface) return true;
    w.surface = w.api->GetWindowSurface(w.window);
    if (!w.surface) return false;
    const SDL_PixelFormat* f = w.surface->format;
    if (w.staging) {
        w.api->FreeSurface(w.staging);
        w.staging = nullptr;
    }
    if (f->BytesPerPixel != 4) {
        w.staging = w.api->CreateRGBSurfaceWithFormat(0, w.surface->w, w.surface->h, 32,
                                                   SDL_PIXELFORMAT_XRGB8888);
        if (!w.staging) return false;
        f = w.staging->format;
    }
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t c = gfx::rgb[i];
        w.colour[i] = w.api->MapRGB(f, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                                 static_cast<Uint8>(c));
    }
    w.text_colour = w.api->MapRGB(f, 255, 255, 255);
    w.scale = fit_scale(w.surface->w, w.surface->h);
    w.ox = (w.surface->w - gfx::width * w.scale) / 2;
    w.oy = (w.surface->h - gfx::height * w.scale) / 2;
    w.geometry_changed = true;
    return true;
}

// Row y of a 32-bit target.
std::uint32_t* target_row(SDL_Surface* t, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(t->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * t->pitch);
}

// Fills one k x k block (clipped to the target) in a 32-bit target.
void fill_block(SDL_Surface* t, int x, int y, int k, std::uint32_t v) {
    for (int dy = 0; dy < k; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= t->h) continue;
        std::uint32_t* row = target_row(t, yy);
        for (int dx = 0; dx < k; ++dx) {
            const int xx = x + dx;
            if (xx >= 0 && xx < t->w) row[xx] = v;
        }
    }
}

// An area of the screen in screen pixels, [x0, x1) x [y0, y1).
struct Area {
    int x0 = 0, y0 = 0, x1 = gfx::width, y1 = gfx::height;
};

// The bounding box of the pixels that differ from the shown copy, which is
// brought up to date; false when nothing differs.
bool changed_area(Area* a) {
    const gfx::Screen& s = gfx::screen();
    int x0 = gfx::width, x1 = 0, y0 = gfx::height, y1 = 0;
    for (int y = 0; y < gfx::height; ++y) {
        std::uint8_t* const shown = w.shown[y];
        if (std::memcmp(s.px[y], shown, gfx::width) == 0) continue;
        int l = 0, r = gfx::width;
        while (s.px[y][l] == shown[l]) ++l;
        while (s.px[y][r - 1] == shown[r - 1]) --r;
        std::memcpy(&shown[l], &s.px[y][l], static_cast<std::size_t>(r - l));
        x0 = std::min(x0, l);
        x1 = std::max(x1, r);
        if (y0 > y) y0 = y;
        y1 = y + 1;
    }
    if (x0 >= x1) return false;
    *a = Area{x0, y0, x1, y1};
    return true;
}

// Paints an area of the screen, scaled, and the text layer over the picture
// into a 32-bit target; everything is clipped to the target.
void paint(SDL_Surface* t, const Area& a) {
    const int k = w.scale;
    const gfx::Screen& s = gfx::screen();
    // Target columns of the area, clipped.
    const int tx0 = std::max(w.ox + a.x0 * k, 0), tx1 = std::min(w.ox + a.x1 * k, t->w);
    if (tx0 >= tx1) return;
    for (int y = a.y0; y < a.y1; ++y) {
        const std::uint8_t* src = s.px[y];
        std::uint32_t* first = nullptr;
        for (int r = 0; r < k; ++r) {
            const int ty = w.oy + y * k + r;
            if (ty < 0 || ty >= t->h) continue;
            std::uint32_t* row = target_row(t, ty);
            if (first) {  // the same screen row again
                std::memcpy(row + tx0, first + tx0, static_cast<std::size_t>(tx1 - tx0) * 4);
                continue;
            }
            first = row;
            for (int x = a.x0; x < a.x1; ++x) {
                const std::uint32_t v = w.colour[src[x] & 7];
                const int tx = w.ox + x * k;
                for (int j = 0; j < k; ++j)
                    if (tx + j >= tx0 && tx + j < tx1) row[tx + j] = v;
            }
        }
    }
    // The text screen over it: glyph pixels in white, the ground stays.
    // Cells outside the area are painted again unchanged. The notes take the
    // bottom rows.
    const int note_rows = static_cast<int>(w.notes.size());
    for (int r = 0; r < text_rows; ++r) {
        const int n = r - (text_rows - note_rows);
        const std::string* note = n >= 0 ? &w.notes[static_cast<std::size_t>(n)].text : nullptr;
        for (int c = 0; c < text_cols; ++c) {
            const unsigned char ch =
                note ? (c < static_cast<int>(note->size()) ? static_cast<unsigned char>((*note)[c]) : 0)
                     : w.text.cell[r][c];
            if (note && !ch) break;
            const std::uint8_t* g = ch ? glyph(ch) : nullptr;
            if (!g) continue;
            for (int gy = 0; gy < gfx::font::bitmap_height; ++gy)
                for (int gx = 0; gx < gfx::font::bitmap_width; ++gx)
                    if (g[gy] & (0x80 >> gx))
                        fill_block(t, w.ox + (c * gfx::font::bitmap_width + gx) * k,
                                   w.oy + (r * gfx::font::bitmap_height + gy) * k, k,
                                   w.text_colour);
        }
    }
}

void present() {
    if (!acquire_surface()) return;
    SDL_Surface* t = w.staging ? w.staging : w.surface;
    // A new surface or a changed text screen: everything; otherwise only
    // what the drawing changed since the last present.
    const bool all = w.geometry_changed || w.text.dirty;
    Area area;
    bool paint_area = true;
    if (all)
        std::memcpy(w.shown, gfx::screen().px, sizeof w.shown);
    else
        paint_area = changed_area(&area);
    if (paint_area) {
        if (SDL_MUSTLOCK(t) && w.api->LockSurface(t) != 0) return;
        if (w.geometry_changed) w.api->FillRect(t, nullptr, w.api->MapRGB(t->format, 0, 0, 0));
        paint(t, area);
        if (SDL_MUSTLOCK(t)) w.api->UnlockSurface(t);
    }
    const int k = w.scale;
    SDL_Rect r{w.ox + area.x0 * k, w.oy + area.y0 * k, (area.x1 - area.x0) * k, (area.y1 - area.y0) * k};
    const SDL_Rect whole{0, 0, w.surface->w, w.surface->h};
    const bool on_surface = w.api->IntersectRect(&r, &whole, &r);
    if (w.staging && w.geometry_changed) {
        w.api->UpperBlit(w.staging, nullptr, w.surface, nullptr);
    } else if (w.staging && paint_area && on_surface) {
        SDL_Rect dst = r;
        w.api->UpperBlit(w.staging, &r, w.surface, &dst);
    }
    if (w.geometry_changed || w.exposed)
        w.api->UpdateWindowSurface(w.window);
    else if (paint_area && on_surface)
        w.api->UpdateWindowSurfaceRects(w.window, &r, 1);
    w.geometry_changed = w.exposed = false;
    w.text.dirty = false;
    w.shown_draws = gfx::draw_count;
}

// While drawing, presents take at most a twentieth of the time: on a slow
// display (or a busy X server) the picture is refreshed less often than 60
// times a second rather than slowing the drawing down.
void timed_present() {
    const Uint64 start = w.api->GetPerformanceCounter();
    present();
    // In microseconds: whole milliseconds would round a 1.9 ms present down
    // to 1 and let presents take a tenth of the time.
    const Uint64 took_us = (w.api->GetPerformanceCounter() - start) * 1000000 / w.api->GetPerformanceFrequency();
    w.next_present = w.api->GetTicks64() + std::max<Uint64>(16, (19 * took_us + 999) / 1000);
}

bool changed() {
    return w.geometry_changed || w.exposed || w.text.dirty || w.shown_draws != gfx::draw_count ||
           !w.surface;
}

int key_of(const SDL_KeyboardEvent& k) {
    switch (k.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_ESCAPE: return 27;
    default: return -1;
    }
}

void toggle_fullscreen() {
    const bool full = (w.api->GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN) != 0;
    // The desktop's own mode: the picture stays at a whole scale, letterboxed
    // in the surface as in any other window size.
    w.api->SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    w.surface = nullptr;
}

// The window's own keys, as desktop programs have them; true when taken.
bool window_key(const SDL_KeyboardEvent& k) {
    const Uint16 mod = k.keysym.mod;
    const bool ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT;
    const SDL_Keycode sym = k.keysym.sym;
    if (sym == SDLK_F11 || (alt && !ctrl && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) {
        if (!k.repeat) toggle_fullscreen();
        return true;
    }
    if (ctrl && !alt && (sym == SDLK_q || sym == SDLK_w)) {
        w.closed = true;  // as closing the window
        return true;
    }
    return false;
}

// Takes every waiting event: keys into the queue, resizes and exposures
// noted, a close request remembered.
void pump() {
    SDL_Event e;
    while (w.api->PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: w.closed = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: w.closed = true; break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED: w.surface = nullptr; break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED: w.exposed = true; break;
            default: break;
            }
            break;
        case SDL_TEXTINPUT:
            // Printable ASCII as its bytes; other characters have no key code here.
            for (const char* p = e.text.text; *p; ++p) {
                const auto c = static_cast<unsigned char>(*p);
                if (c >= 0x20 && c < 0x7F) w.keys.push(c);
            }
            break;
        case SDL_KEYDOWN: {
            if (window_key(e.key)) break;
            const int k = key_of(e.key);
            if (k >= 0) w.keys.push(static_cast<unsigned char>(k));
            break;
        }
        default: break;
        }
    }
}

// Notes whose time is up leave the text layer.
void expire_notes(Uint64 now) {
    while (!w.notes.empty() && w.notes.front().until <= now) {
        w.notes.pop_front();
        w.text.dirty = true;
    }
}

// Standard error's bytes: each line becomes a note (printable ASCII, at
// most a row long).
void observe_errors(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c != '\n') {
            if (w.partial_note.size() < text_cols) w.partial_note.push_back(c >= 0x20 && c < 0x7F ? c : '?');
            continue;
        }
        if (w.notes.size() == max_notes) w.notes.pop_front();
        w.notes.push_back({w.partial_note, w.api->GetTicks64() + note_ms});
        w.partial_note.clear();
        w.text.dirty = true;
    }
}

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

// Takes the window from the opener when it is ready (with wait: waiting
// while the opening is within its time limit); false while there is none.
bool adopt(bool wait);

// The console's second key source; called while the console waits for a key,
// so the screen is shown at every wait.
int poll_keys(bool* closed) {
    if (!w.window && !adopt(true)) return -1;  // no window after all: the console reads alone
    pump();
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
        return true;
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
    if (w.window) set_title();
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
    opener::begin(requested && *requested ? nullptr : drivers.c_str(),
                  x11_first ? display : wayland ? wayland : display);
    w.opening = true;
    con::set_key_source(&key_source);
    con::set_output_observer(observe_output);
}

bool tick() {
    if (!w.window && !adopt(false)) return true;
    const Uint64 now = w.api->GetTicks64();
    if (now - w.last_tick < 16) return true;
    w.last_tick = now;
    pump();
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

const gfx::Presenter the_presenter{start, tick, set_caption, settle};

}  // namespace

const gfx::Presenter* presenter() { return &the_presenter; }

}  // namespace win
