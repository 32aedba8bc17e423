// What the window must show, and waiting until it does: the screen scaled
// and placed as the window places it, with the text rows over it in the
// bitmap face, compared pixel for pixel with the X server's copy.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "gfx/font_bitmap.h"
#include "window_support.h"

namespace xw {

using e2e::Image;
constexpr std::uint32_t white = 0xFFFFFF, black = 0;

// What the window must show: the screen scaled by k at (ox, oy) on black,
// and over it the text rows in the 8 x 16 bitmap face, white.
inline Image expected_window(const Image& screen, int width, int height, int k, int ox, int oy,
                      const std::vector<std::string>& text) {
    Image im;
    im.width = width;
    im.height = height;
    im.rgb.assign(static_cast<std::size_t>(width) * height, black);
    for (int sy = 0; sy < screen.height; ++sy)
        for (int sx = 0; sx < screen.width; ++sx) {
            std::uint32_t v = screen.at(sx, sy);
            const std::size_t r = static_cast<std::size_t>(sy / 16), c = static_cast<std::size_t>(sx / 8);
            if (r < text.size() && c < text[r].size()) {
                const int ch = static_cast<unsigned char>(text[r][c]);
                if (ch >= gfx::font::bitmap_first && ch < gfx::font::bitmap_first + gfx::font::bitmap_count &&
                    (gfx::font::bitmap_glyphs[ch - gfx::font::bitmap_first][sy % 16] & (0x80 >> (sx % 8))))
                    v = white;
            }
            for (int dy = 0; dy < k; ++dy)
                for (int dx = 0; dx < k; ++dx) {
                    const int x = ox + sx * k + dx, y = oy + sy * k + dy;
                    if (x >= 0 && x < width && y >= 0 && y < height)
                        im.rgb[static_cast<std::size_t>(y) * width + x] = v;
                }
        }
    return im;
}

inline int differences(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) n += a.rgb[i] != b.rgb[i];
    return n;
}

// Polls screenshots until one equals want; the last difference count otherwise.
inline int settle_on(xw::XServer& x, unsigned long win, const Image& want) {
    int last = -2;
    xw::wait_until([&] { return (last = differences(x.screenshot(win), want)) == 0; }, std::chrono::seconds(20));
    return last;
}

inline bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace xw
