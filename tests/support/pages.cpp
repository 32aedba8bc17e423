// Ghostscript renders and the checks of screen pages and inks on them.
#include "pages.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace pages {

namespace fs = std::filesystem;
using e2e::Image;
using e2e::Sandbox;

const std::uint32_t screen_colours[8] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF,
                                         0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
const InkMap exact_inks{{paper, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, ink}};
const InkMap mono_inks{{paper, ink, ink, ink, ink, ink, ink, ink}};

std::uint32_t InkMap::operator()(std::uint32_t screen_rgb) const {
    for (int i = 0; i < 8; ++i)
        if (screen_colours[i] == screen_rgb) return of[i];
    return 0x808080;  // no screen colour: matches nothing printed
}

// Relative luminance and contrast ratio as WCAG 2 defines them.
double luminance(std::uint32_t rgb) {
    auto lin = [](std::uint32_t v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(rgb >> 16 & 0xFF) + 0.7152 * lin(rgb >> 8 & 0xFF) + 0.0722 * lin(rgb & 0xFF);
}
double contrast_on_paper(std::uint32_t rgb) { return 1.05 / (luminance(rgb) + 0.05); }

// The printing inks: black paper, white black ink, and every pen in its
// screen hue (the same channels on, at one level) standing out from white
// paper by 3:1 or more, no darker than needed: the screen colour itself when
// that reads, else one level lighter would not.
void expect_printing_inks(const InkMap& m) {
    EXPECT_EQ(m.of[0], paper);
    EXPECT_EQ(m.of[7], ink);
    for (int i = 1; i < 7; ++i) {
        SCOPED_TRACE("screen colour " + std::to_string(i));
        const std::uint32_t c = m.of[i], s = screen_colours[i];
        EXPECT_GE(contrast_on_paper(c), 3.0) << std::hex << c;
        std::uint32_t level = 0, lighter = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const std::uint32_t v = c >> shift & 0xFF;
            if (!(s >> shift & 0xFF)) {
                EXPECT_EQ(v, 0u) << std::hex << c << " is not the hue of " << s;
                continue;
            }
            if (level) {
                EXPECT_EQ(v, level) << std::hex << c << " is not the hue of " << s;
            }
            level = v;
        }
        ASSERT_GT(level, 0u);
        if (c == s) continue;
        for (int shift = 0; shift <= 16; shift += 8)
            if (s >> shift & 0xFF) lighter |= (level + 1) << shift;
        EXPECT_LT(contrast_on_paper(lighter), 3.0) << std::hex << c << " is darker than needed";
    }
}

// The ink of each screen colour, read at the centre of the first screen
// pixel of that colour (paper for a colour the screen lacks).
InkMap inks_on_page(const Image& page, const Image& screen, double left, double top, double scale) {
    InkMap m{{paper, paper, paper, paper, paper, paper, paper, paper}};
    bool seen[8] = {};
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            for (int i = 0; i < 8; ++i)
                if (!seen[i] && screen.at(x, y) == screen_colours[i]) {
                    seen[i] = true;
                    m.of[i] = page.at(static_cast<int>(left + (x + 0.5) * scale),
                                      static_cast<int>(top + (y + 0.5) * scale));
                }
    return m;
}

