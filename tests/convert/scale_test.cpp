// The scaled PNG of the screen view end to end: each PNG read back by libpng
// as palette indices and compared with the unscaled PNG enlarged by nearest
// neighbour; the refusals for the pen view, PDF and PostScript.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace fs = std::filesystem;
using e2e::Sandbox;

namespace {

// A line in every pen colour, then a second page of a mark and a line.
const char* plot = "J1\nM200,200\nD2300,1600\nJ2\nD200,1600\nJ3\nD1250,200\nJ4\nD1250,1700\n"
                   "J5\nD100,900\nJ6\nD2400,900\nJ7\nD300,300\nN\n";
const char* two_pages = "M100,100\nD1200,900\nN\n/\nJ3\nD2400,1700\n";

// A PNG as its header says and as libpng decodes it: the palette index of
// every pixel and the palette. Bit depth 8, colour type 3 and the PLTE
// chunk's length are read from the file's own bytes.
struct Png {
    unsigned width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    std::size_t palette_entries = 0;
    std::vector<std::uint8_t> index;
    std::vector<png_color> palette;
    std::uint32_t rgb(unsigned x, unsigned y) const {
        const png_color c = palette[index[std::size_t{y} * width + x]];
        return (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
    }
};

std::uint32_t big_endian(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

Png read_indexed(const Sandbox& sb, const std::string& name) {
    const std::string bytes = sb.read(name);
    if (bytes.size() < 33 || bytes.compare(12, 4, "IHDR") != 0) throw std::runtime_error(name + ": no IHDR");
    Png p;
    p.width = big_endian(bytes, 16);
    p.height = big_endian(bytes, 20);
    p.bit_depth = bytes[24];
    p.colour_type = bytes[25];
    const std::size_t plte = bytes.find("PLTE");
    if (plte != std::string::npos) p.palette_entries = big_endian(bytes, plte - 4) / 3;

    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&im, bytes.data(), bytes.size()))
        throw std::runtime_error(name + ": " + im.message);
    im.format = PNG_FORMAT_RGB_COLORMAP;
    p.index.resize(PNG_IMAGE_SIZE(im));
    p.palette.resize(256);
    if (!png_image_finish_read(&im, nullptr, p.index.data(), 0, p.palette.data()))
        throw std::runtime_error(name + ": " + im.message);
    return p;
}

// The scaled PNG is the unscaled one with each pixel as an n x n block.
void expect_scaled(const Png& one, const Png& scaled, unsigned n) {
    ASSERT_EQ(scaled.width, one.width * n);
    ASSERT_EQ(scaled.height, one.height * n);
    EXPECT_EQ(scaled.bit_depth, 4) << "eight colours, four bits a pixel";
    EXPECT_EQ(scaled.colour_type, 3) << "a palette image";
    EXPECT_EQ(scaled.palette_entries, 8u);
    long wrong = 0;
    for (unsigned y = 0; y < scaled.height; ++y)
        for (unsigned x = 0; x < scaled.width; ++x) wrong += scaled.rgb(x, y) != one.rgb(x / n, y / n);
    EXPECT_EQ(wrong, 0) << "pixels unlike the unscaled PNG's at scale " << n;
}

}  // namespace

TEST(ConvertScale, CasesTable) {
    const std::string usage =
        "usage: plotview [FILE]... | plotview -o OUT [-T FORMAT] [OPTION]... FILE... (see --help)\n";
    const std::string no_pixels =
        "plotview: --scale: the pen view draws vectors; --scale is for the screen view's PNG\n";
    const std::string same_page =
        "plotview: --scale: a PDF or PostScript page keeps its size and holds the screen's exact "
        "pixels; --scale is for the screen view's PNG\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string err;  // exact stderr
        // Files made, sorted, each with the unscaled PNG it enlarges.
        std::vector<std::pair<std::string, std::string>> made;
        unsigned scale;
    } cases[] = {
        {"scale 1", {"--scale", "1", "-o", "out.png", "one.plt"}, 0, "", {{"out.png", "one.png"}}, 1},
        {"scale 2", {"--scale", "2", "-o", "out.png", "one.plt"}, 0, "", {{"out.png", "one.png"}}, 2},
        {"scale 3 as --scale=3", {"--scale=3", "-o", "out.png", "one.plt"}, 0, "",
         {{"out.png", "one.png"}}, 3},
        {"scale 16", {"--scale", "16", "-o", "out.png", "one.plt"}, 0, "", {{"out.png", "one.png"}}, 16},
        {"numbered pages", {"--scale", "5", "-o", "out.png", "two.plt"}, 0, "",
         {{"out-1.png", "two-1.png"}, {"out-2.png", "two-2.png"}}, 5},
        {"into a folder", {"--scale", "2", "-T", "png", "-o", "dir/", "one.plt", "two.plt"}, 0, "",
         {{"dir/one.png", "one.png"}, {"dir/two-1.png", "two-1.png"}, {"dir/two-2.png", "two-2.png"}},
         2},
        {"PDF", {"--scale", "2", "-o", "out.pdf", "one.plt"}, 2, same_page, {}, 0},
        {"PostScript", {"--scale", "2", "-T", "ps", "-o", "-", "one.plt"}, 2, same_page, {}, 0},
        {"pen view", {"--pen", "--scale", "2", "-o", "out.pdf", "one.plt"}, 2, no_pixels, {}, 0},
        {"SVG is the pen view", {"--scale", "4", "-o", "out.svg", "one.plt"}, 2, no_pixels, {}, 0},
        {"zero", {"--scale", "0", "-o", "out.png", "one.plt"}, 2,
         "plotview: --scale 0: not a whole scale from 1 to 16\n" + usage, {}, 0},
        {"seventeen", {"--scale", "17", "-o", "out.png", "one.plt"}, 2,
         "plotview: --scale 17: not a whole scale from 1 to 16\n" + usage, {}, 0},
        {"not a number", {"--scale", "2x", "-o", "out.png", "one.plt"}, 2,
         "plotview: --scale 2x: not a whole scale from 1 to 16\n" + usage, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        sb.write("one.plt", plot);
        sb.write("two.plt", two_pages);
        const auto r = sb.run(c.args, "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        std::vector<std::string> made;
        for (const auto& e : fs::recursive_directory_iterator(sb.dir())) {
            const std::string rel = fs::relative(e.path(), sb.dir());
            if (rel.rfind("bin", 0) == 0 || rel.rfind("shots", 0) == 0 || rel.rfind("tmp", 0) == 0 ||
                rel[0] == '.' || rel.ends_with(".plt") || e.is_directory())
                continue;
            made.push_back(rel);
        }
        std::sort(made.begin(), made.end());
        std::vector<std::string> want;
        for (const auto& m : c.made) want.push_back(m.first);
        ASSERT_EQ(made, want);
        if (made.empty()) continue;
        // The unscaled PNGs, made after the case's run so as not to be counted.
        fs::create_directory(sb.path("ref"));
        ASSERT_EQ(sb.run({"-o", "ref/one.png", "one.plt"}, "").status, 0);
        ASSERT_EQ(sb.run({"-o", "ref/two.png", "two.plt"}, "").status, 0);
        for (const auto& [file, unscaled] : c.made) {
            SCOPED_TRACE(file);
            const Png one = read_indexed(sb, "ref/" + unscaled);
            ASSERT_EQ(one.width, 640u);
            ASSERT_EQ(one.height, 400u);
            expect_scaled(one, read_indexed(sb, file), c.scale);
            if (c.scale == 1) {
                EXPECT_EQ(sb.read(file), sb.read("ref/" + unscaled)) << "the same bytes";
            }
        }
    }
}
