// Stand-in for the machine's monitor: a desktop window (SDL2) showing the
// in-memory 640 x 400 screen at a whole scale, with the console's 80 x 25 text
// screen over it, white text on a transparent ground as on the machine.
// Relies on SDL2's window surface (software, nearest-neighbour by construction),
// loaded at run time only once a display may be usable (sdl_loader), and on
// the console's key-source and output-observer hooks; driven through the
// graphics layer's presenter hook. Limits: while the file is read without
// any drawing, events wait for the next drawing call;
// only printable ASCII, Return, Enter, Backspace, Tab and Escape are keys.
#include <algorithm>
#include <cstddef>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <strings.h>

#include "host/console.h"
#include "gfx/font_bitmap.h"
#include "gfx/graphics.h"
#include "window/sdl_loader.h"
#include "window/text_screen.h"
#include "window/window.h"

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
    Uint64 last_tick = 0;             // ms: events last handled while drawing
    Uint64 next_present = 0;          // ms: earliest present while drawing
    std::string caption;
    TextScreen text;
    KeyQueue keys;
} w;

// SDL2's functions; set once the library is loaded, before the window exists.
const sdl::Api* api = nullptr;

bool headless_by_request() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (strcasecmp(driver, "dummy") == 0 || strcasecmp(driver, "offscreen") == 0))
        return true;
    // Without a desktop session, do not let SDL take over a console screen.
    if (!driver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return true;
    return false;
}

// Title text: the file name with bytes that are not UTF-8 shown as "?".
std::string title_text(const std::string& name) {
    std::string t = "plotview \xE2\x80\x94 ";
    const auto* s = reinterpret_cast<const unsigned char*>(name.data());
    const std::size_t n = name.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= n && !(c < 0x20 || c == 0x7F);
        for (std::size_t k = 1; ok && k < len; ++k) ok = (s[i + k] >> 6) == 2;
        if (ok && len == 2 && c < 0xC2) ok = false;  // overlong
        if (ok) {
            t.append(name, i, len);
            i += len;
        } else {
            t.push_back('?');
            ++i;
        }
    }
    return t;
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
    w.surface = api->GetWindowSurface(w.window);
    if (!w.surface) return false;
    const SDL_PixelFormat* f = w.surface->format;
    if (w.staging) {
        api->FreeSurface(w.staging);
        w.staging = nullptr;
    }
    if (f->BytesPerPixel != 4) {
        w.staging = api->CreateRGBSurfaceWithFormat(0, w.surface->w, w.surface->h, 32,
                                                   SDL_PIXELFORMAT_XRGB8888);
        if (!w.staging) return false;
        f = w.staging->format;
    }
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t c = gfx::rgb[i];
        w.colour[i] = api->MapRGB(f, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                                 static_cast<Uint8>(c));
    }
    w.text_colour = api->MapRGB(f, 255, 255, 255);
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
    // Cells outside the area are painted again unchanged.
    for (int r = 0; r < text_rows; ++r)
        for (int c = 0; c < text_cols; ++c) {
            const unsigned char ch = w.text.cell[r][c];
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
        if (SDL_MUSTLOCK(t) && api->LockSurface(t) != 0) return;
        if (w.geometry_changed) api->FillRect(t, nullptr, api->MapRGB(t->format, 0, 0, 0));
        paint(t, area);
        if (SDL_MUSTLOCK(t)) api->UnlockSurface(t);
    }
    const int k = w.scale;
    SDL_Rect r{w.ox + area.x0 * k, w.oy + area.y0 * k, (area.x1 - area.x0) * k, (area.y1 - area.y0) * k};
    const SDL_Rect whole{0, 0, w.surface->w, w.surface->h};
    const bool on_surface = api->IntersectRect(&r, &whole, &r);
    if (w.staging && w.geometry_changed) {
        api->UpperBlit(w.staging, nullptr, w.surface, nullptr);
    } else if (w.staging && paint_area && on_surface) {
        SDL_Rect dst = r;
        api->UpperBlit(w.staging, &r, w.surface, &dst);
    }
    if (w.geometry_changed || w.exposed)
        api->UpdateWindowSurface(w.window);
    else if (paint_area && on_surface)
        api->UpdateWindowSurfaceRects(w.window, &r, 1);
    w.geometry_changed = w.exposed = false;
    w.text.dirty = false;
    w.shown_draws = gfx::draw_count;
}

