// Stand-in for the graphics library's screen, page and line operations:
// a static 640 x 400 byte-per-pixel screen. Relies on the standard library.
// Lines are one pixel wide and solid; there is a single page.
#include "gfx/graphics.h"
#include "gfx/line_steps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace gfx {

const std::uint32_t rgb[8] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF,
                              0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

namespace {

// The graphics layer's state, but for the text settings (text_draw.cpp) and
// the drawing count.
State graphics;

}  // namespace

std::uint32_t draw_count = 0;

Screen& screen() { return graphics.screen; }

void set_observer(const Observer* observer) { graphics.observer = observer; }

void swap_text_settings(TextSettings& other);  // text_draw.cpp

void swap_state(State& other) {
    std::swap(graphics.screen, other.screen);
    std::swap(graphics.colour_number, other.colour_number);
    std::swap(graphics.fault, other.fault);
    std::swap(graphics.start_result, other.start_result);
    std::swap(graphics.observer, other.observer);
    std::swap(draw_count, other.draws);
    swap_text_settings(other.text);
}

void observer_turn() {
    if (graphics.observer && graphics.observer->turn) graphics.observer->turn();
}

void fail_start(StartFault f) { graphics.fault = f; }
int registerfarbgidriver() { return graphics.fault == StartFault::driver ? -1 : 0; }
int registerfarbgifont() { return graphics.fault == StartFault::font ? -1 : 2; }

void initgraph(int driver, int mode, const char*) {
    // Driver 1 mode 0 is the 640 x 400 eight-colour mode; nothing else exists.
    graphics.start_result = (driver == 1 && mode == 0 && graphics.fault != StartFault::start) ? 0 : -3;
    if (graphics.start_result == 0) {
        graphics.colour_number = 15;
        cleardevice();
        settextstyle(0, 0, 1);
        settextjustify(0, 2);
        if (graphics.observer && graphics.observer->started) graphics.observer->started();
    }
}

int graphresult() { return graphics.start_result; }

void setactivepage(int) {}
void setvisualpage(int) {}

void cleardevice() {
    std::memset(graphics.screen.px, 0, sizeof graphics.screen.px);
    ++draw_count;
}

void setcolor(int colour) { graphics.colour_number = colour; }
int getcolor() { return graphics.colour_number; }

void putpixel_clipped(int x, int y) {
    if (x >= 0 && x < width && y >= 0 && y < height)
        graphics.screen.px[y][x] = static_cast<std::uint8_t>(graphics.colour_number & 7);
}

namespace {

// Bresenham along the major axis: at step i (0..major) the minor offset is
// floor((2*i*minor + major) / (2*major)), i.e. i*minor/major rounded with
// halves away from the start. Both ends are set. Clipping computes the range
// of steps whose pixel lies on the screen, so hidden pixels cost nothing.
struct Axis {
    std::int64_t start;  // start coordinate on this axis
    int dir;             // +1 or -1
    std::int64_t limit;  // number of pixels on this axis (640 or 400)
};

// Steps i (unbounded) for which start + dir*i lies in [0, limit-1].
void axis_range(const Axis& a, std::int64_t& lo, std::int64_t& hi) {
    if (a.dir > 0) {
        lo = -a.start;
        hi = a.limit - 1 - a.start;
    } else {
        lo = a.start - (a.limit - 1);
        hi = a.start;
    }
}

std::int64_t ceil_div(std::int64_t n, std::int64_t d) {  // d > 0
    return n >= 0 ? (n + d - 1) / d : -((-n) / d);
}

void draw_clipped(const Axis& major, const Axis& minor, std::int64_t nmaj,
                  std::int64_t nmin, bool x_major, std::uint8_t c) {
    std::int64_t ilo, ihi, klo, khi;
    axis_range(major, ilo, ihi);
    axis_range(minor, klo, khi);
    if (ilo < 0) ilo = 0;
    if (ihi > nmaj) ihi = nmaj;
    if (khi < 0 || klo > nmin) return;
    if (klo > 0) {
        if (nmin == 0) return;
        std::int64_t i = ceil_div((2 * klo - 1) * nmaj, 2 * nmin);
        if (i > ilo) ilo = i;
    }
    if (nmin > 0 && khi < nmin) {
        std::int64_t i = ceil_div((2 * khi + 1) * nmaj, 2 * nmin) - 1;
        if (i < ihi) ihi = i;
    }
    if (ilo > ihi) return;

    const std::int64_t two_maj = 2 * nmaj, two_min = 2 * nmin;
    std::int64_t num = 2 * ilo * nmin + nmaj;
    std::int64_t k = num / two_maj;
    std::int64_t r = num % two_maj;
    const std::int64_t m = major.start + major.dir * ilo;
    const std::int64_t n = minor.start + minor.dir * k;
    const std::int64_t x = x_major ? m : n, y = x_major ? n : m;
    const std::ptrdiff_t step_major = x_major ? major.dir : major.dir * width;
    const std::ptrdiff_t step_minor = x_major ? minor.dir * width : minor.dir;
    std::uint8_t* p = &graphics.screen.px[y][x];
    // Every position p passes through, including the one between the major
    // and the minor step, lies on the screen.
    *p = c;
    for (std::int64_t count = ihi - ilo; count > 0; --count) {
        p += step_major;
        r += two_min;
        if (r >= two_maj) {
            r -= two_maj;
            p += step_minor;
        }
        *p = c;
    }
}

}  // namespace

