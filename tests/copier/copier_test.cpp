// The bundled screen copier gcopym, read back by Ghostscript: build/plotview
// runs with the real build/gcopym on PATH, the printer stream is rendered to
// PNG pages and compared pixel by pixel with the screen plotview showed.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <vector>

#include "e2e_support.h"
#include "pages.h"

namespace fs = std::filesystem;
using e2e::Image;
using e2e::Sandbox;
using namespace pages;

namespace {

// Replaces the sandbox's stand-in copier by the real one.
void use_real_copier(const Sandbox& sb) {
    fs::remove(sb.path("bin/gcopym"));
    fs::create_symlink(GCOPYM_BIN, sb.path("bin/gcopym"));
}

// Lines in every pen colour but black, inside the frame.
const char* colour_plot =
    "J1\nM200,200\nD2300,200,2300,1600,200,1600,200,200\n"  // white rectangle
    "J2\nM300,300\nD2200,1500\n"                             // yellow
    "J3\nM300,1500\nD2200,300\n"                             // cyan
    "J4\nM1250,250\nD1250,1550\n"                            // green
    "J5\nM250,900\nD2250,900\n"                              // magenta
    "J6\nM400,400\nD600,1200\n"                              // red
    "J7\nM2000,400\nD1800,1200\nN\n";                        // blue, and a mark

std::string read_all(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string s;
    if (!f) return s;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
    return s;
}

std::size_t occurrences(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// Writes a PNG of colour numbers 0..7, as an 8-entry palette image or as RGB
// with the given colour for each number.
void write_png(const std::string& path, int w, int h, const std::vector<std::uint8_t>& px,
               bool palette, const std::uint32_t* colours = screen_colours) {
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    im.width = static_cast<png_uint_32>(w);
    im.height = static_cast<png_uint_32>(h);
    std::vector<unsigned char> map(24), rgb;
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            map[3 * i + k] = static_cast<unsigned char>(colours[i] >> (16 - 8 * k));
    bool ok;
    if (palette) {
        im.format = PNG_FORMAT_RGB_COLORMAP;
        im.colormap_entries = 8;
        ok = png_image_write_to_file(&im, path.c_str(), 0, px.data(), 0, map.data());
    } else {
        im.format = PNG_FORMAT_RGB;
        for (auto c : px) rgb.insert(rgb.end(), &map[3 * c], &map[3 * c + 3]);
        ok = png_image_write_to_file(&im, path.c_str(), 0, rgb.data(), 0, nullptr);
    }
    ASSERT_TRUE(ok) << im.message;
}

// A test screen of w x h: a white border, blocks of all eight colours and a
// few single pixels.
std::vector<std::uint8_t> test_screen(int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t c = static_cast<std::uint8_t>((x / 7 + y / 5) % 8);
            if ((x * 31 + y * 17) % 23 == 0) c = static_cast<std::uint8_t>((c + 3) % 8);
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) c = 7;
            px[static_cast<std::size_t>(y) * w + x] = c;
        }
    return px;
}

Image as_image(int w, int h, const std::vector<std::uint8_t>& px) {
    Image im;
    im.width = w, im.height = h;
    for (auto c : px) im.rgb.push_back(screen_colours[c]);
    return im;
}

struct CopierRun {
    int status;
    std::string err;
};

// Runs gcopym in the sandbox folder with PLOTVIEW_SCREEN, PLOTVIEW_PRN,
// PLOTVIEW_PRN_FD and PLOTVIEW_INKS taken out of the environment and the given NAME=value
// entries put in, and the shell redirections given (such as "3>out.ps").
CopierRun run_gcopym(const Sandbox& sb, const std::vector<std::string>& env,
                     const std::string& redirections = "") {
    std::string cmd = "cd '" + sb.dir() + "' && timeout 60 env -u PLOTVIEW_SCREEN -u PLOTVIEW_PRN"
                      " -u PLOTVIEW_PRN_FD -u PLOTVIEW_INKS";
    for (const auto& e : env) cmd += " '" + e + "'";
    cmd += " '" GCOPYM_BIN "' 2>gcopym.err " + redirections;
    CopierRun r;
    r.status = shell(cmd);
    r.err = sb.read("gcopym.err");
    return r;
}

}  // namespace

