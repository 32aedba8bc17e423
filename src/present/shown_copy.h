// What a presenter of the screen (the window, the terminal picture) shares:
// the copy of the screen it last showed, to find what changed since, and the
// whole factor at which the screen fits into a viewer.
// Relies on the graphics layer's screen only.
#pragma once
#include <cstdint>

#include "gfx/graphics.h"

namespace present {

// An area of the screen in screen pixels, [x0, x1) x [y0, y1).
struct Area {
    int x0 = 0, y0 = 0, x1 = gfx::width, y1 = gfx::height;
};

// The screen as last shown.
struct ShownCopy {
    std::uint8_t px[gfx::height][gfx::width] = {};
    // The bounding box of the pixels that differ from the screen, which are
    // brought up to date; false when nothing differs.
    bool changed_area(Area* a);
    // Takes the whole screen as shown.
    void take_all();
};

// Largest whole scale at which the screen fits into width x height (at least 1).
int fit_scale(int width, int height);

}  // namespace present
