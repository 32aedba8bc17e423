// Inks for paper: the screen colours, darkened where white paper would swallow
// them (yellow, cyan, green), computed from the luminance formula rather than
// kept as a table, so that the 3:1 rule is what decides them.
#include "paper/inks.h"

#include <cmath>
#include <cstring>

#include "gfx/graphics.h"

namespace paper {

namespace {

constexpr std::uint32_t paper_white = 0xFFFFFF, black_ink = 0x000000;
constexpr double min_contrast = 3.0;

double linear(unsigned byte) {
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The screen colour with each of its channels cut to the same level, the
// highest level at which it still has the contrast asked for on paper.
std::uint32_t readable(std::uint32_t screen_rgb) {
    for (unsigned level = 255; level > 0; --level) {
        std::uint32_t c = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            if ((screen_rgb >> shift) & 0xFF) c |= std::uint32_t{level} << shift;
        if (contrast(c, paper_white) >= min_contrast) return c;
    }
    return black_ink;
}

}  // namespace

bool ink_set_named(const char* value, InkSet* out) {
    if (!value || !*value) *out = InkSet::printing;
    else if (std::strcmp(value, "screen") == 0) *out = InkSet::screen;
    else if (std::strcmp(value, "mono") == 0) *out = InkSet::mono;
    else return false;
    return true;
}

double luminance(std::uint32_t rgb) {
    return 0.2126 * linear((rgb >> 16) & 0xFF) + 0.7152 * linear((rgb >> 8) & 0xFF) +
           0.0722 * linear(rgb & 0xFF);
}

double contrast(std::uint32_t a, std::uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

Inks inks_of(InkSet set) {
    Inks inks{};
    for (int i = 1; i < 7; ++i) {
        const std::uint32_t pen = gfx::rgb[i];
        inks.rgb[i] = set == InkSet::mono ? black_ink : set == InkSet::screen ? pen : readable(pen);
    }
    inks.rgb[0] = paper_white;
    inks.rgb[7] = black_ink;
    return inks;
}

}  // namespace paper
