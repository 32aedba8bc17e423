// The console's text screen as the window shows it: a grid of cells fed by
// the console's output bytes. Relies on nothing; no colours or attributes.
#include "window/text_screen.h"

#include <cstring>

namespace win {

void TextScreen::clear() {
    std::memset(cell, 0, sizeof cell);
    row = col = 0;
    dirty = true;
}

void TextScreen::line_feed() {
    col = 0;
    if (++row < text_rows) return;
    std::memmove(cell[0], cell[1], sizeof cell - sizeof cell[0]);
    std::memset(cell[text_rows - 1], 0, sizeof cell[0]);
    row = text_rows - 1;
    dirty = true;
}

void TextScreen::put(unsigned char c) {
    if (col >= text_cols) line_feed();
    cell[row][col++] = c;
    dirty = true;
}

void TextScreen::feed(unsigned char c) {
    switch (esc) {
    case Esc::esc:
        esc = c == '[' ? Esc::csi : Esc::none;
        param_len = 0;
        return;
    case Esc::csi:
        // Parameters up to the final byte (0x40..0x7E).
        if (c >= 0x40 && c <= 0x7E) {
            if (c == 'J' && param_len == 1 && param[0] == '2') clear();
            esc = Esc::none;
        } else if (param_len < static_cast<int>(sizeof param)) {
            param[param_len++] = static_cast<char>(c);
        }
        return;
    case Esc::none:
        break;
    }
    switch (c) {
    case 27: esc = Esc::esc; return;
    case '\r': col = 0; return;
    case '\n': line_feed(); return;
    case '\b': if (col > 0) --col; return;
    case '\t': col = (col / 8 + 1) * 8; if (col > text_cols) col = text_cols; return;
    default: break;
    }
    if (c >= 0x20) put(c);  // bytes without a glyph keep their cell empty
}

}  // namespace win
