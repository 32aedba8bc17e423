// Pixel sets read off the in-memory screen, and the moves that relate the
// pictures of one text under different justifications and directions.
#pragma once
#include <set>
#include <utility>

#include "gfx/graphics.h"

namespace ink {

using Pixel = std::pair<int, int>;  // column, row
using Set = std::set<Pixel>;

// Every pixel that is not black, optionally only those of one colour.
inline Set of_screen(int colour = -1) {
    Set s;
    for (int y = 0; y < gfx::height; ++y)
        for (int x = 0; x < gfx::width; ++x) {
            const int v = gfx::screen().px[y][x];
            if (v && (colour < 0 || v == colour)) s.insert({x, y});
        }
    return s;
}

inline Set shifted(const Set& s, int dx, int dy) {
    Set out;
    for (auto [x, y] : s) out.insert({x + dx, y + dy});
    return out;
}

// A quarter turn counter-clockwise about (cx, cy), on a screen whose rows grow
// downward: an offset (a, b) from the centre becomes (b, -a).
inline Set turned(const Set& s, int cx, int cy) {
    Set out;
    for (auto [x, y] : s) out.insert({cx + (y - cy), cy - (x - cx)});
    return out;
}

// The part of a set that lies on the screen.
inline Set on_screen(const Set& s) {
    Set out;
    for (auto [x, y] : s)
        if (x >= 0 && x < gfx::width && y >= 0 && y < gfx::height) out.insert({x, y});
    return out;
}

struct Box {
    int x0, y0, x1, y1;
};
inline Box bounds(const Set& s) {
    Box b{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (auto [x, y] : s) {
        b.x0 = x < b.x0 ? x : b.x0;
        b.y0 = y < b.y0 ? y : b.y0;
        b.x1 = x > b.x1 ? x : b.x1;
        b.y1 = y > b.y1 ? y : b.y1;
    }
    return b;
}

}  // namespace ink
