// The screen snapshot plotview hands to the copier: a PNG (palette, grey or
// RGB, with or without alpha) read into the eight screen colours.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gcopym {

// Screen colours 0..7 as plotview numbers them: bit 0 blue, bit 1 green,
// bit 2 red (0 black, 7 white). Pixels row by row, top row first.
struct Screen {
    int width = 0, height = 0;
    std::vector<std::uint8_t> px;
    std::uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

// Reads the PNG file at path. Each pixel becomes the screen colour whose
// channels are on where the pixel's are at least half (the eight screen
// colours map to themselves); transparency is laid over the black screen.
// False with a one-line reason in *why on failure.
bool load_screen(const char* path, Screen* out, std::string* why);

}  // namespace gcopym
