// The line-keeping reduction: single-pixel lines in several colours reduced
// to several sizes keep every lit block lit, in its lit pixels' majority colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "present/reduce.h"

namespace {

using present::Pixels;

Pixels blank(int w, int h) {
    Pixels p;
    p.width = w;
    p.height = h;
    p.px.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    return p;
}

// A one-pixel line by simple stepping along the longer axis.
void line(Pixels* p, int x0, int y0, int x1, int y1, std::uint8_t c) {
    // One step per pixel along the longer axis leaves no gaps, and k runs to n inclusive so that
    // both ends are drawn. Multiplying before dividing keeps the slope: on the line from x 600 to
    // 560 over 399 steps, step 10 gives -400 / 399 = -1, so x is 599. A line of one point has n =
    // 0, which the conditionals keep out of the division.
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int k = 0; k <= n; ++k) {
        const int x = n ? x0 + (x1 - x0) * k / n : x0;
        const int y = n ? y0 + (y1 - y0) * k / n : y0;
        p->at(x, y) = c;
    }
}

struct Fixture {
    const char* name;
    std::function<void(Pixels*)> draw;
};

// Each fixture uses a single colour. The majority in a block is then simply that colour, which
// lets the test below build its expected picture by overwriting, with no counting.
const Fixture fixtures[] = {
    {"horizontal red", [](Pixels* p) { line(p, 0, 123, 639, 123, 4); }},
    {"vertical blue", [](Pixels* p) { line(p, 301, 0, 301, 399, 1); }},
    {"diagonal green", [](Pixels* p) { line(p, 17, 5, 611, 394, 2); }},
    {"steep cyan", [](Pixels* p) { line(p, 600, 0, 560, 399, 3); }},
    {"one magenta pixel", [](Pixels* p) { p->at(517, 389) = 5; }},
    {"corner pixels yellow", [](Pixels* p) {
         p->at(0, 0) = 6;
         p->at(639, 399) = 6;
     }},
    {"frame white", [](Pixels* p) {
         line(p, 27, 17, 573, 17, 7);
         line(p, 573, 17, 573, 381, 7);
         line(p, 573, 381, 27, 381, 7);
         line(p, 27, 381, 27, 17, 7);
     }},
};

struct Size {
    int w, h;
};
// From the unchanged size down to a single block for the whole screen. Sizes such as 639 x 399,
// 213 x 133 and 97 x 61 do not divide 640 x 400, so their blocks differ in size and a line can
// fall on any border.
const Size sizes[] = {{640, 400}, {639, 399}, {320, 200}, {213, 133}, {160, 100},
                      {97, 61},   {40, 25},   {7, 3},     {1, 1}};

// The block a source pixel falls into, along one axis.
int block_of(int x, int source, int target) {
    // Rounding down gives every source pixel exactly one block. From 640 to 213, pixels 0 to 3
    // fall into block 0 and pixels 4 to 6 into block 1, as 3 * 213 / 640 = 0 and 4 * 213 / 640 =
    // 1; pixel 639 lands in 212, the last.
    return static_cast<int>(static_cast<long long>(x) * target / source);
}

TEST(Reduce, NoLitBlockIsBlankAndEachShowsItsLineColour) {
    for (const Fixture& f : fixtures) {
        Pixels src = blank(640, 400);
        f.draw(&src);
        for (const Size s : sizes) {
            SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(s.w) + "x" +
                         std::to_string(s.h));
            const Pixels out = present::reduce(src, s.w, s.h);
            ASSERT_EQ(out.width, s.w);
            ASSERT_EQ(out.height, s.h);
            // What each block holds, from the source pixels.
            Pixels expect = blank(s.w, s.h);
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 640; ++x)
                    if (src.at(x, y))
                        expect.at(block_of(x, 640, s.w), block_of(y, 400, s.h)) = src.at(x, y);
            int wrong = 0;
            for (std::size_t i = 0; i < out.px.size(); ++i) wrong += out.px[i] != expect.px[i];
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(Reduce, MajorityOfTheLitPixelsWinsOverBlackAndOverFewerOthers) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;  // a 4 x 4 block, row by row
        std::uint8_t shown;
    };
    // Black never votes, however much of it there is. The most frequent lit colour wins even
    // without half of the lit pixels, as white does with two of five.
    const Case cases[] = {
        {"one lit among fifteen black", {0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0}, 6},
        {"three red over one blue", {4, 4, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4},
        {"two white over one of three others",
         {7, 0, 0, 0, 7, 0, 0, 0, 2, 3, 5, 0, 0, 0, 0, 0}, 7},
        {"a tie goes to the lower number", {4, 4, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"all black stays black", std::vector<std::uint8_t>(16, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels src = blank(8, 4);
        // The block fills the right half of an 8 x 4 source, which reduces to two blocks of 4 x 4.
        // The black left half must stay 0, so a colour leaking over the border would show.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) src.at(x + 4, y) = c.block[static_cast<std::size_t>(y * 4 + x)];
        const Pixels out = present::reduce(src, 2, 1);
        EXPECT_EQ(out.at(0, 0), 0);
        EXPECT_EQ(out.at(1, 0), c.shown);
    }
}

TEST(Reduce, ScaleUpIsNearestNeighbour) {
    gfx::Screen screen{};
    screen.px[0][0] = 3;
    screen.px[399][639] = 5;
    screen.px[200][320] = 7;
    for (int f : {1, 2, 3}) {
        const Pixels p = present::scale_up(screen, f);
        // The sizes are asserted because the loops below index the screen by y / f and x / f,
        // which must stay within 400 and 640. At factor 3 the last screen pixel covers x 1917 to
        // 1919 and y 1197 to 1199.
        ASSERT_EQ(p.width, 640 * f);
        ASSERT_EQ(p.height, 400 * f);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                ASSERT_EQ(p.at(x, y), screen.px[y / f][x / f]) << x << "," << y << " at " << f;
    }
}

TEST(Reduce, FitKeepsTheScreensShapeInsideTheRoom) {
    struct Case {
        int w, h;
        double unit_aspect;
    };
    // The third value is a unit's width over its height. For 80 x 40 units at 2.0, the full width
    // would need 100 units of height, so the height decides: 40 units high want 64 across in
    // square measure, which is 32 units.
    for (const Case c : {Case{160, 96, 1.0}, Case{640, 100, 1.0}, Case{50, 400, 1.0},
                         Case{2000, 2000, 1.0}, Case{160, 96, 0.5}, Case{80, 40, 2.0},
                         Case{1, 1, 1.0}}) {
        const present::Size s = present::fit_reduced(c.w, c.h, c.unit_aspect);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Room beyond the screen's own size is not used, so 2000 x 2000 is held to 640 x 400.
        EXPECT_LE(s.width, std::min(c.w, 640));
        EXPECT_LE(s.height, std::min(c.h, 400));
        // The shape (in square measure) is the screen's within one unit.
        const double shown = s.width * c.unit_aspect / s.height;
        EXPECT_NEAR(shown, 1.6, 1.6 * (1.0 / s.width + 1.0 / s.height) + 1e-9);
        // And one side fills its room (or the screen).
        EXPECT_TRUE(s.width >= std::min(c.w, 640) - 1 || s.height >= std::min(c.h, 400) - 1);
    }
}

}  // namespace
