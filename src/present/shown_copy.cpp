// The shown copy of the screen and the whole-factor fit.
// Relies on the graphics layer's screen only.
#include "present/shown_copy.h"

#include <algorithm>
#include <cstring>

namespace present {

bool ShownCopy::changed_area(Area* a) {
    const gfx::Screen& s = gfx::screen();
    int x0 = gfx::width, x1 = 0, y0 = gfx::height, y1 = 0;
    for (int y = 0; y < gfx::height; ++y) {
        std::uint8_t* const shown = px[y];
        if (std::memcmp(s.px[y], shown, gfx::width) == 0) continue;
        // The row is known to differ, so both scans stop at a differing pixel without a bounds
        // check.
        int l = 0, r = gfx::width;
        while (s.px[y][l] == shown[l]) ++l;
        while (s.px[y][r - 1] == shown[r - 1]) --r;
        std::memcpy(&shown[l], &s.px[y][l], static_cast<std::size_t>(r - l));
        x0 = std::min(x0, l);
        x1 = std::max(x1, r);
        if (y0 > y) y0 = y;
        y1 = y + 1;
    }
    // If no row differed, x0 is still the full width and x1 still 0; *a is left untouched.
    if (x0 >= x1) return false;
    *a = Area{x0, y0, x1, y1};
    return true;
}

void ShownCopy::take_all() { std::memcpy(px, gfx::screen().px, sizeof px); }

int fit_scale(int width, int height) {
    // The tighter side decides: 1920 x 1000 gives min(3, 2) = 2; a viewer smaller than the screen
    // gives 0, raised to 1.
    const int s = std::min(width / gfx::width, height / gfx::height);
    return s < 1 ? 1 : s;
}

}  // namespace present
