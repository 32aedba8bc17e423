// The pen view read back by Ghostscript (PDF, PostScript) and librsvg (SVG):
// known lines at their millimetre positions within half a pen width (0.175
// mm), the frame's size and place on the sheet, text boxes, and inks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "gfx/font_stroke.h"
#include "pages.h"
#include "pen_fixtures.h"

using e2e::Image;
using e2e::Sandbox;
using namespace pages;

namespace {

constexpr int fine_dpi = 300;
constexpr double half_pen = 0.175;  // mm, also the pen's radius
// Ghostscript inks every pixel a stroke touches: a width may gain a pixel at
// each side.
constexpr double width_slack = 2 * 25.4 / fine_dpi;

bool inked(std::uint32_t c) {  // darker than mid-grey in any channel pair: ink, not paper
    const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    return r + g + b < 3 * 200;
}

// The rendered sheet in millimetres, and the frame's place on it: plot (0, 0)
// to (2500, 1800) is 250 x 180 mm, centred, 0.1 mm a plot unit, y up.
struct Sheet {
    const Image& im;
    double dpi;
    double w_mm() const { return im.width * 25.4 / dpi; }
    double h_mm() const { return im.height * 25.4 / dpi; }
    double x_mm(double x) const { return (w_mm() - 250) / 2 + x * 0.1; }  // from the left
    double y_mm(double y) const { return h_mm() - ((h_mm() - 180) / 2 + y * 0.1); }  // from the top
    int col(double x) const { return static_cast<int>(x_mm(x) / 25.4 * dpi); }
    int row(double y) const { return static_cast<int>(y_mm(y) / 25.4 * dpi); }
    double mm(double px_edge) const { return px_edge * 25.4 / dpi; }
};

struct InkRun {
    double from, to;  // mm, outer edges of the ink
    double centre() const { return (from + to) / 2; }
};

// Ink runs along a row (across columns) or a column (across rows).
std::vector<InkRun> runs(const Sheet& s, bool along_row, int at) {
    std::vector<InkRun> out;
    const int n = along_row ? s.im.width : s.im.height;
    int start = -1;
    for (int i = 0; i <= n; ++i) {
        const bool ink = i < n && inked(along_row ? s.im.at(i, at) : s.im.at(at, i));
        if (ink && start < 0) start = i;
        if (!ink && start >= 0) {
            out.push_back({s.mm(start), s.mm(i)});
            start = -1;
        }
    }
    return out;
}

// The run nearest to a place (mm).
InkRun nearest(const std::vector<InkRun>& rs, double mm) {
    InkRun best{1e9, 1e9};
    for (const InkRun& r : rs)
        if (std::fabs(r.centre() - mm) < std::fabs(best.centre() - mm)) best = r;
    return best;
}

std::vector<Image> render_view(const Sandbox& sb, const std::string& file) {
    if (!file.ends_with(".svg")) return render(sb, file, fine_dpi);
    return {render_svg(sb, file, fine_dpi)};
}

}  // namespace

