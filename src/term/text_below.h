// The console's text screen below the terminal picture: what has been
// written since the text screen was last cleared, kept to be written again
// under a redrawn picture, and the clear itself (ESC [2J) turned into a clear
// of the lines below the picture. Relies on the standard library; limits: the
// clear is recognised within one write, the last 4 KiB of text are kept.
#pragma once
#include <cstddef>
#include <string>

namespace term {

struct TextBelow {
    std::string text;  // since the last clear
    // The console's bytes as the terminal gets them, with the picture's
    // text screen starting at row first_row (1-based; 0: no picture yet,
    // the clear stays as it is).
    std::string pass(const char* bytes, std::size_t n, int first_row);
    // The lines the text takes (at least 1: the cursor's).
    int lines() const;
};

// ESC [row;1H: the cursor to the start of a row.
std::string row_start(int row);

}  // namespace term
