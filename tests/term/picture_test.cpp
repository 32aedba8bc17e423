// The terminal picture's pixel protocols and symbols, read back by the tools
// a user has: sixel by sixel2png, kitty and iTerm2 payloads by base64 -d and
// libpng, symbols by an SGR reader; the fixture is a drawing of one-pixel lines.
#include <gtest/gtest.h>

#include "present/reduce.h"
#include "term/picture.h"
#include "term_support.h"

namespace {

using termtest::TempDir;

// Draws into gfx::screen(), which the whole process shares, so a test that encodes that screen
// calls this first rather than rely on what an earlier test left there.
void draw_lines() { termtest::draw_plot(termtest::read_file(SOURCE_DIR "/tests/term/lines.plt")); }

// Rounds a height up to whole sixel bands of six pixel rows: 400 gives 405 / 6 = 67 bands, so 402,
// and 800 gives 804, while 1200 is already whole and stays.
int round6(int h) { return (h + 5) / 6 * 6; }

// The screen at factor f with background rows up to height.
e2e::Image padded(const e2e::Image& im, int height) {
    // The width is unchanged and rows are stored top to bottom, so growing the vector appends rows
    // below the picture and moves no existing pixel. The fill value 0 is the background that a
    // sixel decoder shows for the unused rows of the last band.
    e2e::Image out = im;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(height), 0);
    return out;
}

// The payloads of a kitty picture's chunks joined, with the first chunk's keys.
std::string kitty_payload(const std::string& bytes, std::string* keys) {
    // A chunk is ESC _G, the keys, a semicolon, base64 text and ESC \. The loop cuts the chunks
    // apart and checks the framing as it goes: at most 4096 payload bytes, m=1 while more follows
    // and m=0 on the chunk that ends the bytes. Anything written after the final chunk therefore
    // fails the m=0 check.
    std::string payload;
    std::size_t at = 0;
    int chunks = 0;
    while ((at = bytes.find("\033_G", at)) != std::string::npos) {
        const std::size_t semi = bytes.find(';', at), end = bytes.find("\033\\", at);
        EXPECT_NE(end, std::string::npos);
        const std::string k = bytes.substr(at + 3, semi - at - 3);
        // Later chunks carry little more than the m key, so the keys that describe the picture are
        // taken from the first one. With no chunk at all, *keys is left as the caller had it.
        if (chunks++ == 0) *keys = k;
        const std::string part = bytes.substr(semi + 1, end - semi - 1);
        EXPECT_LE(part.size(), 4096u);
        const bool last = end + 2 >= bytes.size();
        EXPECT_NE(k.find(last ? "m=0" : "m=1"), std::string::npos) << k;
        payload += part;
        at = end + 2;
    }
    return payload;
}

std::string iterm_payload(const std::string& bytes, std::string* keys) {
    // The sequence is the File= prefix, the keys, a colon, the base64 text and a closing BEL.
    // Base64 has no colon, so the first colon ends the keys.
    const std::string start = "\033]1337;File=";
    EXPECT_EQ(bytes.compare(0, start.size(), start), 0);
    const std::size_t colon = bytes.find(':');
    *keys = bytes.substr(start.size(), colon - start.size());
    EXPECT_EQ(bytes.back(), '\a');
    // The 2 takes off the colon and the BEL: in 10 bytes with the colon at index 4, the payload is
    // the 4 bytes from index 5 to 8.
    return bytes.substr(colon + 1, bytes.size() - colon - 2);
}

term::PictureRequest request(term::Protocol p, int cols, int rows, int cell_w, int cell_h) {
    return {.protocol = p, .max_cols = cols, .max_rows = rows, .cell_w = cell_w, .cell_h = cell_h};
}

// A request whose cells hold the screen at factor f with room to spare.
term::PictureRequest at_factor(term::Protocol p, int f) {
    // With cells of 10 x 20 pixels, 64 * f columns are exactly the screen's width at factor f.
    // Factor 1 gets 67 columns and 402 / 20 + 2 = 22 rows, or 670 x 440 pixels: enough for 640 x
    // 402 but far from enough for factor 2, so the encoder has one right factor to pick.
    return request(p, 64 * f + 3, round6(400 * f) / 20 + 2, 10, 20);
}

