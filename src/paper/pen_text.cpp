// Text for the pen view: the stroked face's glyphs scaled so that the text
// box has the screen's height in plot units, placed and turned as the
// screen places it. Relies on gfx/font_stroke.h; limits: no kerning.
#include <cmath>

#include "gfx/font_stroke.h"
#include "paper/pen_page.h"

namespace paper {

namespace {

// Plot units per screen row: the row mapping's scale is 401/1980 rows a unit.
constexpr double units_per_row = 1980.0 / 401.0;
// The stroked face's box runs from the capitals' top down to the baseline.
constexpr double face_box_units = -static_cast<double>(gfx::font::stroke_cap_top);

bool is_text(unsigned char b) { return b >= 0x20 && b <= 0x7F; }

}  // namespace

double text_box_height(int font) { return (font == 2 ? 8 : 16) * units_per_row; }

void text_lines(double x, double y, const char* text, const TextStyle& style,
                std::uint8_t colour, LineOut emit, void* ctx) {
    if (!text || !std::isfinite(x) || !std::isfinite(y)) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const double h = text_box_height(style.font);
    const double s = h / face_box_units;  // plot units per font unit
    long advance = 0;
    for (const unsigned char* p = bytes; *p; ++p)
        if (is_text(*p)) advance += gfx::font::stroke_glyphs[*p - gfx::font::stroke_first].advance;
    if (advance == 0) return;
    const double w = advance * s;
    // The box's top-left corner relative to the point, in the text's frame
    // (u along the text, v down across it).
    const double bu = style.horiz == 1 ? -w / 2 : style.horiz == 2 ? -w : 0;
    const double bv = style.vert == 1 ? -h / 2 : style.vert == 0 ? -h : 0;
    const bool up = style.direction == 1;
    auto at = [&](double u, double v, double* px, double* py) {
        u += bu;
        v += bv;
        if (up) *px = x + v, *py = y + u;  // reading upward: top of the text faces left
        else *px = x + u, *py = y - v;
    };
    long left = 0;  // the glyph's left margin, font units
    for (const unsigned char* p = bytes; *p; ++p) {
        if (!is_text(*p)) continue;
        const gfx::font::StrokeGlyph& g = gfx::font::stroke_glyphs[*p - gfx::font::stroke_first];
        bool down = false;
        double qx = 0, qy = 0;
        for (int i = 0; i < g.count; ++i) {
            const std::int8_t* pt = gfx::font::stroke_points[g.first + i];
            if (pt[0] == gfx::font::stroke_pen_up) {
                down = false;
                continue;
            }
            double nx, ny;  // the baseline lies on the box's bottom edge
            at((left + pt[0]) * s, h + pt[1] * s, &nx, &ny);
            if (down) emit(ctx, {qx, qy, nx, ny, colour});
            qx = nx;
            qy = ny;
            down = true;
        }
        left += g.advance;
    }
}

}  // namespace paper
