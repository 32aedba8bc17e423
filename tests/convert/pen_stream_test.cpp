// The streamed pen view through the real readers: its pictures against
// cairo's whole-page pen view (Ghostscript for PDF and PS, rsvg-convert for
// SVG), what pdfinfo, Ghostscript's null device and an XML parser say of it,
// the pen widths measured on the page, and names that hold code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pages.h"
#include "pen_fixtures.h"

using e2e::Image;
using e2e::Sandbox;
using namespace pages;

namespace {

constexpr int compare_dpi = 150;

struct Drawing {
    std::string name, plot, inks;  // plot: a file's bytes, or a path when empty name
};

std::vector<Drawing> drawings() {
    std::vector<Drawing> d;
    for (const char* e : {"chart", "graph", "sampler"}) {
        d.push_back({std::string(e) + ".plt", "", ""});
    }
    d.push_back({"known.plt", pen_fixtures::known_lines, ""});
    d.push_back({"far.plt", pen_fixtures::far_off, ""});
    for (const char* setup : {"S2\n", "S4\n", "Q1\nS2\n", "Q1\nS5\n", "Q2\nS2\n"})
        d.push_back({"text.plt", pen_fixtures::text(setup), "screen"});
    for (const char* inks : {"", "screen", "mono"}) d.push_back({"pens.plt", pen_fixtures::every_pen(), inks});
    return d;
}

// Puts the drawing into the sandbox and gives its path there.
std::string place(const Sandbox& sb, const Drawing& d) {
    if (!d.plot.empty()) {
        sb.write(d.name, d.plot);
        return d.name;
    }
    return std::string(EXAMPLES_DIR "/") + d.name;
}

// Ghostscript does not smooth: a picture differs from cairo's only where a
// stroke's edge falls a hair to one side of a pixel's, so each differing
// pixel shows a colour that the other picture has within two pixels (a
// thin slanted edge steps by two), and they are few.
void expect_same_edges(const Image& a, const Image& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    auto near_in = [](const Image& im, int x, int y, std::uint32_t c) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u >= 0 && v >= 0 && u < im.width && v < im.height && im.at(u, v) == c) return true;
            }
        return false;
    };
    long differ = 0, stray = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.at(x, y) == b.at(x, y)) continue;
            ++differ;
            if (!near_in(b, x, y, a.at(x, y)) || !near_in(a, x, y, b.at(x, y))) ++stray;
        }
    EXPECT_EQ(stray, 0);
    EXPECT_LE(differ, static_cast<long>(a.width) * a.height / 10000) << differ << " pixels differ";
}

// rsvg-convert smooths edges on a grid of samples, 17 rows to a pixel: an
// edge a hair away (cairo writes its own SVG on a grid of 1/256 point)
// may cross one more row of samples, a coverage step of 15 levels in a
// channel, all along it. And where two polylines of one ink overlap in
// different path elements, each lays its smoothed edge, where cairo's one
// path laid one: measured up to 38 levels, in pixels that both pictures
// ink (0.07 % of the sampler's page, which hatches areas).
void expect_same_coverage(const Image& a, const Image& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    int most = 0;
    long overlaps = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        int d = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            d = std::max(d, std::abs(static_cast<int>(a.rgb[i] >> shift & 0xFF) -
                                     static_cast<int>(b.rgb[i] >> shift & 0xFF)));
        most = std::max(most, d);
        if (d <= 20) continue;
        ++overlaps;
        EXPECT_TRUE(a.rgb[i] != paper && b.rgb[i] != paper) << "pixel " << i;
    }
    EXPECT_LE(most, 48);
    EXPECT_LE(overlaps, static_cast<long>(a.rgb.size()) / 1000) << overlaps;
}

std::string env_of(const Drawing& d) { return "PLOTVIEW_INKS=" + d.inks; }

class PenStreamDrawing : public testing::TestWithParam<std::size_t> {};

}  // namespace

