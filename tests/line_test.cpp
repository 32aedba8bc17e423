// The clipped Bresenham line: it must light exactly the on-screen pixels of
// the unclipped line, whatever the ends. The branch-free walk used for lines
// on the screen must light the pixels of the plain walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "gfx/graphics.h"
#include "gfx/line_steps.h"

namespace {

using Pixel = std::pair<int, int>;

// Walks every pixel of the unclipped line, one step at a time.
std::set<Pixel> reference(int x1, int y1, int x2, int y2) {
    std::set<Pixel> out;
    const std::int64_t dx = std::int64_t{x2} - x1, dy = std::int64_t{y2} - y1;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const bool xmaj = adx >= ady;
    const std::int64_t maj = xmaj ? adx : ady, mnr = xmaj ? ady : adx;
    std::int64_t x = x1, y = y1, err = maj;  // err = 2*i*mnr + maj - 2*maj*k
    for (std::int64_t i = 0; i <= maj; ++i) {
        if (x >= 0 && x < gfx::width && y >= 0 && y < gfx::height) out.insert({int(x), int(y)});
        err += 2 * mnr;
        if (xmaj) x += sx; else y += sy;
        if (err >= 2 * maj) {
            err -= 2 * maj;
            if (xmaj) y += sy; else x += sx;
        }
    }
    return out;
}

std::set<Pixel> drawn(int x1, int y1, int x2, int y2) {
    gfx::cleardevice();
    gfx::setcolor(15);
    gfx::line(x1, y1, x2, y2);
    std::set<Pixel> out;
    for (int y = 0; y < gfx::height; ++y)
        for (int x = 0; x < gfx::width; ++x)
            if (gfx::screen().px[y][x]) out.insert({x, y});
    return out;
}

}  // namespace

TEST(Line, KnownShapes) {
    EXPECT_EQ(drawn(5, 5, 5, 5), (std::set<Pixel>{{5, 5}}));
    EXPECT_EQ(drawn(0, 0, 3, 1), (std::set<Pixel>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(drawn(3, 1, 0, 0), (std::set<Pixel>{{3, 1}, {2, 1}, {1, 0}, {0, 0}}));
    EXPECT_EQ(drawn(2, 2, 2, 5), (std::set<Pixel>{{2, 2}, {2, 3}, {2, 4}, {2, 5}}));
    EXPECT_EQ(drawn(-5, 10, 700, 10).size(), 640u);
    EXPECT_TRUE(drawn(-5, -5, -1, -100).empty());
    EXPECT_TRUE(drawn(640, 0, 700, 399).empty());
}

TEST(Line, ClippingKeepsExactlyTheVisiblePixels) {
    std::mt19937 rng(12345);
    auto coord = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int n = 0; n < 3000; ++n) {
        // A mix of ends near the screen and anywhere in the 16-bit range.
        const bool wide = n % 3 == 0;
        const int x1 = wide ? coord(-32768, 32767) : coord(-200, 840);
        const int y1 = wide ? coord(-32768, 32767) : coord(-200, 600);
        const int x2 = n % 2 ? coord(-32768, 32767) : coord(-200, 840);
        const int y2 = n % 2 ? coord(-32768, 32767) : coord(-200, 600);
        ASSERT_EQ(drawn(x1, y1, x2, y2), reference(x1, y1, x2, y2))
            << x1 << "," << y1 << " -> " << x2 << "," << y2;
    }
}

TEST(Line, EdgeHuggingAndCornerLines) {
    const int ends[][4] = {{0, 0, 639, 399},     {639, 399, 0, 0},     {-32768, -32768, 32767, 32767},
                           {0, 399, 639, 0},     {-1, 0, 640, 1},      {639, -1, 0, 400},
                           {-32768, 200, 32767, 200}, {320, -32768, 321, 32767}, {0, 0, 0, 399}};
    for (const auto& e : ends)
        EXPECT_EQ(drawn(e[0], e[1], e[2], e[3]), reference(e[0], e[1], e[2], e[3]))
            << e[0] << "," << e[1] << " -> " << e[2] << "," << e[3];
}

// ---- The branch-free walk of on-screen lines against the Bresenham walk -------------

TEST(LineSteps, MinorOffsetFromTheSlopeIsExactForEveryOnScreenLine) {
    // Every major length a line between screen pixels can have (up to 639),
    // every minor length up to it and every step: 87.6 million cases.
    std::uint64_t cases = 0;
    for (std::uint32_t major = 1; major < gfx::width; ++major)
        for (std::uint32_t minor = 0; minor <= major; ++minor) {
            const std::uint64_t slope = gfx::steps::slope_of(major, minor);
            for (std::uint32_t i = 0; i <= major; ++i) {
                const std::uint32_t want = (2 * i * minor + major) / (2 * major);
                if (gfx::steps::minor_offset(slope, i) != want) {
                    FAIL() << "major " << major << " minor " << minor << " step " << i;
                }
            }
            cases += major + 1;
        }
    EXPECT_EQ(cases, 87586239u);  // the sum of (major + 1)^2
}

TEST(LineSteps, FastWalkLightsThePixelsOfThePlainWalk) {
    static gfx::Screen plain;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> px(0, gfx::width - 1), py(0, gfx::height - 1);
    auto near = [&](int v, int limit) {
        return std::clamp(v + std::uniform_int_distribution<int>(-3, 3)(rng), 0, limit - 1);
    };
    struct Ends {
        int x1, y1, x2, y2;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<Ends> lines;
        for (int n = 0; n < 200; ++n) {
            const int x1 = px(rng), y1 = py(rng);
            // Long, short and axis-parallel lines, and single pixels.
            const int x2 = n % 4 == 0 ? near(x1, gfx::width) : n % 7 == 0 ? x1 : px(rng);
            const int y2 = n % 4 == 0 ? near(y1, gfx::height) : n % 5 == 0 ? y1 : py(rng);
            lines.push_back({x1, y1, x2, y2});
        }
        gfx::cleardevice();
        for (std::size_t n = 0; n < lines.size(); ++n)
            gfx::steps::plain(lines[n].x1, lines[n].y1, lines[n].x2, lines[n].y2,
                              static_cast<std::uint8_t>(1 + n % 7));
        plain = gfx::screen();
        gfx::cleardevice();
        for (std::size_t n = 0; n < lines.size(); ++n)
            gfx::steps::fast(lines[n].x1, lines[n].y1, lines[n].x2, lines[n].y2,
                             static_cast<std::uint8_t>(1 + n % 7));
        ASSERT_EQ(std::memcmp(plain.px, gfx::screen().px, sizeof plain.px), 0) << "round " << round;
    }
}

// Ends at most two pixels apart each way, at the corners, the edges and
// inside: the lines whose ends are neighbours light just their two ends, as
// the walk does, and a line lights the walk's pixels on either side of that
// bound.
TEST(LineSteps, NeighbouringEndsLightThePixelsOfTheWalk) {
    const int w = gfx::width - 1, h = gfx::height - 1;
    const int starts[][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}, {1, 0}, {0, 1}, {w, 7}, {9, h}, {320, 200}};
    static gfx::Screen plain;
    int neighbours = 0;
    for (const auto& s : starts)
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int x2 = s[0] + dx, y2 = s[1] + dy;
                if (x2 < 0 || x2 > w || y2 < 0 || y2 > h) continue;
                ASSERT_EQ(drawn(s[0], s[1], x2, y2), reference(s[0], s[1], x2, y2))
                    << s[0] << "," << s[1] << " to " << x2 << "," << y2;
                if (dx < -1 || dx > 1 || dy < -1 || dy > 1) continue;
                gfx::cleardevice();
                gfx::steps::plain(s[0], s[1], x2, y2, 5);
                plain = gfx::screen();
                gfx::cleardevice();
                gfx::steps::neighbours(s[0], s[1], x2, y2, 5);
                EXPECT_EQ(std::memcmp(plain.px, gfx::screen().px, sizeof plain.px), 0)
                    << s[0] << "," << s[1] << " to " << x2 << "," << y2;
                ++neighbours;
            }
    EXPECT_EQ(neighbours, 4 * 4 + 4 * 6 + 9);
}

