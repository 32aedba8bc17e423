// A whole plot through the run driver, its reader, handlers, mapping and
// line loops, against a reference renderer written here from the plain
// algorithms: the screens must be the same to the pixel.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../support/random_plots.h"
#include "../support/reference.h"
#include "commands/plot_state.h"
#include "gfx/graphics.h"
#include "run/reader/reader.h"
#include "run/run_driver.h"
#include "run/run_lines.h"
#include "screen/screen.h"

// ---- A whole plot against a reference renderer ------------------------------------

namespace {

using fixtures::random_plot;
using fixtures::ref_map_x;
using fixtures::ref_map_y;
using fixtures::ref_real;
using fixtures::RefReader;

// Draws one plot on a pixel array of its own. run() reads the lines and moves the pen, x_line()
// picks the colour and maps both ends, walk() steps from end to end and put() clips. The pen (xc,
// yc), the line code ic and the colour carry over from line to line, so each plot needs a fresh
// object.
struct RefPlot {
    RefReader rd;
    std::uint8_t px[gfx::height][gfx::width] = {};
    int colour = 15;
    double xc = 0, yc = 0;
    std::int16_t ic = 6;

    // Only the low three bits of the colour are stored: 14 becomes 6, 15 becomes 7, and 8 becomes
    // 0, which clears the pixel.
    void put(std::int64_t x, std::int64_t y) {
        if (x >= 0 && x < gfx::width && y >= 0 && y < gfx::height)
            px[y][x] = static_cast<std::uint8_t>(colour & 7);
    }
    // Every step of the line, visible or not.
    void walk(int x1, int y1, int x2, int y2) {
        const std::int64_t dx = std::int64_t{x2} - x1, dy = std::int64_t{y2} - y1;
        const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
        const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        const bool xmaj = adx >= ady;
        const std::int64_t maj = xmaj ? adx : ady, mnr = xmaj ? ady : adx;
        // Starting err at maj, half of the 2 * maj threshold, makes the minor axis step at the
        // halfway point. From (0,0) to (4,1), err goes 4, 6, 8, so y becomes 1 at x = 2.
        std::int64_t x = x1, y = y1, err = maj;
        // The bound is inclusive so that both ends are drawn; a line whose ends coincide has maj 0
        // and still puts its one pixel.
        for (std::int64_t i = 0; i <= maj; ++i) {
            put(x, y);
            err += 2 * mnr;
            if (xmaj) x += sx; else y += sy;
            if (err >= 2 * maj) {
                err -= 2 * maj;
                if (xmaj) y += sy; else x += sx;
            }
        }
    }
    void x_line(double x1, double y1, double x2, double y2, std::int16_t code) {
        static const int number[8] = {8, 1, 4, 5, 2, 3, 14, 15};
        // A code outside 0 to 7 keeps the colour of the line before.
        if (code >= 0 && code <= 7) colour = number[code];
        std::int16_t c1, r1, c2, r2;
        // If either end has no mapping the whole line is dropped, though the colour set above
        // stays.
        if (ref_map_x(x1, &c1) && ref_map_y(y1, &r1) && ref_map_x(x2, &c2) && ref_map_y(y2, &r2))
            walk(c1, r1, c2, r2);
    }
    long double val(int k) { return ref_real(rd.arg[k]); }
    bool stop(int k) { return rd.arg[k][0] == '*'; }

    void run(const std::string& text) {
        x_line(0, 0, 2500, 0, 7);
        x_line(2500, 0, 2500, 1800, 7);
        x_line(2500, 1800, 0, 1800, 7);
        x_line(0, 1800, 0, 0, 7);
        colour = 15;
        rd.data = text;
        while (rd.next()) {
            switch (rd.comand) {
            case 'M':
                // A stop in any field cancels the whole move, so the pen stays where it was.
                for (int k = 0; k < rd.n_arg; ++k)
                    if (stop(k)) goto next_line;
                xc = static_cast<double>(val(0));
                yc = static_cast<double>(val(1));
                break;
            case 'D':
            case 'I':
                // An odd count still reads a full pair, its second value coming from whatever the
                // next slot holds. A stop ends the loop but keeps the pairs already drawn.
                for (int i = 0; i < rd.n_arg; i += 2) {
                    if (stop(i) || stop(i + 1)) break;
                    // For I, each pair is relative to the pen the previous pair left: from (0,0),
                    // I1,2,3,4 goes to (1,2), then (4,6). The sum is taken in long double and
                    // rounded to double once.
                    const double xp = rd.comand == 'D' ? static_cast<double>(val(i))
                                                       : static_cast<double>(xc + val(i));
                    const double yp = rd.comand == 'D' ? static_cast<double>(val(i + 1))
                                                       : static_cast<double>(yc + val(i + 1));
                    x_line(xc, yc, xp, yp, ic);
                    xc = xp;
                    yc = yp;
                }
                break;
            case 'R':
                xc = static_cast<double>(xc + val(0));
                yc = static_cast<double>(yc + val(1));
                break;
            case 'J':
                // J2 gives 6, the starting code; values outside 1 to 8 give a code that x_line()
                // ignores.
                ic = static_cast<std::int16_t>(8 - pv::int_value_of(rd.arg[0]));
                break;
            default:
                break;
            }
        next_line:;
        }
    }
};


}  // namespace

TEST(FastPlot, ScreenMatchesTheReferenceRenderer) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        static std::string text;
        text = random_plot(seed, 6000);
        pv::reset_reader();
        pv::ps = pv::initial_plot_state;
        gfx::initgraph(1, 0, "");
        pv::init_page();
        pv::open_source(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        ASSERT_TRUE(pv::run_lines());

        static RefPlot ref;
        // The static object is constructed only once, so this assignment clears the previous
        // seed's pixels, pen and line code.
        ref = RefPlot{};
        ref.run(text);
        // Differences are counted, not asserted one by one, so a bad seed gives one failure and
        // the later seeds still run.
        int differ = 0, lit = 0;
        for (int y = 0; y < gfx::height; ++y)
            for (int x = 0; x < gfx::width; ++x) {
                differ += gfx::screen().px[y][x] != ref.px[y][x];
                lit += ref.px[y][x] != 0;
            }
        EXPECT_EQ(differ, 0) << "seed " << seed;
        EXPECT_GT(lit, 20000) << "seed " << seed;  // the plot really draws
    }
}