// While drawing, presents take at most a twentieth of the time: on a slow
// display (or a busy X server) the picture is refreshed less often than 60
// times a second rather than slowing the drawing down.
void timed_present() {
    const Uint64 start = api->GetPerformanceCounter();
    present();
    const Uint64 took_ms = (api->GetPerformanceCounter() - start) * 1000 / api->GetPerformanceFrequency();
    w.next_present = api->GetTicks64() + std::max<Uint64>(16, 19 * took_ms);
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

// Takes every waiting event: keys into the queue, resizes and exposures
// noted, a close request remembered.
void pump() {
    SDL_Event e;
    while (api->PollEvent(&e)) {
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
            const int k = key_of(e.key);
            if (k >= 0) w.keys.push(static_cast<unsigned char>(k));
            break;
        }
        default: break;
        }
    }
}

// The console's second key source; called while the console waits for a key,
// so the screen is shown at every wait.
int poll_keys(bool* closed) {
    pump();
    if (w.closed) {
        *closed = true;
        return -1;
    }
    if (changed()) present();
    return w.keys.pop();
}

int no_fd() { return -1; }

const con::KeySource key_source{poll_keys, no_fd};

void observe_output(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) w.text.feed(static_cast<unsigned char>(bytes[i]));
}

void set_caption(const char* name) {
    w.caption = name ? name : "";
    if (!w.window) return;
    const Utf8Titles utf8;
    api->SetWindowTitle(w.window, title_text(w.caption).c_str());
}

bool open() {
    if (w.window) return true;
    if (headless_by_request()) return false;
    api = sdl::load();
    if (!api) return false;
    // The console's signal handlers restore the terminal; SDL must not replace them.
    api->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    api->SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (api->Init(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = api->GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) {
        api->Quit();
        return false;
    }
    // On X11 the window surface stays the system's own shared-memory image,
    // with no GPU texture in between (which would also re-create the window
    // and lose its title). Other systems keep SDL's choice: some have only
    // the texture.
    if (std::strcmp(driver, "x11") == 0) api->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Twice the size where that fits the desktop (with room for a title bar).
    int scale = 1;
    SDL_Rect usable;
    if (api->GetDisplayUsableBounds(0, &usable) == 0 && 2 * gfx::width <= usable.w &&
        2 * gfx::height + 48 <= usable.h)
        scale = 2;
    {
        const Utf8Titles utf8;
        w.window = api->CreateWindow(title_text(w.caption).c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, gfx::width * scale,
                                    gfx::height * scale, SDL_WINDOW_RESIZABLE);
    }
    if (!w.window) {
        api->Quit();
        return false;
    }
    api->SetWindowMinimumSize(w.window, gfx::width, gfx::height);
    api->StartTextInput();
    // Nothing is shut down at exit: the system closes the window with the
    // connection, and an exit caused by a lost display connection must not
    // call into it again.
    w.last_tick = api->GetTicks64();
    con::set_key_source(&key_source);
    con::set_output_observer(observe_output);
    pump();
    acquire_surface();  // set up with start-up, apart from the timed presents
    timed_present();
    return true;
}

void start() { open(); }

bool tick() {
    if (!w.window) return true;
    const Uint64 now = api->GetTicks64();
    if (now - w.last_tick < 16) return true;
    w.last_tick = now;
    pump();
    if (w.closed) return false;
    if (now >= w.next_present && changed()) timed_present();
    return true;
}

const gfx::Presenter the_presenter{start, tick, set_caption};

}  // namespace

const gfx::Presenter* presenter() { return &the_presenter; }

}  // namespace win