TEST(PenView, KnownLinesAtTheirMillimetres) {
    struct Case {
        std::vector<std::string> args;
        const char* file;
        double w_mm, h_mm;
    } cases[] = {
        {{"--pen", "-o", "pen.pdf"}, "pen.pdf", 842 / 72.0 * 25.4, 595 / 72.0 * 25.4},
        {{"--pen", "--paper", "letter", "-o", "pen.pdf"}, "pen.pdf", 279.4, 215.9},
        {{"--pen", "-o", "pen.ps"}, "pen.ps", 842 / 72.0 * 25.4, 595 / 72.0 * 25.4},
        {{"-o", "pen.svg"}, "pen.svg", 842 / 72.0 * 25.4, 595 / 72.0 * 25.4},
        {{"--paper=letter", "-o", "pen.svg"}, "pen.svg", 279.4, 215.9},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        Sandbox sb;
        sb.write("plot.plt", pen_fixtures::known_lines);
        std::vector<std::string> args = c.args;
        args.push_back("plot.plt");
        const auto r = sb.run(args, "");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<Image> pages = render_view(sb, c.file);
        ASSERT_EQ(pages.size(), 1u);
        const Sheet s{pages[0], fine_dpi};
        EXPECT_NEAR(s.w_mm(), c.w_mm, 0.2);
        EXPECT_NEAR(s.h_mm(), c.h_mm, 0.2);

        // The frame: 250 x 180 mm between the centres of its lines, centred.
        const std::vector<InkRun> across = runs(s, true, s.row(1300));
        ASSERT_GE(across.size(), 3u);
        EXPECT_NEAR(across.front().centre(), s.x_mm(0), half_pen);
        EXPECT_NEAR(across.back().centre(), s.x_mm(2500), half_pen);
        EXPECT_NEAR(across.back().centre() - across.front().centre(), 250, half_pen);
        EXPECT_NEAR(across.front().centre(), s.w_mm() - across.back().centre(), half_pen);
        const std::vector<InkRun> down = runs(s, false, s.col(2200));
        ASSERT_GE(down.size(), 3u);
        EXPECT_NEAR(down.front().centre(), s.y_mm(1800), half_pen);
        EXPECT_NEAR(down.back().centre(), s.y_mm(0), half_pen);
        EXPECT_NEAR(down.back().centre() - down.front().centre(), 180, half_pen);
        // Lines 0.35 mm wide.
        EXPECT_NEAR(down.front().to - down.front().from, 0.35, width_slack);

        // The line across: its centre, and its round ends a pen radius beyond.
        const InkRun h = nearest(runs(s, false, s.col(1250)), s.y_mm(500));
        EXPECT_NEAR(h.centre(), s.y_mm(500), half_pen);
        EXPECT_NEAR(h.to - h.from, 0.35, width_slack);
        const InkRun h_len = nearest(runs(s, true, s.row(500)), s.x_mm(1250));
        EXPECT_NEAR(h_len.from, s.x_mm(500) - half_pen, half_pen);
        EXPECT_NEAR(h_len.to, s.x_mm(2000) + half_pen, half_pen);
        // The line up.
        EXPECT_NEAR(nearest(runs(s, true, s.row(1000)), s.x_mm(1000)).centre(), s.x_mm(1000), half_pen);
        // The dot: a round spot of the pen's width.
        const InkRun dot_x = nearest(runs(s, true, s.row(1200)), s.x_mm(1500));
        const InkRun dot_y = nearest(runs(s, false, s.col(1500)), s.y_mm(1200));
        EXPECT_NEAR(dot_x.centre(), s.x_mm(1500), half_pen);
        EXPECT_NEAR(dot_y.centre(), s.y_mm(1200), half_pen);
        EXPECT_NEAR(dot_x.to - dot_x.from, 0.35, width_slack);
        EXPECT_NEAR(dot_y.to - dot_y.from, 0.35, width_slack);
        // The far line runs to the sheet's edge, unwrapped, in blue ink.
        const InkRun far = nearest(runs(s, true, s.row(900)), s.w_mm() - 1);
        EXPECT_NEAR(far.from, s.x_mm(100) - half_pen, half_pen);
        EXPECT_NEAR(far.to, s.w_mm(), 0.1);
        const std::uint32_t blue = s.im.at(s.im.width - 3, s.row(900));
        EXPECT_TRUE((blue & 0xFF) > 0x80 && (blue >> 16) < 0x40) << std::hex << blue;
    }
}

// Coordinates far beyond any sheet, and ones that are not numbers, neither
// wrap nor break the page: the line through them is cut at the edges.
TEST(PenView, FarOffCoordinatesAreCutAtTheEdge) {
    Sandbox sb;
    sb.write("plot.plt", pen_fixtures::far_off);  // blue through (0, 0) and (-100, 100)
    const auto r = sb.run({"--pen", "-o", "far.pdf", "plot.plt"}, "");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Image> pages = render(sb, "far.pdf", fine_dpi);
    ASSERT_EQ(pages.size(), 1u);
    const Sheet s{pages[0], fine_dpi};
    const std::vector<InkRun> row = runs(s, true, s.row(900));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_NEAR(row[0].from, 0, 0.1);
    EXPECT_NEAR(row[0].to, s.w_mm(), 0.1);
    const std::vector<InkRun> diagonal = runs(s, true, s.row(100));
    EXPECT_NEAR(nearest(diagonal, s.x_mm(-100)).centre(), s.x_mm(-100), half_pen * 1.5);
    const std::uint32_t blue = s.im.at(s.col(-100), s.row(100));
    EXPECT_TRUE((blue & 0xFF) > 0x80 && (blue >> 16) < 0x40) << std::hex << blue;
}

namespace {

// Extent in font units of a glyph's points across the text.
void glyph_extent(char c, int* min_x, int* max_x) {
    const auto& g = gfx::font::stroke_glyphs[c - gfx::font::stroke_first];
    *min_x = 127, *max_x = -127;
    for (int i = 0; i < g.count; ++i) {
        const std::int8_t* p = gfx::font::stroke_points[g.first + i];
        if (p[0] == gfx::font::stroke_pen_up) continue;
        *min_x = std::min<int>(*min_x, p[0]);
        *max_x = std::max<int>(*max_x, p[0]);
    }
}

int advance(char c) { return gfx::font::stroke_glyphs[c - gfx::font::stroke_first].advance; }

}  // namespace

