// The window's text screen: what the console's bytes leave in its cells.
#include <gtest/gtest.h>

#include <string>

#include "window/text_screen.h"

namespace {

using win::TextScreen;
using win::text_cols;
using win::text_rows;

void feed(TextScreen& t, const std::string& bytes) {
    for (unsigned char c : bytes) t.feed(c);
}

// Row r of the screen as text, empty cells as '.'.
std::string row(const TextScreen& t, int r) {
    std::string s;
    for (int c = 0; c < text_cols; ++c) s.push_back(t.cell[r][c] ? static_cast<char>(t.cell[r][c]) : '.');
    while (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

TEST(TextScreen, PromptsClearAndWriteFromTheTopLeft) {
    TextScreen t;
    feed(t, "\n  Input File Name : plot.plt\n");
    EXPECT_EQ(row(t, 1), "  Input File Name : plot.plt");
    feed(t, "\x1b[2J    Press  <e> for exit  <c> for hard-copy c");
    EXPECT_EQ(row(t, 0), "    Press  <e> for exit  <c> for hard-copy c");
    EXPECT_EQ(row(t, 1), "");
    EXPECT_EQ(t.row, 0);
    EXPECT_TRUE(t.dirty);
}

TEST(TextScreen, ControlBytesMoveTheCursor) {
    struct Case {
        const char* bytes;
        const char* row0;
        int row, col;
    } cases[] = {
        {"abc\rX", "Xbc", 0, 1},
        {"abc\bX", "abX", 0, 3},
        {"\bX", "X", 0, 1},           // backspace stops at the left edge
        {"a\tX", "a.......X", 0, 9},  // tab stops every 8 columns
        {"a\nb", "a", 1, 1},
        {"\x01\x7f" "a", "\x7f" "a", 0, 2},  // other control bytes take no cell
    };
    for (const Case& c : cases) {
        TextScreen t;
        feed(t, c.bytes);
        EXPECT_EQ(row(t, 0), c.row0) << c.bytes;
        EXPECT_EQ(t.row, c.row) << c.bytes;
        EXPECT_EQ(t.col, c.col) << c.bytes;
    }
}

TEST(TextScreen, OtherEscapeSequencesAreDropped) {
    TextScreen t;
    feed(t, "ab\x1b[1;31mc\x1b[Kd\x1b[3Je\x1b" "Zf");
    EXPECT_EQ(row(t, 0), "abcdef");
    // An overlong parameter list is read to its final byte and dropped.
    feed(t, "\x1b[1;2;3;4;5;6;7;8;9;10mg");
    EXPECT_EQ(row(t, 0), "abcdefg");
}

TEST(TextScreen, WrapsAtTheRightEdgeAndScrollsAtTheBottom) {
    TextScreen t;
    feed(t, std::string(text_cols, 'a') + "b");
    EXPECT_EQ(row(t, 1), "b");
    TextScreen s;
    for (int i = 0; i < text_rows + 2; ++i) feed(s, std::to_string(i) + "\n");
    // 27 line feeds: the first three lines have scrolled away.
    EXPECT_EQ(row(s, 0), "3");
    EXPECT_EQ(row(s, text_rows - 2), std::to_string(text_rows + 1));
    EXPECT_EQ(row(s, text_rows - 1), "");
    EXPECT_EQ(s.row, text_rows - 1);
    // A tab past the last stop stays at the right edge; the next byte wraps.
    TextScreen e;
    feed(e, std::string(text_cols - 3, 'x') + "\tY");
    EXPECT_EQ(row(e, 1), "Y");
}

}  // namespace
