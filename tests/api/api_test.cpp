// The C interface draws the pages the program draws: every page of the
// examples and of random files, handed in whole, trickled through a refill,
// and with every file's run open at once and stepped in turn, equals the
// program's own PNG of that page pixel for pixel; each page's pen view is
// the program's SVG of it byte for byte.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "plotview.h"
#include "random_plots.h"

namespace {

// The program's pages of file k, as NAME-N.png or NAME.png in dir.
std::vector<e2e::Image> program_pages(const e2e::Sandbox& sb, const std::string& name) {
    std::vector<e2e::Image> pages;
    const std::string base = name.substr(0, name.rfind('.'));
    if (sb.exists("png/" + base + ".png")) {
        pages.push_back(e2e::read_png(sb.path("png/" + base + ".png")));
        return pages;
    }
    for (int n = 1; sb.exists("png/" + base + "-" + std::to_string(n) + ".png"); ++n)
        pages.push_back(e2e::read_png(sb.path("png/" + base + "-" + std::to_string(n) + ".png")));
    return pages;
}

int mismatches(const std::string& raw, const e2e::Image& page) {
    if (raw.size() != static_cast<std::size_t>(PV_WIDTH) * PV_HEIGHT || page.width != PV_WIDTH ||
        page.height != PV_HEIGHT)
        return -1;
    int bad = 0;
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (pv_palette()[static_cast<unsigned char>(raw[i]) & 7] != page.rgb[i] || raw[i] > 7) ++bad;
    return bad;
}

// The examples and random files, a few of them of several pages, written
// into the sandbox; their names.
std::vector<std::string> write_files(e2e::Sandbox& sb) {
    std::vector<std::string> names;
    for (const char* example : {"graph.plt", "chart.plt", "sampler.plt"}) {
        std::FILE* f = std::fopen((std::string(EXAMPLES_DIR) + "/" + example).c_str(), "rb");
        if (!f) ADD_FAILURE() << example;
        if (!f) continue;
        std::string bytes;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
        sb.write(example, bytes);
        names.push_back(example);
    }
    for (unsigned seed = 1; seed <= 24; ++seed) {
        fixtures::Text text(seed);
        const std::string name = "random" + std::to_string(seed) + ".plt";
        sb.write(name, seed % 2 ? text.file(6000) : fixtures::random_plot(seed, 400) + "/\n" +
                                                        fixtures::random_plot(seed + 100, 300));
        names.push_back(name);
    }
    return names;
}

class CInterface : public testing::TestWithParam<const char*> {};

TEST_P(CInterface, DrawsTheProgramsPages) {
    e2e::Sandbox sb;
    const std::vector<std::string> names = write_files(sb);
    std::vector<std::string> args = {"-T", "png", "-o", "png/"};
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_EQ(sb.run(args, "").status, 0);

    std::string command = std::string(API_PAGES_BIN) + " " + GetParam() + " " + sb.path("raw");
    for (const std::string& name : names) command += " " + sb.path(name);
    ASSERT_EQ(std::system(("mkdir " + sb.path("raw")).c_str()), 0);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    int pages_seen = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::vector<e2e::Image> pages = program_pages(sb, names[k]);
        ASSERT_FALSE(pages.empty()) << names[k];
        for (std::size_t n = 0; n < pages.size(); ++n) {
            const std::string raw = "raw/" + std::to_string(k) + "-" + std::to_string(n + 1) + ".raw";
            ASSERT_TRUE(sb.exists(raw)) << names[k] << " page " << n + 1;
            EXPECT_EQ(mismatches(sb.read(raw), pages[n]), 0) << names[k] << " page " << n + 1;
            ++pages_seen;
        }
        EXPECT_FALSE(sb.exists("raw/" + std::to_string(k) + "-" + std::to_string(pages.size() + 1) + ".raw"))
            << names[k] << ": more pages than the program's";
    }
    EXPECT_GT(pages_seen, static_cast<int>(names.size()));  // some files have several pages
}

INSTANTIATE_TEST_SUITE_P(Modes, CInterface, testing::Values("bytes", "stream", "interleaved"));

// Each page's pen view through pv_pen_svg, a fresh run for each page, is the
// program's SVG of that page byte for byte, and no page more.
TEST(CInterfacePen, WritesTheProgramsSvgPages) {
    e2e::Sandbox sb;
    const std::vector<std::string> names = write_files(sb);
    ASSERT_EQ(std::system(("mkdir " + sb.path("svg") + " " + sb.path("api")).c_str()), 0);
    for (std::size_t k = 0; k < names.size(); ++k)
        ASSERT_EQ(sb.run({"-T", "svg", "-o", "svg/" + std::to_string(k) + ".svg", names[k]}, "").status, 0)
            << names[k];
    std::string command = std::string(API_PAGES_BIN) + " svg " + sb.path("api");
    for (const std::string& name : names) command += " " + sb.path(name);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    int several = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string key = std::to_string(k);
        const bool single = sb.exists("svg/" + key + ".svg");
        int n = 1;
        for (;; ++n) {
            const std::string page = "svg/" + key + (single ? "" : "-" + std::to_string(n)) + ".svg";
            if (!sb.exists(page)) break;
            const std::string api = "api/" + key + "-" + std::to_string(n) + ".svg";
            ASSERT_TRUE(sb.exists(api)) << names[k] << " page " << n;
            const std::string expected = sb.read(page), got = sb.read(api);
            EXPECT_GT(expected.size(), 300u) << page;
            EXPECT_TRUE(got == expected) << names[k] << " page " << n << ": " << got.size()
                                         << " bytes against the program's " << expected.size();
            if (single) break;
        }
        const int pages = single ? 1 : n - 1;
        EXPECT_GE(pages, 1) << names[k];
        several += pages > 1;
        EXPECT_FALSE(sb.exists("api/" + key + "-" + std::to_string(pages + 1) + ".svg"))
            << names[k] << ": more pages than the program's";
    }
    EXPECT_GT(several, 0);
}

