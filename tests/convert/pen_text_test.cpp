// The pen view's text in the screen's box: seeded random texts in both faces
// and rotations 0, 1 and 2 at random places, one a page, written as PDF, PS
// and SVG and read back by Ghostscript and librsvg. The ink's bounding box,
// in plot units, matches the box the screen's text takes within half a
// character cell on every side; the screen's own ink (its PNG) is held to
// the same box, so the box worked out here is the screen's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "e2e_support.h"
#include "gfx/font_stroke.h"
#include "pages.h"

using e2e::Image;
using e2e::Sandbox;

namespace {

constexpr double column_scale = 601.0 / 2750, row_scale = 401.0 / 1980;  // pixels a plot unit
constexpr int render_dpi = 200;

// A rectangle in plot units, y up.
struct Box {
    double left, bottom, right, top;
};

struct Case {
    int scale, rotation;  // the S and Q codes: S2 the stroked face, S4 the bitmap face
    double x, y;
    std::string text;
    bool stroked() const { return scale < 4; }
    bool upward() const { return rotation == 1; }
};

int advance_units(const std::string& text) {
    int units = 0;
    for (unsigned char c : text) units += gfx::font::stroke_glyphs[c - gfx::font::stroke_first].advance;
    return units;
}

// The screen's text box, in whole pixels, from the point's pixel: 8 x 16
// cells for the bitmap face; for the stroked face its advances at a third of
// a pixel a unit (rounded) by 8 rows, capitals to baseline. Rotations 0 and 1
// put the box's bottom-left pixel on the point, reading right or upward (the
// text's top facing left); rotation 2 its top-right pixel. The pixel's plot
// units are those that map to it.
Box screen_box(const Case& c) {
    const long width = c.stroked() ? (2L * advance_units(c.text) + 3) / 6 : 8L * static_cast<long>(c.text.size());
    const long height = c.stroked() ? 8 : 16;
    const long col = static_cast<long>((c.x + 125) * column_scale);
    const long row = static_cast<long>(400 - (c.y + 90) * row_scale);
    // Along (u) and down across (v) the text, relative to the point's pixel.
    const long u0 = c.rotation == 2 ? -(width - 1) : 0, u1 = u0 + width - 1;
    const long v0 = c.rotation == 2 ? 0 : -(height - 1), v1 = v0 + height - 1;
    long c0, c1, r0, r1;
    if (c.upward()) c0 = col + v0, c1 = col + v1, r0 = row - u1, r1 = row - u0;
    else c0 = col + u0, c1 = col + u1, r0 = row + v0, r1 = row + v1;
    return {c0 / column_scale - 125, (399 - r1) / row_scale - 90, (c1 + 1) / column_scale - 125,
            (400 - r0) / row_scale - 90};
}

// Half a character cell, in plot units, along x and y: the bitmap face's
// cell is 8 x 16 pixels, the stroked face's an "A" (6 columns) by its box's
// 8 rows; reading upward the cell turns with the text.
void half_cell(const Case& c, double* dx, double* dy) {
    const double along = c.stroked() ? 3 : 4, across = c.stroked() ? 4 : 8;
    *dx = (c.upward() ? across : along) / column_scale;
    *dy = (c.upward() ? along : across) / row_scale;
}

// Texts whose ink can reach their box's ends: they begin and end with a
// capital or digit that fills its cell, and hold any text bytes between.
std::vector<Case> random_cases(unsigned seed, int count) {
    std::mt19937 rng(seed);
    const std::string wide = "ABCDEFGHKLMNOPRSTUVWXYZ0234567890";
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Case> cases;
    for (int i = 0; i < count; ++i) {
        Case c{i % 2 ? 4 : 2, i / 2 % 3, 0, 0, {}};
        const int length = pick(1, 24);
        for (int k = 0; k < length; ++k)
            c.text += k == 0 || k == length - 1 ? wide[pick(0, static_cast<int>(wide.size()) - 1)]
                                                : static_cast<char>(pick(0x20, 0x7F));
        Box b{};
        do {  // a place where the whole box lies in the frame
            c.x = pick(0, 250000) / 100.0, c.y = pick(0, 180000) / 100.0;
            b = screen_box(c);
        } while (b.left < 0 || b.bottom < 0 || b.right > 2500 || b.top > 1800);
        cases.push_back(c);
    }
    return cases;
}

// One page a case: a yellow dot off the frame gives the text its colour.
std::string plot_of(const std::vector<Case>& cases) {
    std::string plot;
    for (const Case& c : cases) {
        if (!plot.empty()) plot += "/\n";
        plot += "J2\nM-150,-120\nD-150,-120\nS" + std::to_string(c.scale) + "\nQ" +
                std::to_string(c.rotation) + "\nM" + std::to_string(c.x) + "," + std::to_string(c.y) +
                "\nP" + c.text + "\n";
    }
    return plot;
}

bool yellow(std::uint32_t rgb) {  // more yellow ink than paper in the pixel
    return (rgb >> 16 & 0xFF) > 160 && (rgb >> 8 & 0xFF) > 160 && (rgb & 0xFF) < 128;
}

// The yellow ink's outer edges on a rendered sheet, in plot units, leaving
// out the dot: the frame (250 x 180 mm, 0.1 mm a unit) centred on the sheet.
Box ink_box(const Image& im, double dpi) {
    const double mm_px = 25.4 / dpi, w_mm = im.width * mm_px, h_mm = im.height * mm_px;
    auto plot_x = [&](double px) { return (px * mm_px - (w_mm - 250) / 2) * 10; };
    auto plot_y = [&](double py) { return (h_mm - py * mm_px - (h_mm - 180) / 2) * 10; };
    int l = im.width, t = im.height, r = -1, b = -1;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            if (!yellow(im.at(x, y)) || std::hypot(plot_x(x) + 150, plot_y(y) + 120) < 10) continue;
            l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        }
    if (r < 0) return {0, 0, -1, -1};
    return {plot_x(l), plot_y(b + 1), plot_x(r + 1), plot_y(t)};
}