// Lines along a row or a column, of every length from a few places, both
// ways, and the screen's edges.
TEST(LineSteps, StraightLinesLightThePixelsOfThePlainWalk) {
    const int w = gfx::width - 1, h = gfx::height - 1;
    const int starts[][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}, {320, 200}, {7, 390}};
    static gfx::Screen plain;
    for (const auto& s : starts)
        for (int along = -w; along <= w; ++along)
            for (const bool row : {true, false}) {
                const int x2 = row ? s[0] + along : s[0], y2 = row ? s[1] : s[1] + along;
                if (x2 < 0 || x2 > w || y2 < 0 || y2 > h) continue;
                gfx::cleardevice();
                gfx::steps::plain(s[0], s[1], x2, y2, 3);
                plain = gfx::screen();
                gfx::cleardevice();
                gfx::steps::straight(s[0], s[1], x2, y2, 3);
                ASSERT_EQ(std::memcmp(plain.px, gfx::screen().px, sizeof plain.px), 0)
                    << s[0] << "," << s[1] << " to " << x2 << "," << y2;
            }
}

TEST(LineSteps, CornerToCornerAndEdgeLines) {
    const int w = gfx::width - 1, h = gfx::height - 1;
    const int ends[][4] = {{0, 0, w, h}, {w, h, 0, 0}, {0, h, w, 0}, {w, 0, 0, h}, {0, 0, w, 0},
                           {0, h, 0, 0}, {0, 0, h, h}, {h, h, 0, 0}, {5, 5, 5, 5}, {0, 0, 1, 1},
                           {w, h, w - 1, h}, {0, 0, w, 1}, {0, 1, w, 0}, {0, 0, 1, h}};
    static gfx::Screen plain;
    for (const auto& e : ends) {
        gfx::cleardevice();
        gfx::steps::plain(e[0], e[1], e[2], e[3], 7);
        plain = gfx::screen();
        gfx::cleardevice();
        gfx::steps::fast(e[0], e[1], e[2], e[3], 7);
        EXPECT_EQ(std::memcmp(plain.px, gfx::screen().px, sizeof plain.px), 0)
            << e[0] << "," << e[1] << " to " << e[2] << "," << e[3];
    }
}
