// Stand-in for the graphics library's text operations: text style, justification
// and drawing of the 8 x 16 bitmap face (font 0) and the small stroked face (font 2).
// Relies on the generated glyph tables and gfx::line; glyphs are drawn at size 1 only.
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "gfx/font_bitmap.h"
#include "gfx/font_stroke.h"
#include "gfx/graphics.h"

namespace gfx {

namespace {

TextSettings settings{0, 0, 1, 0, 2};  // as State{}.text

// How text is laid out. The text has a box: for the bitmap face the cells,
// 8 columns per byte and 16 rows; for the stroked face the advance widths
// and the rows from the top of the capitals down to the baseline, so that
// descenders hang below the box. The box is placed in the text's own frame
// (u along the text, v down across it), with the justification choosing
// which edge meets the given point, and the point itself is the corner pixel
// of the box: left + top puts the box's top-left pixel on it, right + bottom
// its bottom-right pixel, centre the middle column or row (the one right of
// or below the middle for an even size).
//
// Direction 0 maps (u, v) to the screen unturned. Direction 1 turns the text a
// quarter turn counter-clockwise: u runs up the screen and v to the right, so
// the text's left end is at the bottom and its top faces left. Left + bottom
// thus starts the text at the point, reading upward, with the box on the
// point's left; left + top puts the box on the point's right.
//
// Only the bytes 0x20..0x7F are text (0x7F is a blank cell); every other byte
// takes no room and draws nothing.

// The stroked face is drawn at a third of its units: capitals 21 units tall
// give 8 pixel rows, an "A" advances 6 columns.
constexpr std::int64_t stroke_den = stroke_units_per_pixel;

constexpr std::int64_t floor_div(std::int64_t n, std::int64_t d) {  // d > 0
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// Pixel of a stroke coordinate in font units: units / 3 rounded to nearest
// (a third never ends in a half, so the rounding is the same both ways).
constexpr std::int64_t stroke_px(std::int64_t units) { return floor_div(2 * units + stroke_den, 2 * stroke_den); }

// The same for the units of a glyph point on the text, never below the
// least stroke x or y (left margins are not negative): shifted by a multiple
// of the divisor to a division of a number that is not negative.
constexpr std::int64_t point_px(std::int64_t units) {
    constexpr std::int64_t shift = 2 * stroke_den * 128;  // the points are 8-bit
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(2 * units + stroke_den + shift) /
                                     (2 * stroke_den)) -
           shift / (2 * stroke_den);
}
constexpr bool point_px_agrees() {
    for (std::int64_t units = -128; units < 4096; ++units)
        if (point_px(units) != stroke_px(units)) return false;
    return true;
}
static_assert(point_px_agrees());

constexpr std::int64_t stroke_box_rows = 1 - stroke_px(font::stroke_cap_top);
static_assert(stroke_box_rows == 8);

bool is_text(unsigned char b) { return b >= 0x20 && b <= 0x7F; }

// The text frame placed on the screen: screen = origin + u * du + v * dv.
struct Frame {
    std::int64_t ox, oy;  // screen position of the box's top-left pixel (u = v = 0)
    int dux, duy, dvx, dvy;

    std::int64_t sx(std::int64_t u, std::int64_t v) const { return ox + u * dux + v * dvx; }
    std::int64_t sy(std::int64_t u, std::int64_t v) const { return oy + u * duy + v * dvy; }