TEST(Picture, PixelProtocolsAtWholeFactorsAreTheScreenPixelForPixel) {
    draw_lines();
    TempDir dir;
    for (int f : {1, 2, 3}) {
        const e2e::Image want = termtest::screen_at(gfx::screen(), f);
        for (term::Protocol p : {term::Protocol::sixel, term::Protocol::kitty, term::Protocol::iterm}) {
            SCOPED_TRACE("factor " + std::to_string(f) + " protocol " +
                         std::to_string(static_cast<int>(p)));
            term::Picture pic;
            std::string why;
            ASSERT_TRUE(term::encode(gfx::screen(), at_factor(p, f), &pic, &why)) << why;
            EXPECT_EQ(pic.scale, f);
            EXPECT_EQ(pic.cols, 64 * f);
            std::string keys;
            if (p == term::Protocol::sixel) {
                // Rows are counted from the padded sixel height and rounded up: at factor 1, 402
                // pixels take (402 + 19) / 20 = 21 rows, because the last two pixels reach into
                // another cell.
                EXPECT_EQ(pic.rows, (round6(400 * f) + 19) / 20);
                EXPECT_EQ(termtest::mismatches(termtest::decode_sixel(dir, pic.bytes),
                                               padded(want, round6(400 * f))),
                          0);
            } else if (p == term::Protocol::kitty) {
                const std::string payload = kitty_payload(pic.bytes, &keys);
                // f=100 says the payload is a PNG and a=T asks for it to be transmitted and shown
                // at once.
                EXPECT_NE(keys.find("f=100"), std::string::npos);
                EXPECT_NE(keys.find("a=T"), std::string::npos);
                EXPECT_NE(keys.find("q=2"), std::string::npos);  // no answer on the keys
                EXPECT_EQ(keys.find("c="), std::string::npos);   // shown at its own pixels
                EXPECT_EQ(termtest::mismatches(termtest::decode_base64_png(dir, payload), want), 0);
            } else {
                const std::string payload = iterm_payload(pic.bytes, &keys);
                EXPECT_NE(keys.find("inline=1"), std::string::npos);
                EXPECT_NE(keys.find("width=" + std::to_string(640 * f) + "px"), std::string::npos);
                EXPECT_EQ(termtest::mismatches(termtest::decode_base64_png(dir, payload), want), 0);
                // The size key has to count the bytes of the decoded PNG, not of its base64 text.
                // The file b64.png comes from the decode just above, so this check must stay after
                // it.
                EXPECT_NE(keys.find("size=" + std::to_string(termtest::read_file(dir.path("b64.png")).size())),
                          std::string::npos);
            }
        }
    }
}

TEST(Picture, TooSmallOrUnknownCellsReduceKeepingEveryLine) {
    draw_lines();
    TempDir dir;
    struct Case {
        int cols, rows, cell_w, cell_h;
    };
    // The room in pixels is 400 x 240, then 720 x 396 (four rows short of the screen), then
    // unknown, then 240 x 480 (too narrow), then 630 x 2000 (ten columns short). A near miss in
    // one direction must reduce the picture just as a large one does, never cut it off.
    for (const Case c : {Case{40, 12, 10, 20}, Case{80, 22, 9, 18}, Case{80, 24, 0, 0},
                         Case{30, 30, 8, 16}, Case{63, 100, 10, 20}}) {
        for (term::Protocol p : {term::Protocol::sixel, term::Protocol::kitty}) {
            SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " cells of " +
                         std::to_string(c.cell_w) + "x" + std::to_string(c.cell_h) +
                         " protocol " + std::to_string(static_cast<int>(p)));
            const term::PictureRequest r = request(p, c.cols, c.rows, c.cell_w, c.cell_h);
            term::Picture pic;
            std::string why;
            ASSERT_TRUE(term::encode(gfx::screen(), r, &pic, &why)) << why;
            // A scale of 0 stands for a reduced picture; whole factors report 1 or more.
            EXPECT_EQ(pic.scale, 0);
            EXPECT_LE(pic.cols, c.cols);
            EXPECT_LE(pic.rows, c.rows);
            std::string keys;
            const e2e::Image im = p == term::Protocol::sixel
                                      ? termtest::decode_sixel(dir, pic.bytes)
                                      : termtest::decode_base64_png(dir, kitty_payload(pic.bytes, &keys));
            EXPECT_LT(im.width, 640);
            EXPECT_EQ(im.width, pic.width);
            // The reduced picture has the screen's shape; sixel pads it to whole bands.
            const int h = pic.height;
            // The reduced height follows the width by the screen's 640 to 400, give or take the
            // pixel lost in rounding: a width of 320 wants 200.
            EXPECT_NEAR(h, im.width * 400 / 640, 1);
            EXPECT_EQ(im.height, p == term::Protocol::sixel ? round6(h) : h);
            std::vector<std::string> faults;
            // The blocks are laid out over h, the picture's own height, and not im.height. With
            // the sixel padding counted in, the block borders would shift and good pictures would
            // show faults.
            EXPECT_EQ(termtest::block_faults(gfx::screen(), im, im.width, h, &faults), 0)
                << (faults.empty() ? "" : faults[0]);
            if (c.cell_w == 0 && p == term::Protocol::kitty) {
                // Unknown cells: the terminal fits the image into the cells it names.
                EXPECT_NE(keys.find("c=" + std::to_string(pic.cols)), std::string::npos);
                EXPECT_NE(keys.find("r=" + std::to_string(pic.rows)), std::string::npos);
            }
        }
    }
}

