// Pages as readers see them: PostScript and PDF rendered by Ghostscript, the
// place of the screen on a rendered page, the inks each screen colour prints
// in, and the luminance contrast those inks have on white paper.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace pages {

constexpr int dpi = 150;
constexpr std::uint32_t paper = 0xFFFFFF, ink = 0x000000;
extern const std::uint32_t screen_colours[8];

// The colour each screen colour (by number) prints in.
struct InkMap {
    std::uint32_t of[8];
    std::uint32_t operator()(std::uint32_t screen_rgb) const;
};
// PLOTVIEW_INKS=screen: black is paper, white black ink, the pens as on screen.
extern const InkMap exact_inks;
extern const InkMap mono_inks;

// Relative luminance and contrast ratio on white paper, as WCAG 2 defines them.
double luminance(std::uint32_t rgb);
double contrast_on_paper(std::uint32_t rgb);

// The printing inks: black paper, white black ink, and every pen in its
// screen hue standing out from white paper by 3:1 or more, no darker than needed.
void expect_printing_inks(const InkMap& m);

// The ink of each screen colour, read at the centre of the first screen
// pixel of that colour (paper for a colour the screen lacks).
InkMap inks_on_page(const e2e::Image& page, const e2e::Image& screen, double left, double top,
                    double scale);

int shell(const std::string& command);

// Renders a PostScript or PDF file in the sandbox with Ghostscript and returns
// its pages. Ghostscript must run without a single message.
std::vector<e2e::Image> render(const e2e::Sandbox& sb, const std::string& file,
                               int resolution = dpi);

// Renders an SVG file in the sandbox with rsvg-convert on white at the
// resolution given; rsvg-convert must run without a single message.
e2e::Image render_svg(const e2e::Sandbox& sb, const std::string& file, int resolution);

// Where the screen lies on a rendered page, found from the ink of a white
// rectangle drawn on the screen at the given columns and rows (inclusive).
struct Placement {
    double left = 0, top = 0, scale = 0;  // device pixels
};
Placement place(const e2e::Image& page, int x0, int y0, int x1, int y1);

// The page is A4 landscape at dpi, the screen lies centred inside margins of
// at least 10 mm and fills the page in one direction; each screen pixel shows
// its printed colour at its centre; the rest is paper; and only the eight
// inks occur (no smoothing, no grey edges).
void expect_page_shows(const e2e::Image& page, const e2e::Image& screen, const Placement& p,
                       const InkMap& printed);

}  // namespace pages
