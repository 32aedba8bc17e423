// The graphics layer's text: the bitmap and stroked faces, justification,
// the upward direction, clipping at the screen edges and odd bytes.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

#include "ink.h"
#include "gfx/font_bitmap.h"
#include "gfx/graphics.h"

namespace {

using ink::Pixel;

struct Style {
    int font, direction, horiz, vert;
};

// Clears the screen and draws one text; returns what was drawn.
ink::Set draw(const Style& s, int x, int y, const std::string& text, int colour = 15) {
    gfx::cleardevice();
    gfx::setcolor(colour);
    gfx::settextstyle(s.font, s.direction, 1);
    gfx::settextjustify(s.horiz, s.vert);
    gfx::outtextxy(x, y, text.c_str());
    return ink::of_screen();
}

std::string glyph_rows(unsigned char byte) {
    std::string out;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 8; ++c)
            out += gfx::font::bitmap_glyphs[byte - 0x20][r] & (0x80 >> c) ? '#' : '.';
        out += '\n';
    }
    return out;
}

}  // namespace

TEST(BitmapFace, TableHoldsTheSpleenShapes) {
    // As shown by the console font itself (spleen-8x16, rows top to bottom).
    EXPECT_EQ(glyph_rows('A'),
              "........\n........\n.#####..\n##...##.\n##...##.\n##...##.\n#######.\n##...##.\n"
              "##...##.\n##...##.\n##...##.\n##...##.\n........\n........\n........\n........\n");
    EXPECT_EQ(glyph_rows('g'),
              "........\n........\n........\n........\n........\n.######.\n##...##.\n##...##.\n"
              "##...##.\n##...##.\n##...##.\n.#####..\n.....##.\n.....##.\n######..\n........\n");
    const std::string blank = glyph_rows(' ');
    EXPECT_EQ(blank.find('#'), std::string::npos);
    EXPECT_EQ(glyph_rows(0x7F), blank);
    for (int b = 0x21; b <= 0x7E; ++b) {
        EXPECT_NE(glyph_rows(static_cast<unsigned char>(b)), blank) << b;
        for (int o = 0x21; o < b; ++o)
            EXPECT_NE(glyph_rows(static_cast<unsigned char>(b)), glyph_rows(static_cast<unsigned char>(o)))
                << b << " " << o;
    }
}

TEST(BitmapFace, GlyphPixelsExactlyAtThePoint) {
    // Where pixel (u, r) of the text "AB" lands, relative to the point, for a
    // text box w = 16 columns wide and 16 rows tall. u runs along the text.
    struct Case {
        Style style;
        Pixel (*at)(int u, int r, int w);
    } cases[] = {
        {{0, 0, 0, 2}, [](int u, int r, int) { return Pixel{u, r}; }},
        {{0, 0, 0, 0}, [](int u, int r, int) { return Pixel{u, r - 15}; }},  // right of, above
        {{0, 0, 2, 2}, [](int u, int r, int w) { return Pixel{u - (w - 1), r}; }},  // ends, hangs
        {{0, 0, 2, 0}, [](int u, int r, int w) { return Pixel{u - (w - 1), r - 15}; }},
        {{0, 0, 1, 1}, [](int u, int r, int w) { return Pixel{u - w / 2, r - 8}; }},
        // Upward: the text starts at the point and climbs; its top faces left.
        {{0, 1, 0, 0}, [](int u, int r, int) { return Pixel{r - 15, -u}; }},
        {{0, 1, 0, 2}, [](int u, int r, int) { return Pixel{r, -u}; }},
        {{0, 1, 2, 2}, [](int u, int r, int w) { return Pixel{r, (w - 1) - u}; }},
        {{0, 1, 1, 1}, [](int u, int r, int w) { return Pixel{r - 8, w / 2 - u}; }},
    };
    const int x = 200, y = 150;
    for (const auto& c : cases) {
        ink::Set want;
        const char* text = "AB";
        for (int i = 0; i < 2; ++i)
            for (int r = 0; r < 16; ++r)
                for (int k = 0; k < 8; ++k)
                    if (gfx::font::bitmap_glyphs[text[i] - 0x20][r] & (0x80 >> k)) {
                        const Pixel p = c.at(8 * i + k, r, 16);
                        want.insert({x + p.first, y + p.second});
                    }
        const Style& s = c.style;
        EXPECT_EQ(draw(s, x, y, text), want) << s.direction << " " << s.horiz << " " << s.vert;
        EXPECT_EQ(ink::of_screen(7), want);
    }
}

