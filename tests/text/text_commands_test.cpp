// The text commands P, S and Q run in process through the reader and the
// command table: style, justification, position and colour of the text.
#include <gtest/gtest.h>

#include <string>

#include "commands/plot_state.h"
#include "fresh_run.h"
#include "ink.h"
#include "gfx/graphics.h"
#include "run/reader/reader.h"
#include "run/run_driver.h"
#include "screen/screen.h"

using namespace pv;

namespace {

// Runs a file from a fresh start and returns the screen without the frame.
ink::Set plot(const std::string& text) {
    fresh::run(text);
    ink::Set s;
    for (const auto& p : ink::of_screen()) {
        const auto [x, y] = p;
        if (!fresh::on_frame(x, y)) s.insert(p);
    }
    return s;
}

void expect_style(int font, int direction, int horiz, int vert) {
    const auto t = gfx::gettextsettings();
    EXPECT_EQ(t.font, font);
    EXPECT_EQ(t.direction, direction);
    EXPECT_EQ(t.size, 1);
    EXPECT_EQ(t.horiz, horiz);
    EXPECT_EQ(t.vert, vert);
}

const int col = int_x(1000), row = int_y(1000);  // the pen of most cases

}  // namespace

TEST(TextCommands, StyleRuleFromSizeAndRotation) {
    struct Case {
        const char* plot;
        int font, direction;
    } cases[] = {
        {"", 0, 0},            {"S3\n", 2, 0},      {"S4\n", 0, 0},        {"S-5\n", 2, 0},
        {"Q1\n", 0, 1},        {"S2\nQ1\n", 2, 1},  {"Q2\n", 0, 0},        {"S2\nQ2\n", 2, 0},
        {"Q1\nQ3\n", 0, 1},    {"Q1\nQ-1\nS2\n", 0, 1},                    {"S70000\n", 0, 0},
        {"Q65537\n", 0, 1},    {"S2\nQ1\nA\n", 2, 1}, {"S2\nQ1\nA\nS5\n", 0, 0},
        {"S5\nQ1\nA\nQ1\n", 2, 1},                  {"S2\nQ1\nC\n", 2, 1},
    };
    for (const auto& c : cases) {
        plot(c.plot);
        const auto t = gfx::gettextsettings();
        EXPECT_EQ(t.font, c.font) << c.plot;
        EXPECT_EQ(t.direction, c.direction) << c.plot;
        EXPECT_EQ(t.size, 1) << c.plot;
    }
}

TEST(TextCommands, StrokedTextStandsOnThePenAfterALeadingSpace) {
    const auto s = plot("S2\nM1000,1000\nP ABC\n");
    expect_style(2, 0, 0, 0);
    const auto b = ink::bounds(s);
    EXPECT_EQ(b.y1, row);      // the capitals' baseline on the pen's row
    EXPECT_EQ(b.y0, row - 7);  // the box rises 8 rows
    EXPECT_GT(b.x0, col + 4);  // the space comes first
    EXPECT_LT(b.x0, col + 8);
    EXPECT_EQ(ink::of_screen(7), ink::of_screen());  // white: no line since the page start
}

TEST(TextCommands, RotationOneReadsUpwardFromThePen) {
    const auto across = plot("M1000,1000\nP ABC\n");
    const auto up = plot("M1000,1000\nQ1\nP ABC\n");
    expect_style(0, 1, 0, 0);
    EXPECT_EQ(ps.sc, 4);
    EXPECT_EQ(up, ink::turned(across, col, row));
    const auto b = ink::bounds(up);
    EXPECT_LE(b.x1, col);  // the box lies left of the pen and climbs from it
    EXPECT_GE(b.x0, col - 15);
    EXPECT_LE(b.y1, row);
    EXPECT_GE(b.y0, row - 31);
    EXPECT_EQ(b.y1, row - 8);  // " ABC": the first cell is the space, then A's left stem
}

TEST(TextCommands, RotationTwoHangsTheTextBelowAndLeftOfThePen) {
    const auto across = plot("M1000,1000\nP ABC\n");
    const auto hung = plot("M1000,1000\nQ2\nP ABC\n");
    expect_style(0, 0, 2, 2);
    // " ABC" is 32 x 16: its box's upper-right pixel is the pen.
    EXPECT_EQ(hung, ink::shifted(across, -31, 15));
    const auto b = ink::bounds(hung);
    EXPECT_LE(b.x1, col);
    EXPECT_GE(b.y0, row);
}

