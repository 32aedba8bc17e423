// The pixel protocols' bytes for one image of screen colours: sixel (through
// chafa), kitty graphics and iTerm2 inline images (a PNG of the exact pixels).
// Relies on chafa (loaded at run time) and libpng; limits: no tmux wrapping here.
#pragma once
#include <string>

#include "present/reduce.h"

namespace term {

// Height of a sixel band: a sixel image is cut to whole bands.
constexpr int sixel_band = 6;

// A sixel image of exactly image's pixels (its height a whole number of
// bands). False with the reason when chafa cannot be loaded.
bool sixel_bytes(const present::Pixels& image, std::string* out, std::string* why);

// The image as a palette PNG in memory. False with the reason.
bool png_bytes(const present::Pixels& image, std::string* out, std::string* why);

std::string base64(const std::string& bytes);

}  // namespace term
