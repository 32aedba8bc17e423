// The screen as a terminal picture: sixel (through chafa, loaded at run time),
// kitty graphics or iTerm2 inline images (a PNG), or Unicode symbols in the
// eight ANSI colours. Relies on the graphics layer's screen and the shared
// reduction; limits: one picture at a time, drawn from the top-left cell.
#pragma once
#include <string>

#include "gfx/graphics.h"

namespace term {

enum class Protocol { sixel, kitty, iterm, symbols };

struct PictureRequest {
    Protocol protocol = Protocol::symbols;
    int max_cols = 80, max_rows = 24;  // cells the picture may take
    int cell_w = 0, cell_h = 0;        // a cell's pixels; 0 when unknown
    int most_w = 0, most_h = 0;        // the largest image the terminal shows; 0: any
    bool truecolor = false;            // symbols: 24-bit colour instead of the 8 ANSI colours
    bool tmux = false;                 // wrap pixel protocols in tmux's passthrough
    bool screen = false;               // or in GNU screen's
    bool braille = true;               // symbols: braille allowed (else half blocks)
    bool unicode = true;               // symbols: UTF-8 allowed (else coloured cells in
                                       // the eight ANSI colours, ASCII only)
};

// What to write with the cursor at the picture's top-left cell (column 1).
// Symbols: rows joined by CR LF, each ending in SGR reset, the cursor left at
// the end of the last row. sixel and iTerm2 move the cursor as the terminal
// does after an image; kitty leaves it in place (C=1) and asks for no answer
// (q=2). The caller places the cursor below the picture afterwards.
// kitty and iTerm2 images are sized in pixels when the cell size is known,
// else in cells (the terminal fits them); tmux needs allow-passthrough on.
struct Picture {
    std::string bytes;
    int cols = 0, rows = 0;  // the cells it covers
    int scale = 0;      // the whole factor (1, 2, ...); 0 when reduced or the cells unknown
    int width = 0, height = 0;  // pixel protocols: the image's pixels (sixel: before
                                // its padding to whole bands); symbols: the dots
};

// Whether a cell of w x h pixels is one a terminal can have (from 4 x 6 to
// 512 x 512); any other, a 1 x 1 say, counts as unknown.
bool sane_cell(int w, int h);

// Encodes the screen. False with the reason (chafa missing, say); symbols
// never fail. Sizes out of bounds are brought into them (at most 4096 cells
// across and down, cells as sane_cell takes them, a whole factor of at most 8).
bool encode(const gfx::Screen& screen, const PictureRequest& request, Picture* out,
            std::string* why);

// The screen at 1x as one sixel image (the convert mode's -T sixel), 640 x 402
// (padded to whole sixel bands with background rows).
bool encode_sixel_1x(const gfx::Screen& screen, std::string* out, std::string* why);

// True when sixel pictures can be made (chafa loads); else false with the
// reason. kitty, iTerm2 and symbols need no library.
bool sixel_available(std::string* why);

// Tests: chafa is loaded from this library name instead (a missing one acts
// as a machine without chafa); the first answer is forgotten.
void use_chafa_library_for_test(const char* name);

}  // namespace term
