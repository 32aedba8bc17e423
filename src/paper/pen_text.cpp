// Text for the pen view, drawn with the stroked face in the box the screen's
// text takes: the screen's layout (gfx::text_box) in pixels, each pixel the
// plot units it covers, the strokes through pixel centres. The stroked face
// keeps the screen's own scale (a third of a pixel a font unit); the bitmap
// face's characters each take their 8-column cell, their capitals as tall as
// the bitmap face's. Relies on gfx/graphics.h and the two glyph tables;
// limits: no kerning, wide glyphs narrowed to fit a bitmap cell.
#include <algorithm>
#include <cmath>

#include "gfx/font_bitmap.h"
#include "gfx/font_stroke.h"
#include "gfx/graphics.h"
#include "paper/pen_page.h"

namespace paper {

namespace {

// Plot units a screen column and a screen row cover: the mapping's scales
// are 601/2750 columns and 401/1980 rows a unit.
constexpr double units_per_column = 2750.0 / 601.0;
constexpr double units_per_row = 1980.0 / 401.0;
constexpr int stroke_box_rows = 8;  // the stroked face's box: capitals to baseline

bool is_text(unsigned char b) { return b >= 0x20 && b <= 0x7F; }

// What the pen view needs of the two faces, measured from their tables once:
// where the bitmap face's capitals ("H") lie in their cell, in pixel centres,
// and each stroked glyph's extent across the text in font units.
struct Faces {
    double cap_top_row = 0, baseline_row = 0;  // rows of the cell, from its top
    double ink_left = 0, ink_right = 0;        // columns of the cell
    int min_x[gfx::font::stroke_count] = {}, max_x[gfx::font::stroke_count] = {};
};

Faces measure_faces() {
    Faces f;
    const std::uint8_t* h = gfx::font::bitmap_glyphs['H' - gfx::font::bitmap_first];
    int top = -1, bottom = -1, left = 8, right = -1;
    for (int r = 0; r < gfx::font::bitmap_height; ++r) {
        if (!h[r]) continue;
        if (top < 0) top = r;
        bottom = r;
        for (int k = 0; k < gfx::font::bitmap_width; ++k)
            if (h[r] & (0x80u >> k)) left = std::min(left, k), right = std::max(right, k);
    }
    f.cap_top_row = top, f.baseline_row = bottom, f.ink_left = left, f.ink_right = right;
    for (int g = 0; g < gfx::font::stroke_count; ++g) {
        const gfx::font::StrokeGlyph& glyph = gfx::font::stroke_glyphs[g];
        int lo = 127, hi = -127;
        for (int i = 0; i < glyph.count; ++i) {
            const std::int8_t* pt = gfx::font::stroke_points[glyph.first + i];
            if (pt[0] == gfx::font::stroke_pen_up) continue;
            lo = std::min<int>(lo, pt[0]);
            hi = std::max<int>(hi, pt[0]);
        }
        f.min_x[g] = lo <= hi ? lo : 0, f.max_x[g] = lo <= hi ? hi : 0;
    }
    return f;
}

const Faces& faces() {
    static const Faces measured = measure_faces();
    return measured;
}

// How a glyph's font units become pixels of the text's frame: u = u0 + x *
// ku, v = v0 + y * kv.
struct GlyphPlace {
    double u0, ku, v0, kv;
};

}  // namespace

void text_lines(double x, double y, const char* text, const TextStyle& style,
                std::uint8_t colour, LineOut emit, void* ctx) {
    if (!text || !std::isfinite(x) || !std::isfinite(y)) return;
    const gfx::TextBox box = gfx::text_box({style.font, style.direction, 1, style.horiz, style.vert}, text);
    if (box.width <= 0) return;
    const Faces& f = faces();
    const bool stroked = style.font == 2;
    const bool up = style.direction == 1;
    // A pixel of the text's frame, counted from the point's pixel, in plot
    // units: direction 0 runs u right and v down; direction 1 runs u up the
    // screen and v to the right (the text's top faces left).
    auto at = [&](double u, double v, double* px, double* py) {
        u += static_cast<double>(box.left);
        v += static_cast<double>(box.top);
        if (up) *px = x + v * units_per_column, *py = y + u * units_per_row;
        else *px = x + u * units_per_column, *py = y - v * units_per_row;
    };
    constexpr double third = 1.0 / gfx::stroke_units_per_pixel;
    // The bitmap face's rows a font unit: capitals (21 units) from the
    // cell's capital top to its baseline.
    const double cap_k = (f.baseline_row - f.cap_top_row) / -gfx::font::stroke_cap_top;
    const double room = f.ink_right - f.ink_left, middle = (f.ink_left + f.ink_right) / 2;
    long units = 0;  // the stroked face's left margin of the glyph, font units
    long cell = 0;   // the bitmap face's cell
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (!is_text(*p)) continue;
        const int index = *p - gfx::font::stroke_first;
        const gfx::font::StrokeGlyph& g = gfx::font::stroke_glyphs[index];
        GlyphPlace place;
        if (stroked) {
            place = {units * third, third, stroke_box_rows - 1.0, third};
        } else {
            // The glyph's ink centred on the cell's ink, narrowed when wider.
            const int span = f.max_x[index] - f.min_x[index];
            const double ku = span * cap_k > room ? room / span : cap_k;
            const double centre = (f.min_x[index] + f.max_x[index]) / 2.0;
            place = {cell * gfx::font::bitmap_width + middle - centre * ku, ku, f.baseline_row, cap_k};
        }
        units += g.advance;
        ++cell;
        bool down = false;
        double qx = 0, qy = 0;
        for (int i = 0; i < g.count; ++i) {
            const std::int8_t* pt = gfx::font::stroke_points[g.first + i];
            if (pt[0] == gfx::font::stroke_pen_up) {
                down = false;
                continue;
            }
            double nx, ny;
            at(place.u0 + pt[0] * place.ku, place.v0 + pt[1] * place.kv, &nx, &ny);
            if (down) emit(ctx, {qx, qy, nx, ny, colour});
            qx = nx;
            qy = ny;
            down = true;
        }
    }
}

namespace {
std::uint8_t colour_now() { return static_cast<std::uint8_t>(gfx::getcolor() & 7); }
}  // namespace

PenLine line_now(double x1, double y1, double x2, double y2) { return {x1, y1, x2, y2, colour_now()}; }

void text_lines_now(double x, double y, const char* text, LineOut emit, void* ctx) {
    const gfx::TextSettings t = gfx::gettextsettings();
    text_lines(x, y, text, {t.font, t.direction, t.horiz, t.vert}, colour_now(), emit, ctx);
}

}  // namespace paper