namespace steps {

namespace {

// A line's lengths along its major and minor axes (nmaj >= nmin) and the
// pointer steps that go one pixel along each.
struct Walk {
    int nmaj, nmin;
    std::ptrdiff_t step_major, step_minor;
};

Walk walk_of(int x1, int y1, int x2, int y2) {
    const int dx = x2 - x1, dy = y2 - y1;
    Walk w{dx < 0 ? -dx : dx, dy < 0 ? -dy : dy, dx < 0 ? -1 : 1, dy < 0 ? -width : width};
    if (w.nmaj < w.nmin) {
        std::swap(w.nmaj, w.nmin);
        std::swap(w.step_major, w.step_minor);
    }
    return w;
}

}  // namespace

// The Bresenham walk for a line whose ends are both on the screen, where no
// step needs clipping (the start is step 0: minor offset 0, remainder nmaj).
void plain(int x1, int y1, int x2, int y2, std::uint8_t c) {
    const auto [nmaj, nmin, step_major, step_minor] = walk_of(x1, y1, x2, y2);
    const int two_maj = 2 * nmaj, two_min = 2 * nmin;
    int r = nmaj;
    std::uint8_t* p = &graphics.screen.px[y1][x1];
    *p = c;
    for (int count = nmaj; count > 0; --count) {
        p += step_major;
        r += two_min;
        if (r >= two_maj) {
            r -= two_maj;
            p += step_minor;
        }
        *p = c;
    }
}

// The same pixels with each minor offset from the running product
// 2^31 + i*slope (see minor_offset): no branch per pixel, where the walk's
// minor step is taken unpredictably on random slopes.
void fast(int x1, int y1, int x2, int y2, std::uint8_t c) {
    const auto [nmaj, nmin, step_major, step_minor] = walk_of(x1, y1, x2, y2);
    std::uint8_t* const start = &graphics.screen.px[y1][x1];
    if (nmaj == 0) {
        *start = c;
        return;
    }
    const std::uint64_t slope = slope_of(static_cast<std::uint32_t>(nmaj), static_cast<std::uint32_t>(nmin));
    std::uint64_t acc = std::uint64_t{1} << 31;
    std::ptrdiff_t along = 0;  // offset of step i along the major axis
    for (int count = nmaj; count >= 0; --count) {
        start[along + static_cast<std::ptrdiff_t>(acc >> 32) * step_minor] = c;
        along += step_major;
        acc += slope;
    }
}

void neighbours(int x1, int y1, int x2, int y2, std::uint8_t c) {
    graphics.screen.px[y1][x1] = c;
    graphics.screen.px[y2][x2] = c;
}

void straight(int x1, int y1, int x2, int y2, std::uint8_t c) {
    if (y1 == y2) {
        std::uint8_t* const row = graphics.screen.px[y1];
        for (int x = std::min(x1, x2), last = std::max(x1, x2); x <= last; ++x) row[x] = c;
    } else {
        for (int y = std::min(y1, y2), last = std::max(y1, y2); y <= last; ++y) graphics.screen.px[y][x1] = c;
    }
}

}  // namespace steps

namespace {

bool on_screen(int x, int y) {
    return static_cast<unsigned>(x) < unsigned{width} && static_cast<unsigned>(y) < unsigned{height};
}

// A line with an end off the screen (kept out of line, so that the common
// case needs no room for it).
[[gnu::noinline]] void draw_partly_visible(int x1, int y1, int x2, int y2, std::uint8_t c) {
    const std::int64_t dx = static_cast<std::int64_t>(x2) - x1;
    const std::int64_t dy = static_cast<std::int64_t>(y2) - y1;
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0) {
        putpixel_clipped(x1, y1);
        return;
    }
    const Axis ax{x1, sx, width}, ay{y1, sy, height};
    if (adx >= ady)
        draw_clipped(ax, ay, adx, ady, true, c);
    else
        draw_clipped(ay, ax, ady, adx, false, c);
}

}  // namespace

namespace {

// A line of ends more than a pixel apart, both on the screen. Kept out of
// line: taken into a curve's loop, it would crowd the loop's registers.
[[gnu::noinline]] void walk(int x1, int y1, int x2, int y2, std::uint8_t c) {
    const int dx = x2 - x1, dy = y2 - y1;
    if (dx == 0 || dy == 0) steps::straight(x1, y1, x2, y2, c);
    else if (dx < 16 && dx > -16 && dy < 16 && dy > -16) steps::plain(x1, y1, x2, y2, c);
    else steps::fast(x1, y1, x2, y2, c);
}

}  // namespace

void line(int x1, int y1, int x2, int y2) {
    // Now and then the observer gets a turn (a viewer looks at the clock,
    // takes its events and now and then shows the screen); other calls cost
    // one test.
    count_draw();
    const std::uint8_t c = static_cast<std::uint8_t>(graphics.colour_number & 7);
    if (on_screen(x1, y1) && on_screen(x2, y2)) {
        // A curve's steps, ends at most a pixel apart, are tested for
        // first; then lines along a row or a column (axes, ticks), and
        // other short lines walk: the slope's division would cost more than
        // the few branches it saves.
        const int dx = x2 - x1, dy = y2 - y1;
        if (static_cast<unsigned>(dx + 1) <= 2 && static_cast<unsigned>(dy + 1) <= 2)
            steps::neighbours(x1, y1, x2, y2, c);
        else
            walk(x1, y1, x2, y2, c);
    } else {
        draw_partly_visible(x1, y1, x2, y2, c);
    }
}

}  // namespace gfx
