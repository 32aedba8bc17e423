// Plot units to pixels, and X_line's colours and single pixels.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "frame.h"
#include "gfx/graphics.h"
#include "screen/screen.h"

using namespace pv;

// The expected columns fit (x + 125) * 601 / 2750 cut toward zero, so -125.1 still gives 0 and
// -130 gives -1. The result is then kept in 16 bits: 1000000 gives 218572, less 3 * 65536 is
// 21964.
TEST(Mapping, ColumnsAndRowsAtTheEdges) {
    struct Case {
        double x;
        int col;
    } cols[] = {{-125, 0}, {0, 27}, {2500, 573}, {2625, 601}, {100, 49},
                {1000000, 21964}, {-1000, -191}, {-125.1, 0}, {-130, -1}};
    for (const auto& c : cols) EXPECT_EQ(int_x(c.x), c.col) << c.x;
    struct RowCase {
        double y;
        int row;
    } rows[] = {{-90, 400}, {0, 381}, {1800, 17}, {1890, 0}, {100, 361}, {1895, -2}};
    for (const auto& c : rows) EXPECT_EQ(int_y(c.y), c.row) << c.y;
}

TEST(Mapping, ExtendedPrecisionDecidesTheEdge) {
    // In plain double arithmetic 400 - 1980 * (401/1980) is -1 after
    // truncation; the extended evaluation lands just above -1.
    const double plain = 400.0 - (1890.0 + 90.0) * (401.0 / 1980.0);
    // Shows that the case tells the two precisions apart: if plain doubles also gave 0, the next
    // check would prove nothing.
    EXPECT_EQ(static_cast<int>(plain), -1);
    EXPECT_EQ(int_y(1890), 0);
}

TEST(Mapping, CoordinatesWithoutAPixel) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::int16_t p = 7;
    // 1e20 is finite, but its scaled value of about 2e19 is beyond a signed 64-bit integer, so it
    // is refused like the infinities.
    for (double v : {inf, -inf, nan, DBL_MAX, -DBL_MAX, 1e20}) {
        EXPECT_FALSE(map_x(v, &p)) << v;
        EXPECT_FALSE(map_y(v, &p)) << v;
        EXPECT_EQ(int_x(v), 0);
    }
    // Large but within 64 bits: wraps to 16 bits.
    EXPECT_TRUE(map_x(1e15, &p));
}

class XLine : public ::testing::Test {
protected:
    void SetUp() override {
        gfx::initgraph(1, 0, "");
        gfx::cleardevice();
    }
    // Counts pixels that are not black, so a line drawn in colour 0 adds nothing.
    static int lit() {
        int n = 0;
        for (auto& row : gfx::screen().px)
            for (auto v : row) n += v != 0;
        return n;
    }
};

TEST_F(XLine, ZeroLengthLineIsOnePixel) {
    X_line(100, 100, 100, 100, 7, 0);
    EXPECT_EQ(lit(), 1);
    // The array is indexed row first: plot point (100, 100) is column 49, row 361.
    EXPECT_EQ(gfx::screen().px[361][49], 7);
}

TEST_F(XLine, TwoPointsOnOnePixelGiveOnePixel) {
    // One plot unit is about a fifth of a pixel, so 101 still maps to column 49 and row 361.
    X_line(100, 100, 101, 101, 3, 0);
    EXPECT_EQ(lit(), 1);
    EXPECT_EQ(gfx::screen().px[361][49], 5);  // colour code 3 is magenta
}

TEST_F(XLine, ColourCodes) {
    const int shown[8] = {0, 1, 4, 5, 2, 3, 6, 7};  // black blue red magenta green cyan yellow white
    for (int code = 0; code < 8; ++code) {
        X_line(100, 100, 100, 100, static_cast<std::int16_t>(code), 0);
        EXPECT_EQ(gfx::screen().px[361][49], shown[code]) << code;
    }
    // Sets cyan first, so that a code outside 0 to 7 has a known colour to leave in force.
    X_line(100, 100, 100, 100, 5, 0);
    for (int code : {8, -1, 100}) {
        X_line(200, 200, 200, 200, static_cast<std::int16_t>(code), 0);
        EXPECT_EQ(gfx::screen().px[int_y(200)][int_x(200)], 3) << code;  // cyan stays
    }
}

TEST_F(XLine, NonFiniteEndsDrawNothingButSetTheColour) {
    X_line(0, 0, std::numeric_limits<double>::infinity(), 0, 2, 0);
    EXPECT_EQ(lit(), 0);
    EXPECT_EQ(gfx::getcolor() & 7, 4);
}

TEST_F(XLine, LineToFarLeftIsClipped) {
    // The left end maps to column -191, which leaves columns 0 to 49 visible, 50 pixels.
    X_line(-1000, 100, 100, 100, 7, 0);
    for (int c = 0; c <= 49; ++c) EXPECT_EQ(gfx::screen().px[361][c], 7) << c;
    EXPECT_EQ(lit(), 50);
}

TEST(Frame, InitPageDrawsTheFrameOnly) {
    gfx::initgraph(1, 0, "");
    gfx::setcolor(1);
    // A diagonal across the whole screen, which init_page must wipe out.
    gfx::line(0, 0, 639, 399);
    init_page();
    const auto& px = gfx::screen().px;
    int n = 0;
    for (int y = 0; y < gfx::height; ++y)
        for (int x = 0; x < gfx::width; ++x) {
            EXPECT_EQ(px[y][x], frame::on_frame(x, y) ? 7 : 0) << x << "," << y;
            n += px[y][x] != 0;
        }
    // Two rows of 547 pixels and two columns of 365, less the four corners counted twice: 1820.
    EXPECT_EQ(n, 2 * 547 + 2 * 365 - 4);
    EXPECT_EQ(gfx::getcolor(), 15);
}
