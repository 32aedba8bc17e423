// Symbols drawn here, not by chafa, whose symbol mode averages one-pixel lines away: the screen is reduced to the dot
// grid (a lit block stays lit), a braille cell takes its lit dots' majority colour, a half block its two dots' colours;
// without UTF-8 a cell is one dot, a space in its colour. Relies on the shared reduction; limits: one colour a braille cell.
#include "term/symbols.h"

#include <algorithm>

#include "present/reduce.h"

namespace term {

namespace {

// Braille dot bits, by dot column and row within the cell.
constexpr unsigned braille_bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

void utf8(std::string* out, unsigned cp) {
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | (cp >> 6));
        *out += static_cast<char>(0x80 | (cp & 63));
    } else {
        *out += static_cast<char>(0xE0 | (cp >> 12));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 63));
        *out += static_cast<char>(0x80 | (cp & 63));
    }
}

// Writes SGR for a foreground and background screen colour, only where they
// differ from what the row has.
struct Pen {
    bool truecolor;
    int fg = -1, bg = -1;
    // want_fg -1: any foreground (the cell shows only its background).
    void colour(std::string* out, int want_fg, int want_bg) {
        const bool new_fg = want_fg >= 0 && want_fg != fg, new_bg = want_bg != bg;
        if (!new_fg && !new_bg) return;
        *out += "\033[";
        bool first = true;
        auto part = [&](bool background, int c) {
            if (!first) *out += ';';
            first = false;
            if (truecolor) {
                const std::uint32_t v = gfx::rgb[c];
                *out += background ? "48;2;" : "38;2;";
                *out += std::to_string(v >> 16) + ';' + std::to_string((v >> 8) & 255) + ';' +
                        std::to_string(v & 255);
            } else {
                *out += std::to_string(ansi_foreground(c) + (background ? 10 : 0));
            }
        };
        if (new_fg) part(false, want_fg);
        if (new_bg) part(true, want_bg);
        *out += 'm';
        if (new_fg) fg = want_fg;
        bg = want_bg;
    }
};

}  // namespace

int ansi_foreground(int c) {
    const std::uint32_t v = gfx::rgb[c & 7];
    return 30 + ((v >> 16) & 255 ? 1 : 0) + ((v >> 8) & 255 ? 2 : 0) + (v & 255 ? 4 : 0);
}

SymbolPicture encode_symbols(const gfx::Screen& screen, const PictureRequest& request) {
    // Without UTF-8 (a locale such as C) a cell is one dot: a coloured space.
    const bool cells = !request.unicode;
    const int dots_x = cells || !request.braille ? 1 : 2, dots_y = cells ? 1 : request.braille ? 4 : 2;
    // A dot's width over its height; cells are taken as 1 : 2 when unknown.
    const double cell_aspect = request.cell_w > 0 && request.cell_h > 0
                                   ? static_cast<double>(request.cell_w) / request.cell_h
                                   : 0.5;
    const double dot_aspect = cell_aspect * dots_y / dots_x;
    const present::Size size = present::fit_reduced(std::max(1, request.max_cols) * dots_x,
                                                    std::max(1, request.max_rows) * dots_y,
                                                    dot_aspect);
    const present::Pixels dots = present::reduce(present::scale_up(screen, 1), size.width,
                                                 size.height);
    SymbolPicture pic;
    pic.cols = (dots.width + dots_x - 1) / dots_x;
    pic.rows = (dots.height + dots_y - 1) / dots_y;
    pic.dots_w = dots.width;
    pic.dots_h = dots.height;
    auto dot = [&](int x, int y) { return x < dots.width && y < dots.height ? dots.at(x, y) : 0; };
    for (int row = 0; row < pic.rows; ++row) {
        Pen pen{request.truecolor && !cells};
        for (int col = 0; col < pic.cols; ++col) {
            const int x0 = col * dots_x, y0 = row * dots_y;
            if (cells) {
                pen.colour(&pic.bytes, -1, dot(x0, y0));
                pic.bytes += ' ';
            } else if (request.braille) {
                int count[8] = {};
                unsigned bits = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        if (const int c = dot(x0 + dx, y0 + dy)) {
                            ++count[c];
                            bits |= braille_bit[dy][dx];
                        }
                if (bits == 0) {
                    pen.colour(&pic.bytes, -1, 0);
                    pic.bytes += ' ';
                } else {
                    pen.colour(&pic.bytes, present::majority(count), 0);
                    utf8(&pic.bytes, 0x2800 + bits);
                }
            } else {
                const int top = dot(x0, y0), bottom = dot(x0, y0 + 1);
                if (top == bottom) {
                    pen.colour(&pic.bytes, -1, top);
                    pic.bytes += ' ';
                } else {
                    pen.colour(&pic.bytes, top, bottom);
                    utf8(&pic.bytes, 0x2580);  // upper half block
                }
            }
        }
        pic.bytes += "\033[0m";
        if (row + 1 < pic.rows) pic.bytes += "\r\n";
    }
    return pic;
}

}  // namespace term
