// The screen as Unicode symbols in the terminal's eight ANSI colours (or in
// 24-bit colour): braille cells of 2 x 4 dots, or half blocks of 1 x 2.
// Relies on the shared reduction; limits: one colour per braille cell.
#pragma once
#include <string>

#include "gfx/graphics.h"

namespace term {

struct SymbolRequest {
    int max_cols = 80, max_rows = 24;  // cells the picture may take
    int cell_w = 0, cell_h = 0;        // a cell's pixels; 0 when unknown (then 1 : 2)
    bool truecolor = false;
    bool braille = true;
};

struct SymbolPicture {
    std::string bytes;  // rows joined by CR LF, each ending in SGR reset
    int cols = 0, rows = 0;
};

SymbolPicture encode_symbols(const gfx::Screen& screen, const SymbolRequest& request);

// The SGR number (30..37) of the ANSI colour with the RGB bits of screen
// colour c.
int ansi_foreground(int c);

}  // namespace term