TEST(StrokedFace, CapitalsStandOnTheBaselineAndAreSmall) {
    const Style left_bottom{2, 0, 0, 0};
    // Capitals: 8 rows from their top down to the baseline on the point's row,
    // starting at or right of the point; A, B and C advance 18 + 21 + 21 font
    // units, a third of that in pixels.
    const auto abc = ink::bounds(draw(left_bottom, 300, 200, "ABC"));
    EXPECT_EQ(abc.y1, 200);
    EXPECT_EQ(abc.y0, 193);
    EXPECT_GE(abc.x0, 300);
    EXPECT_LE(abc.x1, 319);
    EXPECT_GE(abc.x1, 315);

    const auto a = ink::bounds(draw(left_bottom, 300, 200, "A"));
    const auto big = ink::bounds(draw({0, 0, 0, 0}, 300, 200, "A"));
    EXPECT_EQ(a.y1 - a.y0 + 1, 8);
    EXPECT_LE(a.x1 - a.x0 + 1, 7);
    EXPECT_LT(a.y1 - a.y0, big.y1 - big.y0);

    // Descenders hang below the box, under the point's row.
    const auto tails = ink::bounds(draw(left_bottom, 300, 200, "gjpq"));
    EXPECT_GT(tails.y1, 200);
    EXPECT_LE(tails.y1, 203);
    // Lower case is legible but shorter than the capitals.
    const auto low = ink::bounds(draw(left_bottom, 300, 200, "ace"));
    EXPECT_EQ(low.y1, 200);
    EXPECT_GT(low.y0, 193);
    EXPECT_LE(low.y0, 196);
}

TEST(Text, JustificationOnlyMovesTheBox) {
    // Box sizes: bitmap cells 8 x 16; stroked A, B and C advance 18, 21 and 21
    // font units, a third of that in pixels, under 8 rows.
    struct Face {
        int font;
        const char* text;
        int w, h;
    } faces[] = {{0, "ABC", 24, 16}, {2, "ABC", 20, 8}, {2, "AB", 13, 8}};
    for (const auto& f : faces) {
        const ink::Set ref = draw({f.font, 0, 0, 2}, 320, 200, f.text);
        for (int h = 0; h < 3; ++h)
            for (int v = 0; v < 3; ++v) {
                const int dx = h == 0 ? 0 : h == 1 ? -(f.w / 2) : -(f.w - 1);
                const int dy = v == 2 ? 0 : v == 1 ? -(f.h / 2) : -(f.h - 1);
                EXPECT_EQ(draw({f.font, 0, h, v}, 320, 200, f.text), ink::shifted(ref, dx, dy))
                    << f.font << " " << f.text << " " << h << " " << v;
            }
    }
}

// The places of a cell: each x with the middle y, each y with the middle x,
// and the outermost x with the outermost y (the corners).
static std::vector<Pixel> places(std::initializer_list<int> xs, int mid_x, std::initializer_list<int> ys,
                                 int mid_y) {
    std::vector<Pixel> out;
    for (int x : xs) out.push_back({x, mid_y});
    for (int y : ys) out.push_back({mid_x, y});
    for (int x : {*xs.begin(), *(xs.end() - 1)})
        for (int y : {*ys.begin(), *(ys.end() - 1)}) out.push_back({x, y});
    return out;
}