    // True when some pixel of the frame rectangle [u0, u1] x [v0, v1] is on the screen.
    bool visible(std::int64_t u0, std::int64_t u1, std::int64_t v0, std::int64_t v1) const {
        const std::int64_t xa = sx(u0, v0), xb = sx(u1, v1), ya = sy(u0, v0), yb = sy(u1, v1);
        const std::int64_t x0 = xa < xb ? xa : xb, x1 = xa < xb ? xb : xa;
        const std::int64_t y0 = ya < yb ? ya : yb, y1 = ya < yb ? yb : ya;
        return x1 >= 0 && x0 < width && y1 >= 0 && y0 < height;
    }
    // True when every pixel of that rectangle is on the screen.
    bool inside(std::int64_t u0, std::int64_t u1, std::int64_t v0, std::int64_t v1) const {
        const std::int64_t xa = sx(u0, v0), xb = sx(u1, v1), ya = sy(u0, v0), yb = sy(u1, v1);
        const std::int64_t x0 = xa < xb ? xa : xb, x1 = xa < xb ? xb : xa;
        const std::int64_t y0 = ya < yb ? ya : yb, y1 = ya < yb ? yb : ya;
        return x0 >= 0 && x1 < width && y0 >= 0 && y1 < height;
    }
};

Frame place(int x, int y, const TextBox& box) {
    if (settings.direction == 1) return Frame{x + box.top, y - box.left, 0, -1, 1, 0};
    return Frame{x + box.left, y + box.top, 1, 0, 0, 1};
}

std::int64_t text_bytes(const unsigned char* text) {
    std::int64_t n = 0;
    for (const unsigned char* p = text; *p; ++p) n += is_text(*p);
    return n;
}

std::int64_t stroke_units(const unsigned char* text) {
    std::int64_t units = 0;
    for (const unsigned char* p = text; *p; ++p)
        if (is_text(*p)) units += font::stroke_glyphs[*p - font::stroke_first].advance;
    return units;
}

// For each row of a glyph (bit 7 the leftmost pixel), the bytes of an
// eight-pixel word read from memory that the row sets.
struct ByteMasks {
    std::uint64_t of[256] = {};
    constexpr ByteMasks() {
        for (unsigned bits = 0; bits < 256; ++bits)
            for (unsigned k = 0; k < 8; ++k)
                if (bits & (0x80u >> k))
                    of[bits] |= std::uint64_t{0xFF} << (std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k);
    }
    constexpr std::uint64_t operator[](unsigned bits) const { return of[bits]; }
};
constexpr ByteMasks byte_mask;

void draw_bitmap(int x, int y, const unsigned char* text) {
    const TextBox box = text_box(settings, reinterpret_cast<const char*>(text));
    const std::int64_t n = box.width / font::bitmap_width;
    if (n == 0) return;
    const Frame f = place(x, y, box);
    if (!f.visible(0, n * font::bitmap_width - 1, 0, font::bitmap_height - 1)) return;
    count_draw();  // one drawing call, like a line
    const std::uint8_t c = static_cast<std::uint8_t>(getcolor() & 7);
    std::uint8_t(&px)[height][width] = screen().px;
    std::int64_t u0 = 0;
    for (const unsigned char* p = text; *p; ++p) {
        if (!is_text(*p)) continue;
        const std::int64_t u = u0;
        u0 += font::bitmap_width;
        if (!f.visible(u, u + font::bitmap_width - 1, 0, font::bitmap_height - 1)) continue;
        const std::uint8_t* rows = font::bitmap_glyphs[*p - font::bitmap_first];
        if (f.inside(u, u + font::bitmap_width - 1, 0, font::bitmap_height - 1)) {
            // The whole cell is on the screen: its pixels set without a test
            // each, a row of eight at once when the text is not turned.
            const int x0 = static_cast<int>(f.sx(u, 0)), y0 = static_cast<int>(f.sy(u, 0));
            if (f.dux == 1) {
                const std::uint64_t colour = 0x0101010101010101u * c;
                for (int r = 0; r < font::bitmap_height; ++r) {
                    const std::uint64_t mask = byte_mask[rows[r]];
                    std::uint64_t eight;
                    std::memcpy(&eight, &px[y0 + r][x0], sizeof eight);
                    eight = (eight & ~mask) | (colour & mask);
                    std::memcpy(&px[y0 + r][x0], &eight, sizeof eight);
                }
            } else {  // turned: u runs up the screen, v to the right
                for (int r = 0; r < font::bitmap_height; ++r)
                    for (unsigned bits = rows[r]; bits; bits &= bits - 1)
                        px[y0 - (font::bitmap_width - 1 - std::countr_zero(bits))][x0 + r] = c;
            }
            continue;
        }
        for (int r = 0; r < font::bitmap_height; ++r) {
            const unsigned bits = rows[r];
            if (!bits) continue;
            for (int k = 0; k < font::bitmap_width; ++k) {
                if (!(bits & (0x80u >> k))) continue;
                const std::int64_t sx = f.sx(u + k, r), sy = f.sy(u + k, r);
                if (sx >= 0 && sx < width && sy >= 0 && sy < height) px[sy][sx] = c;
            }
        }
    }
}

void draw_stroked(int x, int y, const unsigned char* text) {
    const TextBox box = text_box(settings, reinterpret_cast<const char*>(text));
    if (box.width <= 0) return;
    const std::int64_t units = stroke_units(text);
    const Frame f = place(x, y, box);
    // v of a font y: the baseline lies on the box's bottom row.
    const std::int64_t base = stroke_box_rows - 1;
    if (!f.visible(stroke_px(font::stroke_min_x), stroke_px(units + font::stroke_max_x),
                   base + stroke_px(font::stroke_min_y), base + stroke_px(font::stroke_max_y)))
        return;
    std::int64_t at = 0;  // left margin of the glyph, font units
    for (const unsigned char* p = text; *p; ++p) {
        if (!is_text(*p)) continue;
        const font::StrokeGlyph& g = font::stroke_glyphs[*p - font::stroke_first];
        const std::int64_t left = at;
        at += g.advance;
        if (!f.visible(stroke_px(left + font::stroke_min_x), stroke_px(left + font::stroke_max_x),
                       base + stroke_px(font::stroke_min_y), base + stroke_px(font::stroke_max_y)))
            continue;
        // Every point lies within a glyph that is partly on the screen, so
        // its screen position is near the screen and fits an int. Each stroke
        // has two points or more.
        int px = 0, py = 0;
        bool pen_down = false;
        for (int i = 0; i < g.count; ++i) {
            const std::int8_t* pt = font::stroke_points[g.first + i];
            if (pt[0] == font::stroke_pen_up) {
                pen_down = false;
                continue;
            }
            const std::int64_t u = point_px(left + pt[0]), v = base + point_px(pt[1]);
            const int qx = static_cast<int>(f.sx(u, v)), qy = static_cast<int>(f.sy(u, v));
            if (pen_down) line(px, py, qx, qy);
            px = qx;
            py = qy;
            pen_down = true;
        }
    }
}

}  // namespace

void settextstyle(int font, int direction, int size) {
    settings.font = font;
    settings.direction = direction;
    settings.size = size;
}

void settextjustify(int horiz, int vert) {
    settings.horiz = horiz;
    settings.vert = vert;
}

TextSettings gettextsettings() { return settings; }

TextBox text_box(const TextSettings& style, const char* text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text ? text : "");
    TextBox box{0, 0, 0, 0};
    if (style.font == 2) box.width = stroke_px(stroke_units(bytes)), box.height = stroke_box_rows;
    else box.width = text_bytes(bytes) * font::bitmap_width, box.height = font::bitmap_height;
    if (box.width <= 0) return TextBox{0, box.height, 0, 0};
    if (style.horiz == 1) box.left = -(box.width / 2);
    else if (style.horiz == 2) box.left = -(box.width - 1);
    if (style.vert == 1) box.top = -(box.height / 2);
    else if (style.vert == 0) box.top = -(box.height - 1);
    return box;
}

// Font 2 is the stroked face; every other font number draws the bitmap face.
// Direction 1 reads upward, every other value left to right. Horizontal
// justification 1 centre, 2 right, others left; vertical 0 bottom, 1 centre,
// others top.
void outtextxy(int x, int y, const char* text) {
    if (!text) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (settings.font == 2) draw_stroked(x, y, bytes);
    else draw_bitmap(x, y, bytes);
}

void swap_text_settings(TextSettings& other) { std::swap(settings, other); }

}  // namespace gfx
