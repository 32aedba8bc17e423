// The screen as Unicode symbols in the terminal's eight ANSI colours (or in
// 24-bit colour): braille cells of 2 x 4 dots, half blocks of 1 x 2, or (without
// UTF-8) spaces of one dot in its ANSI colour.
// Relies on the shared reduction; limits: one colour per braille cell.
#pragma once
#include <string>

#include "gfx/graphics.h"
#include "term/picture.h"

namespace term {

struct SymbolPicture {
    std::string bytes;  // rows joined by CR LF, each ending in SGR reset
    int cols = 0, rows = 0;
    int dots_w = 0, dots_h = 0;  // the reduced screen's size in dots
};

// The picture in max_cols x max_rows cells (taken as 1 : 2 when their size is
// unknown), braille, half blocks or coloured spaces, ANSI or 24-bit colour as
// request says (coloured spaces: ANSI only).
SymbolPicture encode_symbols(const gfx::Screen& screen, const PictureRequest& request);

// The SGR number (30..37) of the ANSI colour with the RGB bits of screen
// colour c.
int ansi_foreground(int c);

}  // namespace term
