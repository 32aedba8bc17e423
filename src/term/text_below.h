// The console's text screen below the terminal picture: the text since the last
// clear, kept to be written again, and the clear moved below the picture.
// Relies on the standard library; limits: a clear within one write, 4 KiB kept.
#pragma once
#include <cstddef>
#include <string>

namespace term {

struct TextBelow {
    std::string text;  // since the last clear
    // The console's bytes as the terminal gets them, with the picture's
    // text screen starting at row first_row (1-based; 0: no picture yet,
    // the clear stays as it is).
    // After each such moved clear, stays (lines kept, such as messages)
    // is written again.
    std::string pass(const char* bytes, std::size_t n, int first_row, const std::string& stays = "");
    // The lines the text takes (at least 1: the cursor's).
    int lines() const;
};

// ESC [row;1H: the cursor to the start of a row.
std::string row_start(int row);

}  // namespace term