TEST(TextCommands, StyleAndJustificationStayThroughOtherRotations) {
    const std::string start = "M1000,1000\nQ2\nP A\nM1500,1000\n";
    const auto kept = plot(start + "Q3\nP B\n");
    expect_style(0, 0, 2, 2);
    EXPECT_EQ(ps.rot, 3);
    EXPECT_EQ(kept, plot(start + "P B\n"));

    // Without a P in between, Q never sets the justification: left and top
    // from the start of the run.
    const auto b = ink::bounds(plot("M1000,1000\nQ2\nQ3\nP B\n"));
    expect_style(0, 0, 0, 2);
    EXPECT_GE(b.x0, col);
    EXPECT_GE(b.y0, row);
    EXPECT_LE(b.y1, row + 15);
}

TEST(TextCommands, SizeWithAnUnknownRotationChangesNothingOnScreen) {
    const std::string start = "S2\nM1000,1000\nP AB\nQ3\n";
    const auto before = plot(start);
    const auto after = plot(start + "S9\n");
    EXPECT_EQ(after, before);
    expect_style(2, 0, 0, 0);
    EXPECT_EQ(ps.sc, 9);
    // The next mark has half size 2, the next Q with rotation 0 sets font 0.
    plot(start + "S9\nN\nQ0\n");
    EXPECT_DOUBLE_EQ(ps.dx, 2.0);
    expect_style(0, 0, 0, 0);
}

TEST(TextCommands, AlphaThenPrintJustifiesButKeepsTheFont) {
    const auto a = plot("M1000,1000\nQ1\nQ2\nA\nP XY\n");
    expect_style(0, 0, 0, 0);
    EXPECT_EQ(ps.sc, 3);
    EXPECT_EQ(ps.rot, 0);
    const auto b = ink::bounds(a);
    EXPECT_LE(b.y1, row);  // the bitmap cell above the pen: the font is still 0
    EXPECT_LT(b.y0, row - 10);
    EXPECT_GE(b.x0, col);

    plot("S4\nQ1\nA\nP X\n");
    expect_style(0, 1, 0, 0);
}

TEST(TextCommands, TextTakesTheColourOfTheLastLineNotOfThePen) {
    struct Case {
        const char* plot;
        int colour;
    } cases[] = {
        {"J3\nM1000,1000\nP X\n", 7},                      // white after the page start
        {"J6\nD10,10\nJ3\nM1000,1000\nP X\n", 4},          // red: the last line
        {"J5\nD10,10\nM1000,1000\nS2\nP X\n", 5},           // magenta, stroked
        {"D10,10\nJ9\nM1000,1000\nP X\n", 6},              // yellow, pen 9 changes nothing
    };
    for (const auto& c : cases) {
        const auto all = plot(c.plot);
        ink::Set text;
        for (const auto& p : all)
            if (p.second <= row + 20) text.insert(p);  // leave out the line near the origin
        ASSERT_FALSE(text.empty()) << c.plot;
        for (const auto& [x, y] : text) EXPECT_EQ(gfx::screen().px[y][x], c.colour) << c.plot;
    }
}

TEST(TextCommands, PrintAloneAtTheEndDrawsWhatSlotZeroStillHolds) {
    // Slot 0 holds "1200" from the move; the empty line changes nothing.
    const auto alone = plot("M1000,1000\nP HI\nM1200,1000\n\nP");
    EXPECT_EQ(alone, plot("M1000,1000\nP HI\nM1200,1000\n\nP1200\n"));
    EXPECT_NE(alone, plot("M1000,1000\nP HI\nM1200,1000\n"));
}

TEST(TextCommands, ThePenDoesNotMoveAndOffScreenPensAreSafe) {
    plot("M1000,1000\nP ABCDEFGH\n");
    EXPECT_EQ(ps.xc, 1000);
    EXPECT_EQ(ps.yc, 1000);
    // Pens far outside the page, pens whose column wraps off the screen, and
    // pens without a pixel: nothing is drawn, in any style.
    const char* far[] = {"M-1e30,1000\n", "M1000,1e30\n", "M1e6,1000\n", "M1000,-1e6\n",
                         "M-INF,1000\n",  "M1000,+NAN\n"};
    for (const char* m : far)
        for (const char* style : {"", "S2\n", "Q1\n", "S2\nQ1\n", "Q2\n"})
            EXPECT_TRUE(plot(std::string(style) + m + "P " + std::string(70, 'W') + "\n").empty())
                << style << m;
    // A pen left of the screen: the text is cut at column 0, not wrapped.
    for (const char* style : {"", "S2\n"}) {
        const auto cut = plot(std::string(style) + "M-400,1000\nP " + std::string(70, 'W') + "\n");
        ASSERT_FALSE(cut.empty());
        EXPECT_EQ(ink::bounds(cut).x0, 0);
        EXPECT_LT(ink::bounds(cut).x1, 560);
    }
}
