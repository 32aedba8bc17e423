// Plot state, pen motion, marks and axes, run in process through the reader
// and the command table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "commands/plot_state.h"
#include "fresh_run.h"
#include "gfx/graphics.h"
#include "random_plots.h"
#include "run/command_table.h"
#include "run/reader/reader.h"
#include "run/run_driver.h"
#include "screen/screen.h"

using namespace pv;

namespace {

using Pixel = std::pair<int, int>;

void run_plot(const std::string& text) { fresh::run(text); }

// Pixels drawn besides the frame, with their colour.
std::set<std::pair<Pixel, int>> plot_pixels() {
    std::set<std::pair<Pixel, int>> out;
    for (int y = 0; y < gfx::height; ++y)
        for (int x = 0; x < gfx::width; ++x) {
            const int v = gfx::screen().px[y][x];
            if (v && !fresh::on_frame(x, y)) out.insert({{x, y}, v});
        }
    return out;
}

int colour_at(double x, double y) { return gfx::screen().px[int_y(y)][int_x(x)]; }

constexpr int yellow = 6, white = 7, cyan = 3, red = 4, magenta = 5;

}  // namespace

TEST(Pens, ColoursOfLines) {
    struct Case {
        const char* plot;
        int colour;
    } cases[] = {
        {"M1000,1000\nD1000,1000\n", yellow},         // pen 2 at the start
        {"C\nM1000,1000\nD1000,1000\n", white},       // reset selects pen 1
        {"J3\nM1000,1000\nD1000,1000\n", cyan},
        {"J6\nD1,1\nJ0\nM1000,1000\nD1000,1000\n", red},  // J0 keeps the colour
        {"J5\nD1,1\nJ9\nM1000,1000\nD1000,1000\n", magenta},
        {"J5\nD1,1\nJ\nM1000,1000\nD1000,1000\n", magenta},  // J alone is pen 0
        {"L5\nM1000,1000\nD1000,1000\n", yellow},
    };
    for (const auto& c : cases) {
        run_plot(c.plot);
        EXPECT_EQ(colour_at(1000, 1000), c.colour) << c.plot;
    }
}

TEST(Pens, LineTypeStaysSolid) {
    run_plot("L5\nM500,1000\nD1500,1000\n");
    for (int x = int_x(500); x <= int_x(1500); ++x) EXPECT_EQ(gfx::screen().px[int_y(1000)][x], yellow);
}

TEST(Motion, StopMarkersAndMoves) {
    struct Case {
        const char* plot;
        double xc, yc;
    } cases[] = {
        {"M10,20\nM*,100\n", 10, 20},
        {"M10,20\nM100,200,*\n", 10, 20},
        {"M10,20\nM 5,6\n", 5, 6},                      // " *" is not a marker; " 5" converts
        {"M10,20\nR*,10\n", 10, 30},
        {"M10,20\nR5,5,*\n", 15, 25},                   // no marker test for R
        {"M10,20\nH\n", 0, 0},
        {"M10,20\nD100,100,*,5,300,300\n", 100, 100},
        {"M10,20\nI10,10,10,10\n", 30, 40},
        {"M10,20\nI*,10\n", 10, 20},
        {"D100,100,200,100,200,200\n", 200, 200},
    };
    for (const auto& c : cases) {
        run_plot(c.plot);
        EXPECT_EQ(ps.xc, c.xc) << c.plot;
        EXPECT_EQ(ps.yc, c.yc) << c.plot;
    }
}

TEST(Motion, RelativeSumUsesTheUnroundedValue) {
    // 0.1 + 0.2 summed in extended precision from the extended 0.2.
    run_plot("M0.1,0\nR0.2,0\n");
    const long double expected = static_cast<long double>(0.1) + 0.2L;
    EXPECT_EQ(ps.xc, static_cast<double>(expected));
}

TEST(Motion, DrawStopsAtTheMarker) {
    run_plot("M500,500\nD1000,500,*,5,2000,1500\n");
    const auto px = plot_pixels();
    EXPECT_EQ(px.size(), static_cast<std::size_t>(int_x(1000) - int_x(500) + 1));
}

TEST(Motion, BareDrawOnAFreshRunGoesToTheOrigin) {
    // Both slots are empty on a fresh run: a line from the pen to (0, 0),
    // here a single yellow pixel over the frame's corner.
    run_plot("D\n");
    EXPECT_EQ(ps.xc, 0);
    EXPECT_EQ(ps.yc, 0);
    EXPECT_EQ(colour_at(0, 0), yellow);
    // After M, slot 1 holds the M line's y: D pairs slot 0 (a line feed) with it.
    run_plot("M1000,1000\nD\n");
    EXPECT_EQ(ps.xc, 0);
    EXPECT_EQ(ps.yc, 1000);
    EXPECT_EQ(colour_at(500, 1000), yellow);
}

TEST(Motion, HomeDrawsNothing) {
    run_plot("M1000,1000\nH\n");
    EXPECT_TRUE(plot_pixels().empty());
    run_plot("M1000,1000\nH\nD100,0\n");
    EXPECT_EQ(colour_at(50, 0), yellow);  // the next line starts at the origin
}

TEST(Motion, OddFieldCountPairsWithLeftOverSlot) {
    // The second line has three fields; slot 3 still holds 900 from the first.
    run_plot("M1,2,3,900\nM100,100\nD200,200,300\n");
    EXPECT_EQ(ps.xc, 300);
    EXPECT_EQ(ps.yc, 900);
}