// Every pen-view test drawing and the examples, in each format, look as
// cairo drew them from the whole page: one test a drawing.
TEST_P(PenStreamDrawing, PicturesAsCairoDrewThem) {
    {
        const Drawing d = drawings()[GetParam()];
        SCOPED_TRACE(d.name + " " + d.inks);
        Sandbox sb;
        const std::string file = place(sb, d);
        for (const char* kind : {"pdf", "ps"}) {
            SCOPED_TRACE(kind);
            const std::string ours = std::string("ours.") + kind, ref = std::string("ref.") + kind;
            const auto r = sb.run({"--pen", "-o", ours, file}, "", {env_of(d)});
            ASSERT_EQ(r.status, 0) << r.err;
            ASSERT_EQ(shell("cd '" + sb.dir() + "' && " + env_of(d) + " '" PEN_REFERENCE_BIN "' " +
                            kind + " " + ref + " '" + file + "'"),
                      0);
            const std::vector<Image> a = render(sb, ours, compare_dpi), b = render(sb, ref, compare_dpi);
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i) expect_same_edges(a[i], b[i]);
        }
        const int page_count = static_cast<int>(render(sb, "ours.pdf", 10).size());
        for (int page = 1; page <= page_count; ++page) {
            SCOPED_TRACE("svg page " + std::to_string(page));
            const std::string n = std::to_string(page);
            const auto r = sb.run({"--pages", n, "-o", "ours.svg", file}, "", {env_of(d)});
            ASSERT_EQ(r.status, 0) << r.err;
            ASSERT_EQ(shell("cd '" + sb.dir() + "' && " + env_of(d) + " '" PEN_REFERENCE_BIN
                            "' svg ref.svg '" + file + "' a4 '' " + n),
                      0);
            expect_same_coverage(render_svg(sb, "ours-" + n + ".svg", compare_dpi),
                                 render_svg(sb, "ref.svg", compare_dpi));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PenStream, PenStreamDrawing, testing::Range<std::size_t>(0, drawings().size()));

// What the readers say: pdfinfo the pages and the paper and no error,
// Ghostscript reads PDF and PS to the end without a word, and the SVG is
// well-formed XML.
TEST(PenStream, ReadersFindNoFault) {
    Sandbox sb;
    const std::string graph = EXAMPLES_DIR "/graph.plt";  // two pages
    for (const char* paper_size : {"a4", "letter"}) {
        SCOPED_TRACE(paper_size);
        for (const char* out : {"g.pdf", "g.ps", "g.svg"}) {
            const auto r = sb.run({"--pen", "--paper", paper_size, "-o", out, graph}, "");
            ASSERT_EQ(r.status, 0) << r.err;
        }
        ASSERT_EQ(shell("cd '" + sb.dir() + "' && pdfinfo g.pdf >info.txt 2>info.err"), 0);
        EXPECT_EQ(sb.read("info.err"), "");
        const std::string info = sb.read("info.txt");
        EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
        const bool a4 = std::string(paper_size) == "a4";
        EXPECT_NE(info.find(a4 ? "Page size:       842 x 595 pts" : "Page size:       792 x 612 pts"),
                  std::string::npos)
            << info;
        for (const char* f : {"g.pdf", "g.ps"}) {
            SCOPED_TRACE(f);
            ASSERT_EQ(shell("cd '" + sb.dir() + "' && gs -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage " +
                            f + " >gs.out 2>&1"),
                      0);
            const std::string said = sb.read("gs.out");
            EXPECT_EQ(said.find("rror"), std::string::npos) << said;
            EXPECT_EQ(said.find("arning"), std::string::npos) << said;
            EXPECT_EQ(said.find("****"), std::string::npos) << said;
        }
        for (const char* f : {"g-1.svg", "g-2.svg"}) {
            EXPECT_EQ(shell("cd '" + sb.dir() + "' && python3 -c 'import sys, xml.dom.minidom as m; "
                            "m.parse(sys.argv[1])' " + f),
                      0)
                << f;
        }
    }
}

namespace {

bool inked(std::uint32_t c) { return (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF) < 3 * 200; }

// The width in mm of the ink across the row or column at a place, at the run
// nearest to the mm given along it.
double ink_width(const Image& im, int dpi, bool along_row, int at, double near_mm) {
    const int n = along_row ? im.width : im.height;
    double best = -1, best_d = 1e9;
    for (int i = 0, start = -1; i <= n; ++i) {
        const bool ink = i < n && inked(along_row ? im.at(i, at) : im.at(at, i));
        if (ink && start < 0) start = i;
        if (!ink && start >= 0) {
            const double c = (start + i) / 2.0 * 25.4 / dpi;
            if (std::abs(c - near_mm) < best_d) best_d = std::abs(c - near_mm), best = (i - start) * 25.4 / dpi;
            start = -1;
        }
    }
    return best;
}

}  // namespace

// --pen-width sets the width of lines, dots and stroked text of each pen:
// pen 1 (J1) and pen 2 (J2) measured on the page as Ghostscript and
// rsvg-convert draw it, for one width for all and for a width a pen.
TEST(PenStream, PenWidthsOnThePage) {
    constexpr int dpi = 300;
    const double slack = 2 * 25.4 / dpi + 0.02;  // a pixel each side, and rsvg's smoothing
    // Pen 1: a line across at y 500 and a dot at (1500, 1200); pen 2: a line
    // across at y 300, a dot at (1500, 1400) and an "I" (one upright stroke).
    const char* plot = "J1\nM500,500\nD2000,500\nM1500,1200\nD1500,1200\n"
                       "J2\nM500,300\nD2000,300\nM1500,1400\nD1500,1400\nS4\nM1800,1000\nPI\n";
    struct Case {
        const char* widths;
        double pen1, pen2;
    } cases[] = {
        {"1", 1.0, 1.0},
        {"0.5,1.5,0.35,0.35,0.35,0.35,0.35,0.35", 0.5, 1.5},
    };
    for (const Case& c : cases) {
        for (const char* out : {"w.pdf", "w.ps", "w.svg"}) {
            SCOPED_TRACE(std::string(c.widths) + " " + out);
            Sandbox sb;
            sb.write("plot.plt", plot);
            const auto r = sb.run({"--pen", "--pen-width", c.widths, "-o", out, "plot.plt"}, "");
            ASSERT_EQ(r.status, 0) << r.err;
            const bool svg = std::string(out) == "w.svg";
            const Image im = svg ? render_svg(sb, out, dpi) : render(sb, out, dpi).at(0);
            // The frame's place: plot (0, 0) at the centred 250 x 180 mm frame's corner.
            const double w_mm = im.width * 25.4 / dpi, h_mm = im.height * 25.4 / dpi;
            auto col = [&](double x) { return static_cast<int>(((w_mm - 250) / 2 + x * 0.1) / 25.4 * dpi); };
            auto row = [&](double y) { return static_cast<int>((h_mm - ((h_mm - 180) / 2 + y * 0.1)) / 25.4 * dpi); };
            auto y_mm = [&](double y) { return h_mm - ((h_mm - 180) / 2 + y * 0.1); };
            auto x_mm = [&](double x) { return (w_mm - 250) / 2 + x * 0.1; };
            EXPECT_NEAR(ink_width(im, dpi, false, col(1000), y_mm(500)), c.pen1, slack) << "pen 1 line";
            EXPECT_NEAR(ink_width(im, dpi, false, col(1000), y_mm(300)), c.pen2, slack) << "pen 2 line";
            EXPECT_NEAR(ink_width(im, dpi, true, row(1200), x_mm(1500)), c.pen1, slack) << "pen 1 dot";
            EXPECT_NEAR(ink_width(im, dpi, false, col(1500), y_mm(1200)), c.pen1, slack) << "pen 1 dot";
            EXPECT_NEAR(ink_width(im, dpi, true, row(1400), x_mm(1500)), c.pen2, slack) << "pen 2 dot";
            // The "I": its upright stroke, halfway up the 16-row box above the point.
            const double mid = 1000 + 8 * 1980.0 / 401.0;
            EXPECT_NEAR(ink_width(im, dpi, true, row(mid), x_mm(1820)), c.pen2, slack) << "pen 2 text";
        }
    }
}

// A name that holds line breaks and PostScript, PDF or XML syntax ends up
// as the document's title, and none of it runs: Ghostscript draws the page
// and prints nothing, the SVG has no element but its title's text, and
// pdfinfo shows the title with the line breaks replaced.
TEST(PenStream, NamesDoNotInjectCode) {
    Sandbox sb;
    sb.write("plot.plt", pen_fixtures::known_lines);
    // No slash: the name is one file's.
    const std::string code = "x\n(INJECTED) print flush quit\n%%EOF\n) >> endobj <script>alert(1)<!--";
    for (const char* ext : {".ps", ".pdf", ".svg"}) {
        SCOPED_TRACE(ext);
        const std::string out = code + ext;
        const auto r = sb.run({"--pen", "-o", out, "plot.plt"}, "");
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(sb.exists(out));
        sb.write("name.txt", out);  // the shell takes the name from a file, byte for byte
        if (std::string(ext) == ".svg") {
            EXPECT_EQ(shell("cd '" + sb.dir() + "' && python3 -c 'import sys, xml.dom.minidom as m\n"
                            "d = m.parse(open(\"name.txt\").read())\n"
                            "assert not d.getElementsByTagName(\"script\")\n"
                            "t = d.getElementsByTagName(\"title\")[0].firstChild.data\n"
                            "sys.exit(0 if \"<script>alert(1)<!--\" in t else 1)'"),
                      0);
            continue;
        }
        EXPECT_EQ(shell("cd '" + sb.dir() + "' && gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r20 "
                        "-sOutputFile=page%d.png \"$(cat name.txt)\" >gs.out 2>&1"),
                  0);
        EXPECT_EQ(sb.read("gs.out"), "");
        EXPECT_TRUE(sb.exists("page1.png"));
        if (std::string(ext) == ".pdf") {
            ASSERT_EQ(shell("cd '" + sb.dir() + "' && pdfinfo \"$(cat name.txt)\" >info.txt 2>&1"), 0);
            const std::string info = sb.read("info.txt");
            EXPECT_NE(info.find("Title:           x?(INJECTED) print flush quit?%%EOF?)"), std::string::npos)
                << info;
        }
    }
}