// Text " HH" at (1000, 1000), in the faces, directions and justifications
// of the screen, its strokes through the centres of the pixels the screen
// draws them in, each pixel the plot units it covers (601/2750 columns and
// 401/1980 rows a unit): the stroked face at a third of a pixel a font unit,
// capitals from the box's top row to its bottom row (8 rows); the bitmap
// face's capitals each in their 8 x 16 cell where the bitmap face has
// them, columns 0 to 6 and rows 2 to 11. It takes the colour of the last
// line drawn (yellow), not of the pen selected since (cyan).
TEST(PenView, TextBoxesAsOnTheScreen) {
    const double column_units = 2750.0 / 601.0, row_units = 1980.0 / 401.0;
    int h_min, h_max;
    glyph_extent('H', &h_min, &h_max);
    struct Case {
        const char* setup;
        bool stroked;
        int direction, horiz, vert;  // 0 / 1; 0 left 2 right; 0 bottom 2 top
    } cases[] = {
        {"S2\n", true, 0, 0, 0},
        {"S4\n", false, 0, 0, 0},
        {"Q1\nS2\n", true, 1, 0, 0},
        {"Q1\nS5\n", false, 1, 0, 0},
        {"Q2\nS2\n", true, 0, 2, 2},
        {"Q2\nS4\n", false, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        Sandbox sb;
        sb.write("plot.plt", pen_fixtures::text(c.setup));
        const auto r = sb.run({"--pen", "-o", "text.pdf", "plot.plt"}, "", {"PLOTVIEW_INKS=screen"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<Image> pages = render(sb, "text.pdf", fine_dpi);
        ASSERT_EQ(pages.size(), 1u);
        const Sheet s{pages[0], fine_dpi};
        // The stroke centres' extent, in plot units, from the yellow and cyan ink near the point.
        int l = s.im.width, t = s.im.height, rr = -1, b = -1, cyan = 0;
        for (int y = s.row(1300); y < s.row(700); ++y)
            for (int x = s.col(700); x < s.col(1300); ++x) {
                cyan += s.im.at(x, y) == 0x00FFFF;
                if (s.im.at(x, y) != 0xFFFF00) continue;
                l = std::min(l, x), rr = std::max(rr, x), t = std::min(t, y), b = std::max(b, y);
            }
        ASSERT_GE(rr, 0) << "no yellow text";
        EXPECT_EQ(cyan, 0);
        const double left_mm = s.mm(l) + half_pen, right_mm = s.mm(rr + 1) - half_pen;
        const double top_mm = s.mm(t) + half_pen, bottom_mm = s.mm(b + 1) - half_pen;
        // Expected stroke centres in pixels of the text's frame (u along, v
        // down across), from the point's pixel; the box's width and height
        // in pixels, and its justification as on the screen.
        const double width = c.stroked ? std::round((advance(' ') + 2 * advance('H')) / 3.0) : 24;
        const double height = c.stroked ? 8 : 16;
        const double left = c.horiz == 2 ? -(width - 1) : 0, top = c.vert == 2 ? 0 : -(height - 1);
        const double u0 = left + (c.stroked ? (advance(' ') + h_min) / 3.0 : 8);
        const double u1 = left + (c.stroked ? (advance(' ') + advance('H') + h_max) / 3.0 : 22);
        const double v0 = top + (c.stroked ? 0 : 2), v1 = top + (c.stroked ? 7 : 11);
        double x0, x1, y0, y1;  // plot units
        if (c.direction == 0) {
            x0 = 1000 + u0 * column_units, x1 = 1000 + u1 * column_units;
            y0 = 1000 - v1 * row_units, y1 = 1000 - v0 * row_units;
        } else {  // reading upward: u up the screen, v to the right (the top faces left)
            x0 = 1000 + v0 * column_units, x1 = 1000 + v1 * column_units;
            y0 = 1000 + u0 * row_units, y1 = 1000 + u1 * row_units;
        }
        EXPECT_NEAR(left_mm, s.x_mm(x0), half_pen);
        EXPECT_NEAR(right_mm, s.x_mm(x1), half_pen);
        EXPECT_NEAR(bottom_mm, s.y_mm(y0), half_pen);
        EXPECT_NEAR(top_mm, s.y_mm(y1), half_pen);
    }
}

// Every pen's ink in the pen view: the printing inks stand out from white
// paper by 3:1 in their screen hue; screen and mono as named.
TEST(PenView, InkOfEveryPen) {
    // Pen J1..J7 and the screen colour number each draws in.
    const int colour_of_pen[8] = {0, 7, 6, 3, 2, 5, 4, 1};
    const std::string plot = pen_fixtures::every_pen();
    for (const char* inks : {"", "screen", "mono"}) {
        SCOPED_TRACE(inks);
        Sandbox sb;
        sb.write("plot.plt", plot);
        const auto r = sb.run({"--pen", "-o", "inks.pdf", "plot.plt"}, "",
                              {std::string("PLOTVIEW_INKS=") + inks});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<Image> pages = render(sb, "inks.pdf", fine_dpi);
        ASSERT_EQ(pages.size(), 1u);
        const Sheet s{pages[0], fine_dpi};
        InkMap seen{{paper, paper, paper, paper, paper, paper, paper, paper}};
        for (int pen = 1; pen <= 7; ++pen) {
            const InkRun line = nearest(runs(s, false, s.col(1250)), s.y_mm(200 * pen));
            const int y = static_cast<int>(line.centre() / 25.4 * fine_dpi);
            seen.of[colour_of_pen[pen]] = s.im.at(s.col(1250), y);
        }
        if (std::string(inks).empty()) {
            expect_printing_inks(seen);
        } else {
            const InkMap& want = std::string(inks) == "screen" ? exact_inks : mono_inks;
            for (int i = 0; i < 8; ++i) EXPECT_EQ(seen.of[i], want.of[i]) << i;
        }
    }
}
