// What every presenter of the screen shares: the screen scaled up by a whole factor, or reduced so that no line
// disappears. Relies on the graphics layer's screen only; limits: reduction never enlarges, scaling is by whole factors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/graphics.h"

namespace present {

// An image of screen colours (0..7, 0 black), one byte a pixel, row by row.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> px;
    std::uint8_t at(int x, int y) const { return px[index(x, y)]; }
    std::uint8_t& at(int x, int y) { return px[index(x, y)]; }
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    }
};

// The screen at a whole factor (1, 2, ...), each pixel a factor x factor square.
Pixels scale_up(const gfx::Screen& screen, int factor);

// The colour most of the counted lit pixels have (count[0], black, is not
// looked at), the lowest number on a tie; 0 when none is lit.
std::uint8_t majority(const int count[8]);

// src reduced to width x height (each at most src's and at least 1): every
// pixel of the result stands for a block of src. A block holding any lit
// pixel is lit, in the colour most of its lit pixels have, so that a line
// one pixel thin never fades into the background.
Pixels reduce(const Pixels& src, int width, int height);

struct Size {
    int width = 0, height = 0;
};

// The largest size of the screen's shape (640 : 400) that fits into
// width x height units no larger than the screen, where a unit's width is
// unit_aspect times its height (at least 1 x 1).
Size fit_reduced(int width, int height, double unit_aspect = 1.0);

}  // namespace present