TEST(BitmapFace, EveryGlyphWithinAndAcrossTheEdgesOfTheScreen) {
    // A cell wholly on the screen is drawn a row at a time, one partly on it
    // pixel by pixel: every glyph, both directions, with its cell touching
    // each edge and one pixel over it, must give the table's pixels.
    struct Way {
        int direction;
        Pixel (*at)(int k, int r);
        std::vector<Pixel> places;  // each edge from the middle of the other, and the corners
    } ways[] = {
        {0, [](int k, int r) { return Pixel{k, r}; },
         places({-1, 0, 1, 631, 632, 633}, 300, {-1, 0, 1, 383, 384, 385}, 200)},
        {1, [](int k, int r) { return Pixel{r, -k}; },
         places({-1, 0, 1, 623, 624, 625}, 300, {6, 7, 8, 398, 399, 400}, 200)},
    };
    for (const Way& w : ways)
        for (int b = 0x20; b <= 0x7F; ++b)
            for (const auto& [x, y] : w.places) {
                ink::Set want;
                for (int r = 0; r < 16; ++r)
                    for (int k = 0; k < 8; ++k)
                        if (gfx::font::bitmap_glyphs[b - 0x20][r] & (0x80 >> k)) {
                            const Pixel p = w.at(k, r);
                            want.insert({x + p.first, y + p.second});
                        }
                const std::string text(1, static_cast<char>(b));
                ASSERT_EQ(draw({0, w.direction, 0, 2}, x, y, text), ink::on_screen(want))
                    << w.direction << " " << b << " " << x << " " << y;
            }
}

TEST(Text, UpwardIsAQuarterTurnCounterClockwiseAboutThePoint) {
    for (int font : {0, 2})
        for (int h = 0; h < 3; ++h)
            for (int v = 0; v < 3; ++v) {
                const ink::Set across = draw({font, 0, h, v}, 320, 200, "Up, 1987 (mm)");
                ASSERT_FALSE(across.empty());
                EXPECT_EQ(draw({font, 1, h, v}, 320, 200, "Up, 1987 (mm)"), ink::turned(across, 320, 200))
                    << font << " " << h << " " << v;
            }
}

TEST(Text, ClippedPixelByPixelAtEveryEdgeWithoutWrapping) {
    const std::string text = "Clipped at the edge: gjpq {[|]}";
    // Each edge is crossed by the text in both directions (the text is
    // centred on the point: 248 x 16 pixels across, 16 x 248 upward).
    const Pixel shifts[] = {{-330, 0}, {-315, 0}, {-250, 0},  {250, 0},    {312, 0},
                            {0, -197}, {0, -120}, {0, 193},   {0, 120},    {-300, -190},
                            {290, 180}, {-5000, 0}, {0, 5000},
                            // a bitmap cell with only its first column on the screen
                            {251, 0},   {0, -132}};
    for (int font : {0, 2})
        for (int dir : {0, 1}) {
            const Style s{font, dir, 1, 1};
            const ink::Set ref = draw(s, 320, 200, text);
            const auto b = ink::bounds(ref);
            ASSERT_TRUE(b.x0 > 0 && b.y0 > 0 && b.x1 < 639 && b.y1 < 399) << font << dir;
            for (auto [dx, dy] : shifts)
                EXPECT_EQ(draw(s, 320 + dx, 200 + dy, text), ink::on_screen(ink::shifted(ref, dx, dy)))
                    << font << " " << dir << " " << dx << " " << dy;
        }
    // A stroked I is one upright 4 font units right of its margin and
    // advances 8 units: in "IIII" the uprights stand on columns 1, 4, 7 and 9
    // of the box, so the last one alone meets the right edge (or, upward, the
    // top edge).
    for (int dir : {0, 1}) {
        const Style s{2, dir, 0, 2};
        const ink::Set ref = draw(s, 300, 300, "IIII");
        const int dx = dir == 0 ? 630 - 300 : 0, dy = dir == 0 ? 0 : 9 - 300;
        const ink::Set cut = draw(s, 300 + dx, 300 + dy, "IIII");
        EXPECT_EQ(cut, ink::on_screen(ink::shifted(ref, dx, dy))) << dir;
        EXPECT_EQ(cut.count(dir == 0 ? Pixel{639, 304} : Pixel{304, 0}), 1u) << dir;
    }
}

TEST(Text, FarOffTheScreenNothingIsDrawn) {
    const int far[] = {INT_MIN, -70000, -32768, 32767, 70000, INT_MAX};
    const std::string text(300, 'W');
    for (int font : {0, 2})
        for (int dir : {0, 1})
            for (int h = 0; h < 3; ++h)
                for (int v = 0; v < 3; ++v) {
                    draw({font, dir, h, v}, 0, 0, "");
                    for (int x : far)
                        for (int y : {INT_MIN, 200, INT_MAX}) {
                            gfx::outtextxy(x, y, text.c_str());
                            gfx::outtextxy(y, x, text.c_str());
                        }
                    EXPECT_TRUE(ink::of_screen().empty()) << font << dir << h << v;
                }
}

