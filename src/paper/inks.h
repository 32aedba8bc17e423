// Inks for paper: which colour each of the eight screen colours prints in.
// Relies on the standard library only; limits: the eight screen colours of
// the graphics layer, white paper.
#pragma once
#include <cstdint>

namespace paper {

// The printing inks keep each pen's hue but darken it until it stands out
// from white paper by at least 3:1; screen gives the pens their exact screen
// colours; mono draws every line black. In all three, black is paper and
// white is black ink.
enum class InkSet { printing, screen, mono };

// The set PLOTVIEW_INKS names: unset or empty is printing; "screen", "mono".
// False for any other value.
bool ink_set_named(const char* value, InkSet* out);

// 0xRRGGBB on paper for each screen colour 0..7 (0 black ... 7 white).
struct Inks {
    std::uint32_t rgb[8];
};
Inks inks_of(InkSet set);

// Relative luminance of an sRGB colour, and the contrast ratio of two
// colours, as the Web Content Accessibility Guidelines define them.
double luminance(std::uint32_t rgb);
double contrast(std::uint32_t a, std::uint32_t b);

}  // namespace paper
