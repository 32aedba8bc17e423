// The clipped Bresenham line: it must light exactly the on-screen pixels of
// the unclipped line, whatever the ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>

#include "gfx/graphics.h"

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
