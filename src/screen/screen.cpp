// Screen start-up, page frame, page break, plot-to-pixel mapping, X_line and
// X_polyline. The mapping of both coordinates at once relies on SSE2 where
// the compiler offers it on x86; elsewhere each is mapped alone. In
// WebAssembly the SSE2 header emulates some of its instructions lane by
// lane (the truncation among them), and the plain mapping is faster there.
#include "screen/screen.h"

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__) && !defined(__wasm__)
#include <emmintrin.h>
#endif

#include "gfx/graphics.h"
#include "numeric/extended.h"
#include "run/run_lines.h"

namespace pv {

namespace {

const ConsoleHook* console = nullptr;

// A start-up message, and the key it waits for.
void tell_and_wait(const char* text) {
    if (!console) return;
    if (console->write) console->write(text);
    if (console->getch) console->getch();
}

}  // namespace

void set_console_hook(const ConsoleHook* hook) { console = hook; }
const ConsoleHook* console_hook() { return console; }

std::int16_t init_graph() {
    clear_stop();
    if (gfx::registerfarbgidriver() < 0) {
        tell_and_wait("PC98_driver ERROR \n");
        return 0;
    }
    if (gfx::registerfarbgifont() < 0) {
        tell_and_wait("small_font ERROR \n");
        return 0;
    }
    gfx::initgraph(1, 0, "");
    if (gfx::graphresult() != 0) {
        tell_and_wait("*** Cannot find graphic driver.\n");
        return 0;
    }
    init_page();
    return 1;
}

std::int16_t init_page() {
    gfx::setactivepage(0);
    gfx::cleardevice();
    gfx::setvisualpage(0);
    X_line(0, 0, 2500, 0, 7, 0);
    X_line(2500, 0, 2500, 1800, 7, 0);
    X_line(2500, 1800, 0, 1800, 7, 0);
    X_line(0, 1800, 0, 0, 7, 0);
    gfx::setcolor(15);
    return 1;
}

namespace {
const PageRecorder* recorder = nullptr;
void (*line_hook)(double, double, double, double) = nullptr;
bool screen_off = false;
}  // namespace

void set_page_recorder(const PageRecorder* r) {
    recorder = r;
    line_hook = r ? r->line : nullptr;
    screen_off = r && !r->draws_screen;
}

bool screen_drawn() { return !screen_off; }
const PageRecorder* page_recorder() { return recorder; }

void record_text(double x, double y, const char* text) {
    if (recorder && recorder->text) recorder->text(x, y, text);
}

void page() {
    if (recorder && recorder->page_done) {
        recorder->page_done();
        init_page();
        return;
    }
    if (console && console->page_wait) console->page_wait();
    init_page();
}

namespace {

constexpr double x_scale = 601.0 / 2750.0;
constexpr double y_scale = 401.0 / 1980.0;

std::int16_t low_16(std::int64_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
}

// A pixel coordinate, or one of two marks: undecided (the quick evaluation
// cannot tell) and none (no pixel).
constexpr std::int32_t undecided = 1 << 20, no_pixel = 1 << 21;

// Rounds an extended value to a double and truncates it toward zero to its
// low 16 bits; none when that cannot be done without overflow.
std::int32_t to_pixel(Extended t) {
    const double d = ext::to_double(t);
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return no_pixel;
    return low_16(static_cast<std::int64_t>(d));
}

// The pixel from the mapping evaluated in plain double arithmetic (b), when
// it cannot differ from the extended evaluation: while |b| < 2^20, b and the
// extended result rounded to a double differ by less than 2^-30 (a few
// roundings of at most 2^-53 relative, and of the row's subtraction), so when
// b lies further than 2^-28 from every integer both truncate to the same
// value. Otherwise (near an integer, large, not finite) it is undecided and
// the extended evaluation decides.
inline std::int32_t quick_pixel(double b) {
    if (!(std::fabs(b) < 1048576.0)) return undecided;
    const auto k = static_cast<std::int64_t>(b);
    const double f = b - static_cast<double>(k);  // exact, between -1 and 1
    // |f| further than 2^-28 from 0 and from 1, in one test: |f| - 0.5 is
    // exact from 0.25 up, and below it rounds no further than to the bound,
    // so no value passes that the exact test would refuse.
    if (!(std::fabs(std::fabs(f) - 0.5) < 0.5 - 0x1p-28)) return undecided;
    return low_16(k);
}

// The extended evaluations, needed only near a pixel edge or far off the
// screen (kept out of line, so that the mappings stay small).
[[gnu::noinline]] std::int32_t extended_x(double x) {
    return to_pixel((ext::from_double(x) - ext::from_double(-125.0)) * ext::from_double(x_scale));
}

[[gnu::noinline]] std::int32_t extended_y(double y) {
    return to_pixel(ext::from_double(400.0) -
                    (ext::from_double(y) - ext::from_double(-90.0)) * ext::from_double(y_scale));
}

// The column and row of a coordinate, or none.
inline std::int32_t column_of(double x) {
    const std::int32_t q = quick_pixel((x + 125.0) * x_scale);
    return q != undecided ? q : extended_x(x);
}

inline std::int32_t row_of(double y) {
    const std::int32_t q = quick_pixel(400.0 - (y + 90.0) * y_scale);
    return q != undecided ? q : extended_y(y);
}

bool to_out(std::int32_t v, std::int16_t* out) {
    if (v == no_pixel) return false;
    *out = static_cast<std::int16_t>(v);
    return true;
}

}  // namespace

bool map_x(double x, std::int16_t* col) { return to_out(column_of(x), col); }

bool map_y(double y, std::int16_t* row) { return to_out(row_of(y), row); }

std::int16_t int_x(double x) {
    std::int16_t c = 0;
    return map_x(x, &c) ? c : 0;
}

std::int16_t int_y(double y) {
    std::int16_t r = 0;
    return map_y(y, &r) ? r : 0;
}

namespace {

// The end point of the last line and its pixel: a line usually starts where
// the one before it ended, and its start need not be mapped again.
struct EndPixel {
    double x, y;
    std::int16_t col, row;
    bool ok;
};
EndPixel last_end{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, false};

#if defined(__SSE2__) && !defined(__wasm__)
// The column and the row of a point at once, both as quick_pixel decides
// them (the same operations on each, two at a time); false when either is
// undecided.
inline bool quick_pixels(double x, double y, std::int16_t* col, std::int16_t* row) {
    const __m128d abs_mask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d t = _mm_mul_pd(_mm_add_pd(_mm_set_pd(y, x), _mm_set_pd(90.0, 125.0)),
                                 _mm_set_pd(y_scale, x_scale));
    // The column's value as it is, the row's 400 less it: 0 - -t and 400 - t.
    const __m128d b = _mm_sub_pd(_mm_set_pd(400.0, 0.0), _mm_xor_pd(t, _mm_set_pd(0.0, -0.0)));
    const __m128d near = _mm_cmplt_pd(_mm_and_pd(b, abs_mask), _mm_set1_pd(1048576.0));
    const __m128i k = _mm_cvttpd_epi32(b);
    const __m128d f = _mm_sub_pd(b, _mm_cvtepi32_pd(k));
    const __m128d edge = _mm_and_pd(_mm_sub_pd(_mm_and_pd(f, abs_mask), _mm_set1_pd(0.5)), abs_mask);
    const __m128d clear = _mm_cmplt_pd(edge, _mm_set1_pd(0.5 - 0x1p-28));
    if (_mm_movemask_pd(_mm_and_pd(near, clear)) != 3) return false;
    *col = low_16(_mm_cvtsi128_si32(k));
    *row = low_16(_mm_cvtsi128_si32(_mm_srli_si128(k, 4)));
    return true;
}
#endif

// The pixel of a point, ok when it has one.
EndPixel pixel_of(double x, double y) {
#if defined(__SSE2__) && !defined(__wasm__)
    if (std::int16_t col, row; quick_pixels(x, y, &col, &row)) return {x, y, col, row, true};
#endif
    const std::int32_t col = column_of(x);
    const std::int32_t row = col == no_pixel ? no_pixel : row_of(y);
    return {x, y, static_cast<std::int16_t>(col), static_cast<std::int16_t>(row), row != no_pixel};
}

}  // namespace

std::int16_t X_line(double x1, double y1, double x2, double y2, std::int16_t colour_code,
                    std::int16_t /*line_type: always solid*/) {
    static const int colour_number[8] = {8, 1, 4, 5, 2, 3, 14, 15};
    if (colour_code >= 0 && colour_code <= 7) gfx::setcolor(colour_number[colour_code]);
    if (line_hook) line_hook(x1, y1, x2, y2);
    if (screen_off) return 0;
    const EndPixel start = x1 == last_end.x && y1 == last_end.y ? last_end : pixel_of(x1, y1);
    if (x1 == x2 && y1 == y2) {
        // Equal ends: one mapping, one pixel.
        last_end = {x2, y2, start.col, start.row, start.ok};
        if (start.ok) gfx::line(start.col, start.row, start.col, start.row);
        return 0;
    }
    last_end = pixel_of(x2, y2);
    if (start.ok && last_end.ok) gfx::line(start.col, start.row, last_end.col, last_end.row);
    return 0;
}

[[gnu::flatten]] int X_polyline(double x, double y, const PlotPoint* to, int n, std::int16_t colour_code,
                                std::int16_t line_type) {
    X_line(x, y, to[0].x, to[0].y, colour_code, line_type);
    if (drawing_stopped()) return 1;
    if (line_hook || screen_off) {
        for (int i = 1; i < n; ++i) {
            X_line(to[i - 1].x, to[i - 1].y, to[i].x, to[i].y, colour_code, line_type);
            if (drawing_stopped()) return i + 1;
        }
        return n;
    }
    // Drawn on the screen alone, in one colour, each line starting where the
    // one before ended: the end's pixel is kept here rather than compared
    // and stored again for each line.
    EndPixel end = last_end;
    int i = 1;
    for (; i < n; ++i) {
        const EndPixel start = end;
        if (to[i].x == start.x && to[i].y == start.y) {
            end.x = to[i].x;
            end.y = to[i].y;
            if (start.ok) gfx::line(start.col, start.row, start.col, start.row);
        } else {
            end = pixel_of(to[i].x, to[i].y);
            if (start.ok && end.ok) gfx::line(start.col, start.row, end.col, end.row);
        }
        if (drawing_stopped()) {
            ++i;
            break;
        }
    }
    last_end = end;
    return i;
}

}  // namespace pv