TEST(Text, OnlyTheVisibleEndOfAVeryLongTextIsDrawn) {
    // 5000 glyphs, all but the last ones left of (or below) the screen.
    const std::string a5000(5000, 'A');
    // Bitmap cells are 8 wide.
    EXPECT_EQ(draw({0, 0, 0, 2}, -8 * 4950, 100, a5000), draw({0, 0, 0, 2}, 0, 100, std::string(50, 'A')));
    EXPECT_EQ(draw({0, 1, 0, 2}, 100, 399 + 8 * 4950, a5000),
              draw({0, 1, 0, 2}, 100, 399, std::string(50, 'A')));
    // A stroked A advances 18 font units, 6 pixels.
    EXPECT_EQ(draw({2, 0, 0, 2}, -6 * 4950, 100, a5000),
              draw({2, 0, 0, 2}, -6, 100, std::string(51, 'A')));
    EXPECT_EQ(draw({2, 1, 0, 2}, 100, 399 + 6 * 4950, a5000),
              draw({2, 1, 0, 2}, 100, 399, std::string(50, 'A')));
}

TEST(Text, OnlyBytes20To7FAreText) {
    for (int font : {0, 2}) {
        const Style s{font, 0, 0, 2};
        const ink::Set ab = draw(s, 100, 100, "A B");
        EXPECT_EQ(draw(s, 100, 100, "\x01" "A\t\x1f\x80\xa4 \xff" "B\n\r"), ab) << font;
        // 0x7F is a blank as wide as a space.
        EXPECT_EQ(draw(s, 100, 100, "A\x7f" "B"), ab) << font;
        EXPECT_TRUE(draw(s, 100, 100, "\x7f\x80\x9b\x1b").empty()) << font;
        EXPECT_TRUE(draw(s, 100, 100, "").empty()) << font;
    }
    gfx::cleardevice();
    gfx::outtextxy(100, 100, nullptr);
    EXPECT_TRUE(ink::of_screen().empty());
}

TEST(Text, DrawnInTheDrawingColourAndLeavesItAlone) {
    const struct {
        int number, shown;
    } colours[] = {{13, 5}, {6, 6}, {1, 1}, {15, 7}, {10, 2}};
    for (int font : {0, 2})
        for (const auto& c : colours) {
            const ink::Set all = draw({font, 0, 0, 2}, 100, 100, "Hue", c.number);
            EXPECT_FALSE(all.empty());
            EXPECT_EQ(ink::of_screen(c.shown), all) << font << " " << c.number;
            EXPECT_EQ(gfx::getcolor(), c.number);
        }
}

TEST(Text, StartUpSettingsAndValuesWithoutAMeaningOfTheirOwn) {
    gfx::settextstyle(2, 1, 1);
    gfx::settextjustify(2, 0);
    gfx::initgraph(1, 0, "");
    const auto t = gfx::gettextsettings();
    EXPECT_EQ(t.font, 0);
    EXPECT_EQ(t.direction, 0);
    EXPECT_EQ(t.size, 1);
    EXPECT_EQ(t.horiz, 0);
    EXPECT_EQ(t.vert, 2);

    // Fonts other than 2 draw the bitmap face, directions other than 1 run
    // left to right, unknown justifications are left and top, and every size
    // is size 1.
    const ink::Set ref = draw({0, 0, 0, 2}, 300, 200, "Odd");
    const Style odd[] = {{1, 0, 0, 2}, {3, 0, 0, 2}, {-1, 0, 0, 2}, {0, 2, 0, 2},
                         {0, -1, 0, 2}, {0, 0, 3, 2}, {0, 0, -1, 5}, {0, 0, 0, -2}};
    for (const auto& s : odd)
        EXPECT_EQ(draw(s, 300, 200, "Odd"), ref) << s.font << s.direction << s.horiz << s.vert;
    gfx::cleardevice();
    gfx::settextstyle(0, 0, 4);
    gfx::settextjustify(0, 2);
    gfx::outtextxy(300, 200, "Odd");
    EXPECT_EQ(ink::of_screen(), ref);
}