// The inner bytes of tmux's passthrough sequences, ESCs undoubled.
std::string unwrapped(const std::string& bytes) {
    // tmux passes on what stands between ESC P tmux; and ESC \, provided that each ESC inside is
    // doubled. This undoes that for a run of such sequences with nothing in between.
    const std::string start = "\033Ptmux;";
    std::string out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        EXPECT_EQ(bytes.compare(at, start.size(), start), 0) << "at " << at;
        at += start.size();
        for (;;) {
            // Two bytes are needed to tell a doubled ESC from the end. If they run out first, the
            // sequence was never closed, and the marker makes the caller's comparison fail instead
            // of passing on a truncated stream.
            if (at + 1 >= bytes.size()) return out + "<cut>";
            if (bytes[at] == '\033' && bytes[at + 1] == '\033') {
                out += '\033';
                at += 2;
            } else if (bytes[at] == '\033' && bytes[at + 1] == '\\') {
                at += 2;
                break;
            } else {
                out += bytes[at++];
            }
        }
    }
    return out;
}

std::size_t occurrences(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    // The search resumes behind the match, so overlapping matches are not counted twice.
    for (std::size_t at = 0; (at = s.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

TEST(Picture, SizesATerminalMayMisreportStayBounded) {
    draw_lines();
    struct Case {
        int cols, rows, cell_w, cell_h, scale;
    };
    // The first case would overflow int if cells were multiplied by their size. The second has
    // room for far more than factor 8, so 8 is the cap. Zero and negative sizes must still give a
    // picture of at least one column. In the last, whole factors would fit the claimed 20000
    // pixels of width, yet 0 is expected: a cell 600 pixels high is not believed, while one of 500
    // is.
    for (const Case c : {Case{1 << 30, 1 << 30, 1 << 30, 1 << 30, 0}, Case{4096, 4096, 500, 500, 8},
                         Case{-5, 0, 10, 20, 0}, Case{0, -1, -3, 7, 0},
                         Case{2000, 2000, 10, 600, 0}}) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " cells of " +
                     std::to_string(c.cell_w) + "x" + std::to_string(c.cell_h));
        for (term::Protocol p : {term::Protocol::kitty, term::Protocol::symbols}) {
            term::Picture pic;
            std::string why;
            ASSERT_TRUE(term::encode(gfx::screen(), request(p, c.cols, c.rows, c.cell_w, c.cell_h),
                                     &pic, &why));
            EXPECT_FALSE(pic.bytes.empty());
            EXPECT_GE(pic.cols, 1);
            EXPECT_LE(pic.cols, 4096);
            EXPECT_LE(pic.width, 640 * 8);
            if (p == term::Protocol::kitty) {
                EXPECT_EQ(pic.scale, c.scale);
            }
        }
    }
}

TEST(Picture, TmuxGetsEachSequenceInItsPassthrough) {
    draw_lines();
    // Enough detail for several kitty chunks.
    for (int y = 0; y < gfx::height; y += 3)
        for (int x = (y * 7) % 5; x < gfx::width; x += 5) gfx::screen().px[y][x] = (x + y) % 8 & 7;
    for (term::Protocol p : {term::Protocol::sixel, term::Protocol::kitty, term::Protocol::iterm}) {
        term::PictureRequest r = at_factor(p, 1);
        term::Picture plain, wrapped;
        std::string why;
        ASSERT_TRUE(term::encode(gfx::screen(), r, &plain, &why)) << why;
        // The two requests differ in this flag alone, so taking the wrapping off must give back
        // the plain bytes exactly.
        r.tmux = true;
        ASSERT_TRUE(term::encode(gfx::screen(), r, &wrapped, &why)) << why;
        EXPECT_EQ(unwrapped(wrapped.bytes), plain.bytes);
        // kitty: one passthrough a chunk, each well under tmux's limits.
        EXPECT_EQ(occurrences(wrapped.bytes, "\033Ptmux;"),
                  p == term::Protocol::kitty ? occurrences(plain.bytes, "\033_G") : 1u);
    }
}

TEST(Picture, SymbolsShowEveryLineInItsColour) {
    draw_lines();
    struct Case {
        int cols, rows, cell_w, cell_h;
        bool braille, truecolor;
    };
    // Both cell shapes of symbol are tried with known and unknown cell sizes, from 20 x 5 cells,
    // where many screen pixels share a dot, up to 320 x 100, where braille has 640 x 400 dots and
    // nothing needs reducing.
    for (const Case c : {Case{80, 24, 0, 0, true, false}, Case{80, 24, 0, 0, false, false},
                         Case{200, 60, 9, 18, true, true}, Case{40, 12, 0, 0, true, false},
                         Case{150, 50, 8, 16, false, true}, Case{320, 100, 0, 0, true, false},
                         Case{20, 5, 7, 15, true, false}}) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) +
                     (c.braille ? " braille" : " half blocks") + (c.truecolor ? " 24-bit" : ""));
        term::PictureRequest r =
            request(term::Protocol::symbols, c.cols, c.rows, c.cell_w, c.cell_h);
        r.braille = c.braille;
        r.truecolor = c.truecolor;
        term::Picture pic;
        std::string why;
        ASSERT_TRUE(term::encode(gfx::screen(), r, &pic, &why));
        EXPECT_LE(pic.cols, c.cols);
        EXPECT_LE(pic.rows, c.rows);
        // Colours as asked: the eight ANSI codes, or 24-bit only.
        EXPECT_EQ(pic.bytes.find("38;2;") != std::string::npos, c.truecolor);
        // This counts on the drawing keeping something red at each of these sizes, as the red
        // foreground code is what tells ANSI output from 24-bit output.
        EXPECT_EQ(pic.bytes.find("\033[31") != std::string::npos, !c.truecolor);
        // Every row ends in SGR reset.
        EXPECT_EQ(occurrences(pic.bytes, "\033[0m"), static_cast<std::size_t>(pic.rows));
        // The line break stands between rows and not after the last one, so there is one fewer
        // than there are rows and the cursor is left on the picture's last row.
        EXPECT_EQ(occurrences(pic.bytes, "\033[0m\r\n"), static_cast<std::size_t>(pic.rows - 1));
        EXPECT_EQ(pic.bytes.substr(pic.bytes.size() - 4), "\033[0m");
        const termtest::Cells cells = termtest::cells_of(pic.bytes);
        EXPECT_EQ(cells.rows.size(), static_cast<std::size_t>(pic.rows));
        EXPECT_EQ(cells.cols(), static_cast<std::size_t>(pic.cols));
        // The dots have the screen's shape, in square measure.
        const int per_x = c.braille ? 2 : 1, per_y = c.braille ? 4 : 2;
        // A cell of unknown size is taken to be half as wide as it is high. Dots are then square
        // with either symbol set: 0.5 * 4 / 2 = 1 for braille and 0.5 * 2 / 1 = 1 for half blocks.
        // Cells of 7 x 15 give dots slightly narrower than high, about 0.93, and the dot counts
        // must make up for it.
        const double cell_aspect = c.cell_w ? static_cast<double>(c.cell_w) / c.cell_h : 0.5;
        const double dot_aspect = cell_aspect * per_y / per_x;
        // The allowance grows as the picture shrinks, since rounding by one dot then changes the
        // shape more: 20 dots of height allow 0.16 + 0.01.
        EXPECT_NEAR(pic.width * dot_aspect / pic.height, 1.6, 1.6 * 2.0 / pic.height + 0.01);
        // A partly used cell still takes a whole column or row: 33 braille dots across need (33 +
        // 1) / 2 = 17 columns.
        EXPECT_EQ(pic.cols, (pic.width + per_x - 1) / per_x);
        EXPECT_EQ(pic.rows, (pic.height + per_y - 1) / per_y);
        std::vector<std::string> faults;
        EXPECT_EQ(termtest::symbol_faults(gfx::screen(), cells, c.braille, pic.width, pic.height,
                                          &faults),
                  0)
            << (faults.empty() ? "" : faults[0]);
    }
}