int shell(const std::string& command) {
    const int st = std::system(command.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

// Renders a PostScript or PDF file in the sandbox with Ghostscript and returns
// its pages. Ghostscript must run without a single message.
std::vector<Image> render(const Sandbox& sb, const std::string& file, int resolution) {
    const std::string out = sb.path("render");
    fs::remove_all(out);
    fs::create_directories(out);
    const int st = shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r" +
                         std::to_string(resolution) + " -sOutputFile='" + out +
                         "/page%d.png' '" + sb.path(file) + "' >'" + out + "/gs.log' 2>&1");
    EXPECT_EQ(st, 0) << "gs failed on " << file;
    EXPECT_EQ(sb.read("render/gs.log"), "");
    std::vector<Image> pages;
    for (int i = 1; fs::exists(out + "/page" + std::to_string(i) + ".png"); ++i)
        pages.push_back(e2e::read_png(out + "/page" + std::to_string(i) + ".png"));
    return pages;
}

Image render_svg(const Sandbox& sb, const std::string& file, int resolution) {
    const std::string d = std::to_string(resolution);
    EXPECT_EQ(shell("cd '" + sb.dir() + "' && rsvg-convert -d " + d + " -p " + d + " -b white '" +
                    file + "' -o svg.png 2>rsvg.err"),
              0)
        << sb.read("rsvg.err");
    EXPECT_EQ(sb.read("rsvg.err"), "");
    return e2e::read_png(sb.path("svg.png"));
}

// Where the screen lies on a rendered page, found from the ink of a white
// rectangle drawn on the screen at the given columns and rows (inclusive).

Placement place(const Image& page, int x0, int y0, int x1, int y1) {
    int l = page.width, t = page.height, r = -1, b = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.at(x, y) == ink) {
                l = std::min(l, x), r = std::max(r, x);
                t = std::min(t, y), b = std::max(b, y);
            }
    EXPECT_GE(r, 0) << "no ink on the page";
    const int across = x1 + 1 - x0, down = y1 + 1 - y0;
    const double sx = (r + 1.0 - l) / across, sy = (b + 1.0 - t) / down;
    // Square pixels: both spans give the same scale, each edge being exact
    // to a device pixel. The longer span gives the finer measure.
    EXPECT_NEAR(sx, sy, 2.0 / across + 2.0 / down);
    Placement p;
    p.scale = across >= down ? sx : sy;
    p.left = l - x0 * p.scale;
    p.top = t - y0 * p.scale;
    return p;
}

// The page is A4 landscape, the screen of w x h pixels lies centred inside
// margins of at least 10 mm and fills the page in one direction; each screen
// pixel shows its printed colour at its centre; the rest is paper; and only
// the eight inks occur (no smoothing, no grey edges).
void expect_page_shows(const Image& page, const Image& screen, const Placement& p,
                       const InkMap& printed) {
    EXPECT_NEAR(page.width, 297.0 / 25.4 * dpi, 2);
    EXPECT_NEAR(page.height, 210.0 / 25.4 * dpi, 2);
    const double w = screen.width * p.scale, h = screen.height * p.scale;
    const double margin = 10.0 / 25.4 * dpi;
    EXPECT_GE(p.left, margin);
    EXPECT_GE(p.top, margin);
    EXPECT_LE(p.left + w, page.width - margin);
    EXPECT_LE(p.top + h, page.height - margin);
    EXPECT_NEAR(p.left, page.width - (p.left + w), 3);
    EXPECT_NEAR(p.top, page.height - (p.top + h), 3);
    EXPECT_TRUE(w > 0.85 * page.width || h > 0.85 * page.height) << w << " x " << h;
    if (p.scale <= 0 || p.left < 0 || p.top < 0 || p.left + w > page.width ||
        p.top + h > page.height)
        return;  // already failed; the pixel checks would read outside the page

    int wrong = 0;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const int px = static_cast<int>(p.left + (x + 0.5) * p.scale);
            const int py = static_cast<int>(p.top + (y + 0.5) * p.scale);
            const std::uint32_t want = printed(screen.at(x, y));
            if (page.at(px, py) != want && wrong++ < 5)
                ADD_FAILURE() << "screen pixel (" << x << ", " << y << ") is " << std::hex
                              << page.at(px, py) << " on paper, not " << want;
        }
    EXPECT_EQ(wrong, 0);

    int outside = 0, odd = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const std::uint32_t c = page.at(x, y);
            odd += std::find(std::begin(printed.of), std::end(printed.of), c) ==
                   std::end(printed.of);
            const bool in = x >= p.left - 2 && x <= p.left + w + 2 && y >= p.top - 2 &&
                            y <= p.top + h + 2;
            outside += !in && c != paper;
        }
    EXPECT_EQ(outside, 0) << "marks outside the screen's place";
    EXPECT_EQ(odd, 0) << "pixels in colours the screen's inks do not have";
}


}  // namespace pages