// A run stepped past its end stays ended and draws nothing more; a read
// error from the refill ends the file early, reported as such.
long failing_refill(void* context, unsigned char* buf, size_t size) {
    int* calls = static_cast<int*>(context);
    if ((*calls)++ == 0 && size >= 7) {
        std::memcpy(buf, "M0,0\n/\n", 7);
        return 7;
    }
    return -1;
}

TEST(CInterfaceRun, EndsOnceAndReportsReadErrors) {
    const unsigned char text[] = "M100,100\nD2000,1500\n/\nD0,0\n";
    pv_run* run = pv_open_bytes(text, sizeof text - 1);
    ASSERT_TRUE(run);
    EXPECT_EQ(pv_step(run), 1);
    EXPECT_EQ(pv_pages(run), 1);
    EXPECT_FALSE(pv_ended(run));
    EXPECT_EQ(pv_step(run), 0);
    EXPECT_TRUE(pv_ended(run));
    EXPECT_FALSE(pv_read_error(run));
    EXPECT_EQ(pv_pages(run), 2);
    EXPECT_EQ(pv_step(run), 0);
    EXPECT_EQ(pv_pages(run), 2);
    pv_close(run);

    int calls = 0;
    run = pv_open_stream(failing_refill, &calls);
    ASSERT_TRUE(run);
    pv_finish(run);
    EXPECT_TRUE(pv_ended(run));
    EXPECT_TRUE(pv_read_error(run));
    EXPECT_EQ(pv_pages(run), 2);
    pv_close(run);
}

// What pv_pen_svg returns: a page past the end, a refused write, a run
// already stepped; and the run is used up after it.
int refuse(void*, const unsigned char*, size_t) { return 0; }
int gather(void* context, const unsigned char* data, size_t size) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), size);
    return 1;
}

// A page break, then 16 MB of lines: the page's SVG is made, and the file
// read no further than a buffer or so past the page's end.
long long_after_a_page(void* context, unsigned char* buf, size_t size) {
    long* handed = static_cast<long*>(context);
    if (*handed >= 16L << 20) return 0;
    const std::string text = *handed == 0 ? "D0,0,2500,1800\n/\n" : "D100,100,200,200\n";
    const std::size_t n = std::min(size, text.size());
    std::memcpy(buf, text.data(), n);
    *handed += static_cast<long>(n);
    return static_cast<long>(n);
}

TEST(CInterfacePen, StopsReadingAtThePagesEnd) {
    long handed = 0;
    pv_run* run = pv_open_stream(long_after_a_page, &handed);
    std::string svg;
    EXPECT_EQ(pv_pen_svg(run, 1, "t.svg", gather, &svg), 1);
    EXPECT_EQ(pv_pages(run), 1);
    EXPECT_LT(handed, 1L << 20);
    EXPECT_NE(svg.find("M0 0 250000 180000\"/>"), std::string::npos) << svg;
    pv_close(run);
}

TEST(CInterfacePen, ReportsMissingPagesAndFailedWrites) {
    const unsigned char text[] = "M100,100\nD2000,1500\n/\nD0,0\n";
    std::string svg;
    pv_run* run = pv_open_bytes(text, sizeof text - 1);
    EXPECT_EQ(pv_pen_svg(run, 3, "t.svg", gather, &svg), 0);
    EXPECT_EQ(svg, "");
    EXPECT_EQ(pv_pages(run), 2);
    EXPECT_TRUE(pv_ended(run));
    EXPECT_EQ(pv_step(run), 0);
    pv_close(run);

    run = pv_open_bytes(text, sizeof text - 1);
    EXPECT_EQ(pv_pen_svg(run, 1, "t.svg", gather, &svg), 1);
    EXPECT_EQ(pv_pages(run), 1);
    EXPECT_NE(svg.find("<title>t.svg</title>"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    pv_close(run);

    run = pv_open_bytes(text, sizeof text - 1);
    EXPECT_EQ(pv_pen_svg(run, 2, "t.svg", refuse, nullptr), -1);
    pv_close(run);

    run = pv_open_bytes(text, sizeof text - 1);
    EXPECT_EQ(pv_pen_svg(run, 0, "t.svg", gather, &svg), -1);
    EXPECT_EQ(pv_step(run), 1);  // untouched
    pv_close(run);

    run = pv_open_bytes(text, sizeof text - 1);
    EXPECT_EQ(pv_step(run), 1);
    EXPECT_EQ(pv_pen_svg(run, 2, "t.svg", gather, &svg), -1);
    EXPECT_EQ(pv_step(run), 0);  // the second page drawn as before
    EXPECT_EQ(pv_pages(run), 2);
    pv_close(run);

    int calls = 0;  // a read error before the page's end: no page
    run = pv_open_stream(failing_refill, &calls);
    svg.clear();
    EXPECT_EQ(pv_pen_svg(run, 2, "t.svg", gather, &svg), 0);
    EXPECT_EQ(svg, "");
    EXPECT_TRUE(pv_read_error(run));
    pv_close(run);
}

}  // namespace