TEST(Picture, ABrailleCellTakesTheColourMostOfItsLitDotsHave) {
    // 320 x 100 cells of 2 x 4 dots: one dot a screen pixel.
    gfx::Screen screen{};
    const std::uint8_t red = 4, blue = 1, green = 2;
    screen.px[0][0] = screen.px[1][0] = screen.px[3][1] = red;
    screen.px[2][1] = blue;               // cell (0, 0): three red, one blue
    screen.px[0][2] = green;              // cell (1, 0): one green among black
    screen.px[4][0] = screen.px[5][1] = blue;
    screen.px[6][0] = screen.px[7][1] = red;  // cell (0, 1): a tie, the lower number
    // Only the room is set. The test relies on the defaults of PictureRequest to give braille
    // symbols.
    term::PictureRequest r;
    r.max_cols = 320;
    r.max_rows = 100;
    term::Picture pic;
    std::string why;
    ASSERT_TRUE(term::encode(screen, r, &pic, &why));
    // The expectations below hold only if one dot is one screen pixel, so a reduced picture ends
    // the test here.
    ASSERT_EQ(pic.width, 640);
    const termtest::Cells cells = termtest::cells_of(pic.bytes);
    // Braille numbers its dots by bits: 0x01 and 0x02 are the upper two on the left, 0x20 the
    // third on the right and 0x80 the bottom right. The blue pixel keeps its dot, but a cell has
    // one foreground, so it is shown in red.
    EXPECT_EQ(cells.at(0, 0).ch, char32_t{0x2800 + (0x01 | 0x02 | 0x20 | 0x80)});
    EXPECT_EQ(cells.at(0, 0).fg, 0xFF0000);
    EXPECT_EQ(cells.at(1, 0).ch, char32_t{0x2801});
    EXPECT_EQ(cells.at(1, 0).fg, 0x00FF00);
    EXPECT_EQ(cells.at(0, 1).fg, 0x0000FF);
    // A cell with nothing lit is a plain space, not the empty braille pattern U+2800.
    EXPECT_EQ(cells.at(2, 0).ch, U' ');
}