// The screen's yellow ink, each pixel as the plot units that map to it.
Box screen_ink(const Image& im) {
    int l = im.width, t = im.height, r = -1, b = -1;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            if (im.at(x, y) == 0xFFFF00) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    if (r < 0) return {0, 0, -1, -1};
    return {l / column_scale - 125, (399 - b) / row_scale - 90, (r + 1) / column_scale - 125,
            (400 - t) / row_scale - 90};
}

void expect_matches(const Box& ink, const Case& c, const char* what) {
    SCOPED_TRACE(std::string(what) + ": S" + std::to_string(c.scale) + " Q" + std::to_string(c.rotation) +
                 " at " + std::to_string(c.x) + "," + std::to_string(c.y) + " text \"" + c.text + "\"");
    ASSERT_LE(ink.left, ink.right) << "no ink";
    const Box want = screen_box(c);
    double dx, dy;
    half_cell(c, &dx, &dy);
    EXPECT_NEAR(ink.left, want.left, dx);
    EXPECT_NEAR(ink.right, want.right, dx);
    EXPECT_NEAR(ink.bottom, want.bottom, dy);
    EXPECT_NEAR(ink.top, want.top, dy);
    if (c.stroked()) return;
    // The bitmap face's characters keep to their cells: along the text the
    // ink stays in the box, give or take the pen and a pixel's placing.
    if (c.upward()) {
        EXPECT_GE(ink.bottom, want.bottom - 1 / row_scale);
        EXPECT_LE(ink.top, want.top + 1 / row_scale);
    } else {
        EXPECT_GE(ink.left, want.left - 1 / column_scale);
        EXPECT_LE(ink.right, want.right + 1 / column_scale);
    }
}

}  // namespace

// The 36 random texts in three groups, each in one of the outputs, one test
// each: the pen view's PDF, PostScript and SVG, and the screen itself.
class PenTextBoxes : public testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(PenTextBoxes, RandomTextsTakeTheScreensBox) {
    const auto [format, group] = GetParam();
    const std::vector<Case> all = random_cases(20270104, 36);
    const std::vector<Case> cases(all.begin() + group * 12, all.begin() + (group + 1) * 12);
    Sandbox sb;
    sb.write("plot.plt", plot_of(cases));
    const std::vector<std::string> env = {"PLOTVIEW_INKS=screen"};
    const std::string kind = format;
    if (kind == "pdf" || kind == "ps") {
        const std::string doc = "pen." + kind;
        const auto r = sb.run({"--pen", "-o", doc, "plot.plt"}, "", env);
        ASSERT_EQ(r.status, 0) << doc << ": " << r.err;
        const std::vector<Image> pages = pages::render(sb, doc, render_dpi);
        ASSERT_EQ(pages.size(), cases.size()) << doc;
        for (std::size_t i = 0; i < cases.size(); ++i) expect_matches(ink_box(pages[i], render_dpi), cases[i], format);
        return;
    }
    if (kind == "svg")
        ASSERT_EQ(sb.run({"--pen", "-T", "svg", "-o", "svg/", "plot.plt"}, "", env).status, 0);
    else
        ASSERT_EQ(sb.run({"-T", "png", "-o", "screen/", "plot.plt"}, "", env).status, 0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        if (kind == "svg")
            expect_matches(ink_box(pages::render_svg(sb, "svg/plot-" + n + ".svg", render_dpi), render_dpi),
                           cases[i], "svg");
        else
            expect_matches(screen_ink(e2e::read_png(sb.path("screen/plot-" + n + ".png"))), cases[i], "screen");
    }
}

INSTANTIATE_TEST_SUITE_P(PenText, PenTextBoxes,
                         testing::Combine(testing::Values("pdf", "ps", "svg", "screen"), testing::Values(0, 1, 2)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });
