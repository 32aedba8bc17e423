// Stand-in for the console's text screen as the window shows it: 80 x 25
// cells written by the console's output bytes, lying over the picture.
// Relies on nothing; limits: of the escape sequences only ESC "[2J" (clear,
// cursor home) acts, every other one is read and dropped.
#pragma once

namespace win {

constexpr int text_cols = 80, text_rows = 25;

struct TextScreen {
    unsigned char cell[text_rows][text_cols] = {};  // 0: an empty cell
    int row = 0, col = 0;                           // the cursor
    enum class Esc { none, esc, csi } esc = Esc::none;
    char param[8] = {};
    int param_len = 0;
    bool dirty = false;  // changed since the window last showed it

    // Takes one byte of console output: printable bytes fill the cell at the
    // cursor (wrapping at the right edge, scrolling at the bottom), CR, LF,
    // BS and TAB move the cursor, ESC starts a sequence.
    void feed(unsigned char c);
    void clear();

private:
    void line_feed();
    void put(unsigned char c);
};

}  // namespace win