TEST(Picture, WithoutChafaSixelFailsWithItsReasonAndTheRestStillWork) {
    draw_lines();
    // The library name is set for the whole process and put back at the end. The checks in between
    // are all EXPECT, which carry on after a failure; an ASSERT could return early and leave later
    // tests without sixel.
    term::use_chafa_library_for_test("libchafa-missing-for-test.so.0");
    term::PictureRequest r = at_factor(term::Protocol::sixel, 1);
    term::Picture pic;
    std::string why;
    EXPECT_FALSE(term::encode(gfx::screen(), r, &pic, &why));
    EXPECT_NE(why.find("chafa"), std::string::npos) << why;
    EXPECT_TRUE(pic.bytes.empty());
    // Cleared so that the reason found next must come from sixel_available and not from the failed
    // encode.
    why.clear();
    EXPECT_FALSE(term::sixel_available(&why));
    EXPECT_FALSE(why.empty());
    std::string six;
    EXPECT_FALSE(term::encode_sixel_1x(gfx::screen(), &six, &why));
    for (term::Protocol p : {term::Protocol::symbols, term::Protocol::kitty, term::Protocol::iterm}) {
        r.protocol = p;
        EXPECT_TRUE(term::encode(gfx::screen(), r, &pic, &why));
        EXPECT_FALSE(pic.bytes.empty());
    }
    // Besides restoring the name, this shows that an earlier failure to load is not remembered
    // once the name changes.
    term::use_chafa_library_for_test("libchafa.so.0");
    EXPECT_TRUE(term::sixel_available(&why)) << why;
}

}  // namespace