TEST(Mark, HalfSizeFollowsCharacterSize) {
    struct Case {
        const char* plot;
        double half;
    } cases[] = {{"N\n", 1}, {"A\nN\n", 0}, {"S9\nN\n", 2}, {"S14\nN\n", 3}, {"S-6\nN\n", -1}};
    for (const auto& c : cases) {
        run_plot(std::string("M1000,1000\n") + c.plot);
        EXPECT_EQ(ps.dx, c.half) << c.plot;
        EXPECT_EQ(ps.dy, c.half) << c.plot;
        EXPECT_EQ(ps.xc, 1000);
    }
    run_plot("M1000,1000\nA\nN\n");
    EXPECT_EQ(plot_pixels().size(), 1u);
}

namespace {

// Expected pixels of a vertical axis from (x, y0) with the given steps.
std::set<Pixel> vertical_axis(double x, double y0, double q, int r) {
    std::set<Pixel> out;
    const double d = 21.854545454545455;
    auto tick = [&](double y) {
        for (int c = int_x(x - d); c <= int_x(x + d); ++c) out.insert({c, int_y(y)});
    };
    tick(y0);
    double y = y0;
    for (int i = 0; i < r; ++i) {
        const double next = y + q;
        const int ra = int_y(y), rb = int_y(next);
        for (int row = std::min(ra, rb); row <= std::max(ra, rb); ++row) out.insert({int_x(x), row});
        y = next;
        tick(y);
    }
    return out;
}

std::set<Pixel> horizontal_axis(double x0, double y, double q, int r) {
    std::set<Pixel> out;
    const double d = 20.252525252525253;
    auto tick = [&](double x) {
        for (int row = int_y(y + d); row <= int_y(y - d); ++row) out.insert({int_x(x), row});
    };
    tick(x0);
    double x = x0;
    for (int i = 0; i < r; ++i) {
        const double next = x + q;
        for (int c = std::min(int_x(x), int_x(next)); c <= std::max(int_x(x), int_x(next)); ++c)
            out.insert({c, int_y(y)});
        x = next;
        tick(x);
    }
    return out;
}

std::set<Pixel> positions() {
    std::set<Pixel> out;
    for (const auto& p : plot_pixels()) out.insert(p.first);
    return out;
}

}  // namespace

TEST(Axis, PixelsAndPen) {
    struct Case {
        const char* line;
        bool vertical;
        double q;
        int r;
        double xc, yc;  // pen afterwards, from (1000, 800)
    } cases[] = {
        {"X0,100,5\n", true, 100, 5, 1000, 1300},
        {"X1,50,4\n", false, 50, 4, 1200, 800},
        {"X3,300,3\n", false, 100, 3, 1300, 800},
        {"X2,300,0\n", true, 300, 0, 1000, 800},
        {"X4,100,2\n", true, 100, 2, 1000, 1000},
        {"X0,-100,3\n", true, -100, 3, 1000, 500},
        {"X-2,100,1\n", true, 100, 1, 1000, 900},
    };
    for (const auto& c : cases) {
        run_plot(std::string("M1000,800\n") + c.line);
        const auto want = c.vertical ? vertical_axis(1000, 800, c.q, c.r)
                                     : horizontal_axis(1000, 800, c.q, c.r);
        EXPECT_EQ(positions(), want) << c.line;
        EXPECT_EQ(ps.xc, c.xc) << c.line;
        EXPECT_EQ(ps.yc, c.yc) << c.line;
    }
}

TEST(Axis, NegativeOddKindDrawsNothing) {
    run_plot("M1000,800\nX-1,100,5\n");
    EXPECT_TRUE(plot_pixels().empty());
    EXPECT_EQ(ps.yc, 800);
    EXPECT_EQ(ps.dx, 0);
}

TEST(Axis, MissingStepCountReadsTheLeftOverSlot) {
    run_plot("M1000,800\nX0,100\n");  // fresh run: slot 2 is empty, r is 0
    EXPECT_EQ(positions(), vertical_axis(1000, 800, 100, 0));
    run_plot("M1,2,3\nM1000,800\nX0,100\n");  // slot 2 still holds 3
    EXPECT_EQ(ps.yc, 1100);
}

// "B" and "T" (pitch and speed, a pen plotter's settings) change nothing
// that is drawn or kept: after any plot and with any fields, their handlers
// leave the plot state, the screen and the renderer's settings as they were.
TEST(Settings, PitchAndSpeedHaveNoEffect) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        fixtures::Text text(seed);
        fresh::run(fixtures::random_plot(seed, 60));
        for (const signed char command : {'B', 'T'}) {
            std::string line(1, static_cast<char>(command));
            for (int f = 0, n = text.pick(5); f < n; ++f) {
                if (f) line += ',';
                line += text.number();
            }
            static std::string source;
            source = line + "\n";
            pv::open_source(reinterpret_cast<const unsigned char*>(source.data()), source.size());
            ASSERT_EQ(pv::read_next(), pv::ReadResult::line);
            ASSERT_EQ(pv::comand, command);
            const pv::PlotState before = pv::ps;
            static gfx::Screen screen_before;
            screen_before = gfx::screen();
            const gfx::TextSettings text_before = gfx::gettextsettings();
            const int colour_before = gfx::getcolor();
            const pv::Handler handler = pv::find_handler(command);
            ASSERT_NE(handler, nullptr);
            handler();
            EXPECT_EQ(std::memcmp(&before, &pv::ps, sizeof before), 0) << line;
            EXPECT_EQ(std::memcmp(&screen_before, &gfx::screen(), sizeof screen_before), 0) << line;
            const gfx::TextSettings text_after = gfx::gettextsettings();
            EXPECT_EQ(std::memcmp(&text_before, &text_after, sizeof text_before), 0) << line;
            EXPECT_EQ(gfx::getcolor(), colour_before) << line;
        }
    }
}