TEST(Copier, TwoCopiesGiveTwoPagesOfTheScreen) {
    Sandbox sb;
    const Image screen = sb.screen_of(colour_plot);  // through the stand-in copier
    for (std::uint32_t c : screen_colours)
        ASSERT_GT(e2e::count(screen, c), 0) << std::hex << c << " missing on the screen";
    fs::remove(sb.path("PRN"));

    use_real_copier(sb);
    const auto r = sb.run({"plot.plt"}, "cce");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string prn = sb.read("PRN");
    EXPECT_EQ(occurrences(prn, "%!PS-Adobe-3.0\n"), 2u);
    EXPECT_EQ(prn.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_EQ(occurrences(prn, "%%EOF\n\r\f"), 2u);
    EXPECT_EQ(prn.substr(prn.size() - 8), "%%EOF\n\r\f");

    const std::vector<Image> pages = render(sb, "PRN");
    ASSERT_EQ(pages.size(), 2u);
    for (const Image& page : pages) {
        const Placement p = place(page, 27, 17, 573, 381);  // the page frame
        const InkMap inks = inks_on_page(page, screen, p.left, p.top, p.scale);
        expect_printing_inks(inks);
        expect_page_shows(page, screen, p, inks);
    }
    EXPECT_EQ(pages[0].rgb, pages[1].rgb);
}

// The ink sets PLOTVIEW_INKS names, each read back from the rendered page;
// a name that is none of them fails with one line and prints nothing.
TEST(Copier, InkSetsFromTheEnvironment) {
    Sandbox sb;
    const Image screen = sb.screen_of(colour_plot);
    use_real_copier(sb);
    struct Case {
        const char* env;
        const InkMap* exact;  // null: the printing inks
    } cases[] = {{"PLOTVIEW_INKS=", nullptr},
                 {"PLOTVIEW_INKS=screen", &exact_inks},
                 {"PLOTVIEW_INKS=mono", &mono_inks}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        fs::remove(sb.path("PRN"));
        const auto r = sb.run({"plot.plt"}, "ce", {c.env});
        EXPECT_EQ(r.err, "");
        const std::vector<Image> pages = render(sb, "PRN");
        ASSERT_EQ(pages.size(), 1u);
        const Placement p = place(pages[0], 27, 17, 573, 381);
        const InkMap seen = inks_on_page(pages[0], screen, p.left, p.top, p.scale);
        if (c.exact) {
            for (int i = 0; i < 8; ++i) EXPECT_EQ(seen.of[i], c.exact->of[i]) << i;
        } else {
            expect_printing_inks(seen);
        }
        expect_page_shows(pages[0], screen, p, c.exact ? *c.exact : seen);
    }
    fs::remove(sb.path("PRN"));
    const auto r = sb.run({"plot.plt"}, "ce", {"PLOTVIEW_INKS=grey"});
    EXPECT_NE(r.err.find("gcopym: PLOTVIEW_INKS=grey: not an ink set"), std::string::npos) << r.err;
    EXPECT_EQ(sb.read("PRN"), "\r\f");
}

TEST(Copier, Ps2pdfMakesATwoPageLandscapePdf) {
    Sandbox sb;
    use_real_copier(sb);
    sb.write("plot.plt", colour_plot);
    sb.run({"plot.plt"}, "cce");
    ASSERT_EQ(shell("cd '" + sb.dir() + "' && ps2pdf PRN out.pdf >ps2pdf.log 2>&1"), 0)
        << sb.read("ps2pdf.log");
    EXPECT_EQ(sb.read("ps2pdf.log"), "");
    EXPECT_EQ(sb.read("out.pdf").rfind("%PDF-", 0), 0u);
    const std::vector<Image> pages = render(sb, "out.pdf", 72);
    ASSERT_EQ(pages.size(), 2u);
    for (const Image& page : pages) {
        EXPECT_EQ(page.width, 842);  // A4 landscape in points
        EXPECT_EQ(page.height, 595);
        EXPECT_GT(e2e::count(page, ink), 1000);
        EXPECT_GT(static_cast<int>(page.rgb.size()) - e2e::count(page, ink) - e2e::count(page, paper),
                  600) << "coloured inks";
    }
}

// The file holds one PostScript job followed by the eject (CR FF), and its
// page shows the screen.
void expect_one_ejected_page(const Sandbox& sb, const std::string& file, const Image& screen) {
    const std::string ps = sb.read(file);
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_EQ(occurrences(ps, "%!PS-Adobe-3.0\n"), 1u);
    ASSERT_GE(ps.size(), 8u);
    EXPECT_EQ(ps.substr(ps.size() - 8), "%%EOF\n\r\f");
    const std::vector<Image> pages = render(sb, file);
    ASSERT_EQ(pages.size(), 1u);
    const Placement p = place(pages[0], 27, 17, 573, 381);
    expect_page_shows(pages[0], screen, p, inks_on_page(pages[0], screen, p.left, p.top, p.scale));
}

TEST(Copier, CommandDeviceReceivesThePage) {
    Sandbox sb;
    const Image screen = sb.screen_of(colour_plot);
    use_real_copier(sb);
    const auto r = sb.run({"plot.plt"}, "ce", {"PLOTVIEW_PRN=|cat >> piped.ps"});
    EXPECT_EQ(r.err, "");
    expect_one_ejected_page(sb, "piped.ps", screen);
}

// Snapshots that are not plotview's own: RGB or palette, colours near the
// eight screen colours. (Other sizes are refused: see the table below.)
TEST(Copier, OtherImagesFitThePageWithSquarePixels) {
    const std::uint32_t near_colours[8] = {0x202020, 0x1010E0, 0x30F030, 0x00C0FF,
                                           0xF01010, 0xE000E0, 0xFFD000, 0xF0F0F0};
    struct Case {
        int w, h;
        bool palette;
        const std::uint32_t* colours;
    } cases[] = {{640, 400, false, screen_colours},
                 {640, 400, true, screen_colours},
                 {640, 400, false, near_colours}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.palette ? "palette" : "RGB") +
                     (c.colours == near_colours ? ", near colours" : ""));
        Sandbox sb;
        const std::vector<std::uint8_t> px = test_screen(c.w, c.h);
        write_png(sb.path("shot.png"), c.w, c.h, px, c.palette, c.colours);
        const CopierRun r = run_gcopym(sb, {"PLOTVIEW_SCREEN=shot.png", "PLOTVIEW_INKS=screen"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const std::vector<Image> pages = render(sb, "PRN");
        ASSERT_EQ(pages.size(), 1u);
        expect_page_shows(pages[0], as_image(c.w, c.h, px),
                          place(pages[0], 0, 0, c.w - 1, c.h - 1), exact_inks);
    }
}

// The worst case for compression: every pixel random. The job is large, and
// its image data runs over many lines, none of which may pass for a
// structuring comment that splits or ends the page for a spooler.
TEST(Copier, RandomScreenPrintsExactlyAsOnePage) {
    Sandbox sb;
    std::vector<std::uint8_t> px(640 * 400);
    std::mt19937 rng(11);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            px[static_cast<std::size_t>(y) * 640 + x] =
                x == 0 || y == 0 || x == 639 || y == 399 ? 7 : static_cast<std::uint8_t>(rng() % 8);
    write_png(sb.path("shot.png"), 640, 400, px, true);
    const CopierRun r = run_gcopym(sb, {"PLOTVIEW_SCREEN=shot.png", "PLOTVIEW_INKS=screen"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string job = sb.read("PRN");
    EXPECT_GT(job.size(), 100000u);
    EXPECT_EQ(occurrences(job, "\n%%Page: "), 1u);
    EXPECT_EQ(occurrences(job, "\n%%Trailer\n"), 1u);
    EXPECT_EQ(occurrences(job, "\n%%EOF"), 1u);
    EXPECT_EQ(occurrences(job, "\n%%EndPageSetup"), occurrences(job, "\n%%BeginPageSetup"));
    const std::vector<Image> pages = render(sb, "PRN");
    ASSERT_EQ(pages.size(), 1u);
    expect_page_shows(pages[0], as_image(640, 400, px), place(pages[0], 0, 0, 639, 399),
                      exact_inks);
}

TEST(Copier, AppendsToWhatTheDeviceHolds) {
    Sandbox sb;
    write_png(sb.path("shot.png"), 640, 400, test_screen(640, 400), true);
    sb.write("PRN", "earlier\n");
    ASSERT_EQ(run_gcopym(sb, {"PLOTVIEW_SCREEN=shot.png"}).status, 0);
    ASSERT_EQ(run_gcopym(sb, {"PLOTVIEW_SCREEN=shot.png", "PLOTVIEW_PRN="}).status, 0);
    const std::string prn = sb.read("PRN");
    EXPECT_EQ(prn.rfind("earlier\n%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_EQ(occurrences(prn, "%!PS-Adobe-3.0\n"), 2u);
}

// A typical page stays small: the job for the second page of the bundled
// example (frame, box, two curves) and for an empty framed page, most of
// which is the PostScript prolog cairo writes into every job.
TEST(Copier, JobsAreCompact) {
    Sandbox sb;
    use_real_copier(sb);
    sb.write("plot.plt", read_all(EXAMPLES_DIR "/graph.plt"));
    sb.run({"plot.plt"}, "\nc");  // Return at the page break, then a copy of page 2
    const std::string graph = sb.read("PRN");
    EXPECT_EQ(occurrences(graph, "%!PS-Adobe-3.0\n"), 1u);
    EXPECT_LT(graph.size(), 15000u) << graph.size();
    sb.write("plot.plt", "");
    fs::remove(sb.path("PRN"));
    sb.run({"plot.plt"}, "c");
    EXPECT_LT(sb.read("PRN").size(), 5000u) << sb.read("PRN").size();
}

TEST(Copier, BadEnvironmentGivesOneLineAndFailure) {
    Sandbox sb;
    write_png(sb.path("good.png"), 640, 400, test_screen(640, 400), true);
    sb.write("text.png", "this is no image\n");
    fs::create_directories(sb.path("folder.png"));
    fs::create_directories(sb.path("folder"));
    ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0600), 0);

    // A PNG cut off in its image data.
    std::vector<std::uint8_t> noise(640 * 400);
    std::mt19937 rng(7);
    for (auto& c : noise) c = static_cast<std::uint8_t>(rng() % 8);
    write_png(sb.path("noise.png"), 640, 400, noise, true);
    const std::string full = sb.read("noise.png");
    sb.write("cut.png", full.substr(0, full.size() / 2));

    // A header claiming 60000 x 60000 pixels, with a valid checksum.
    std::string huge = sb.read("good.png");
    for (int k = 0; k < 2; ++k) {
        const std::uint32_t v = 60000;
        for (int b = 0; b < 4; ++b)
            huge[static_cast<std::size_t>(16 + 4 * k + b)] = static_cast<char>(v >> (24 - 8 * b));
    }
    const std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(&huge[12]), 17));
    for (int b = 0; b < 4; ++b)
        huge[static_cast<std::size_t>(29 + b)] = static_cast<char>(crc >> (24 - 8 * b));
    sb.write("huge.png", huge);
    std::string bad_header = sb.read("good.png");
    bad_header[17] = static_cast<char>(bad_header[17] ^ 1);  // width changed, checksum not
    sb.write("header.png", bad_header);
    for (const auto& [w, h] : {std::pair{120, 300}, std::pair{500, 60}, std::pair{641, 400}})
        write_png(sb.path(std::to_string(w) + "x" + std::to_string(h) + ".png"), w, h,
                  test_screen(w, h), w == 120);

    struct Case {
        std::vector<std::string> env;
        const char* says;
    } cases[] = {
        {{}, "PLOTVIEW_SCREEN is not set"},
        {{"PLOTVIEW_SCREEN="}, "PLOTVIEW_SCREEN is not set"},
        {{"PLOTVIEW_SCREEN=gone.png"}, "gone.png: No such file or directory"},
        {{"PLOTVIEW_SCREEN=gone\n.png"}, "gone\\n.png: No such file or directory"},
        {{"PLOTVIEW_SCREEN=folder.png"}, "folder.png: Is a directory"},
        {{"PLOTVIEW_SCREEN=text.png"}, "text.png: not a PNG file"},
        {{"PLOTVIEW_SCREEN=/dev/null"}, "/dev/null: not a regular file"},
        // Opened without waiting for a writer that never comes.
        {{"PLOTVIEW_SCREEN=fifo"}, "fifo: not a regular file"},
        {{"PLOTVIEW_SCREEN=header.png"}, "header.png: not a readable PNG image"},
        {{"PLOTVIEW_SCREEN=cut.png"}, "cut.png: damaged PNG image"},
        {{"PLOTVIEW_SCREEN=huge.png"}, "huge.png: image of 60000 x 60000 pixels, not the 640 x 400 screen"},
        {{"PLOTVIEW_SCREEN=120x300.png"}, "120x300.png: image of 120 x 300 pixels, not the 640 x 400 screen"},
        {{"PLOTVIEW_SCREEN=500x60.png"}, "500x60.png: image of 500 x 60 pixels, not the 640 x 400 screen"},
        {{"PLOTVIEW_SCREEN=641x400.png"}, "641x400.png: image of 641 x 400 pixels, not the 640 x 400 screen"},
        {{"PLOTVIEW_SCREEN=good.png", "PLOTVIEW_PRN=/dev/full"},
         "printer /dev/full: No space left on device"},
        {{"PLOTVIEW_SCREEN=good.png", "PLOTVIEW_PRN=no/such/dir/PRN"},
         "printer no/such/dir/PRN: No such file or directory"},
        {{"PLOTVIEW_SCREEN=good.png", "PLOTVIEW_PRN=folder"}, "printer folder: Is a directory"},
        {{"PLOTVIEW_SCREEN=good.png", "PLOTVIEW_PRN=fifo"}, "printer fifo: no reader"},
        {{"PLOTVIEW_SCREEN=good.png", "PLOTVIEW_PRN=no\ndir/PRN"},
         "printer no\\ndir/PRN: No such file or directory"},
        {{"PLOTVIEW_SCREEN=good.png", "PLOTVIEW_PRN_FD=99"},
         "PLOTVIEW_PRN_FD: not an open descriptor: '99'"},
        {{"PLOTVIEW_SCREEN=good.png", "PLOTVIEW_PRN_FD=1x"},
         "PLOTVIEW_PRN_FD: not an open descriptor: '1x'"},
        {{"PLOTVIEW_SCREEN=good.png", "PLOTVIEW_PRN_FD=-1"},
         "PLOTVIEW_PRN_FD: not an open descriptor: '-1'"},
        {{"PLOTVIEW_SCREEN=good.png", "PLOTVIEW_PRN_FD="},
         "PLOTVIEW_PRN_FD: not an open descriptor: ''"},
        {{"PLOTVIEW_SCREEN=good.png", "PLOTVIEW_PRN=|cat >/dev/null; exit 3"},
         "command exited with status 3"},
        {{"PLOTVIEW_SCREEN=good.png", "PLOTVIEW_PRN=|/no/such/printer"},
         "command exited with status 127"},
        // Jobs larger than a pipe holds: the command's end breaks the pipe.
        {{"PLOTVIEW_SCREEN=noise.png", "PLOTVIEW_PRN=|exit 5"}, "command exited with status 5"},
        {{"PLOTVIEW_SCREEN=noise.png", "PLOTVIEW_PRN=|true"},
         "printer |true: command ended without reading its input"},
        // It read the start of the job, then left.
        {{"PLOTVIEW_SCREEN=noise.png", "PLOTVIEW_PRN=|head -c 100 >/dev/null"},
         "printer |head -c 100 >/dev/null: command closed its input early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        fs::remove(sb.path("PRN"));
        const CopierRun r = run_gcopym(sb, c.env);
        EXPECT_NE(r.status, 0);
        // One line from gcopym; the shell's own complaint about a missing
        // printer command may come before it.
        const std::size_t at = r.err.find("gcopym: ");
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_TRUE(at == 0 || c.says == std::string("command exited with status 127")) << r.err;
        EXPECT_EQ(r.err.find('\n', at), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(sb.exists("PRN")) << "nothing goes to the printer";
    }
}

TEST(Copier, ReadOnlyDeviceFails) {
    Sandbox sb;
    write_png(sb.path("good.png"), 640, 400, test_screen(640, 400), true);
    // Root may write to any file with a read-only mode; a read-only file of
    // the kernel's refuses even root.
    const bool root = ::geteuid() == 0;
    const std::string device = root ? "/sys/kernel/notes" : "locked";
    if (!root) {
        sb.write("locked", "");
        fs::permissions(sb.path("locked"), fs::perms::owner_read);
    }
    const CopierRun r = run_gcopym(sb, {"PLOTVIEW_SCREEN=good.png", "PLOTVIEW_PRN=" + device});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, "gcopym: printer " + device + ": Permission denied\n");
    if (!root) {
        EXPECT_EQ(sb.read("locked"), "");
    }
}

// One printer fault gives one line per copy, plotview's, though the bundled
// copier's write fails as well; the run goes on and ends with status 2.
TEST(Copier, OnePrinterFaultGivesOneLinePerCopy) {
    for (const std::string device : {"/dev/full", "|cat >/dev/null; exit 4", "|exit 5"}) {
        SCOPED_TRACE(device);
        Sandbox sb;
        use_real_copier(sb);
        sb.write("plot.plt", colour_plot);
        const auto r = sb.run({"plot.plt"}, "cce", {"PLOTVIEW_PRN=" + device});
        EXPECT_EQ(r.status, 2);
        const std::string reason = device == "/dev/full" ? "No space left on device"
                                   : device == "|exit 5" ? "command exited with status 5"
                                                         : "command exited with status 4";
        const std::string line = "plotview: printer " + device + ": " + reason + "\n";
        EXPECT_EQ(r.err, line + line);
    }
}

// "|cat > x.ps" is started once per copy, so the file holds the last page
// followed by CR FF, and that page is the screen.
TEST(Copier, CommandThatTruncatesHoldsThePage) {
    Sandbox sb;
    const Image screen = sb.screen_of(colour_plot);
    use_real_copier(sb);
    const auto r = sb.run({"plot.plt"}, "ccce", {"PLOTVIEW_PRN=|cat > x.ps"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expect_one_ejected_page(sb, "x.ps", screen);
}

// Run by hand with a descriptor: the page goes there and PLOTVIEW_PRN is
// left alone; a write that fails gives status 3 and no message, the
// descriptor's owner reporting the device.
TEST(Copier, WritesIntoTheDescriptorItIsHanded) {
    Sandbox sb;
    write_png(sb.path("shot.png"), 640, 400, test_screen(640, 400), true);
    CopierRun r = run_gcopym(sb, {"PLOTVIEW_SCREEN=shot.png", "PLOTVIEW_PRN_FD=3", "PLOTVIEW_PRN=PRN"},
                             "3>handed.ps");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(sb.exists("PRN"));
    const std::string ps = sb.read("handed.ps");
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_EQ(ps.substr(ps.size() - 6), "%%EOF\n");
    EXPECT_EQ(render(sb, "handed.ps").size(), 1u);

    r = run_gcopym(sb, {"PLOTVIEW_SCREEN=shot.png", "PLOTVIEW_PRN_FD=3"}, "3>/dev/full");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "");
}
