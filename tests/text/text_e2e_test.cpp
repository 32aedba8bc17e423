// Text as a user sees it: build/plotview runs a plot file, the stand-in copier
// keeps the screen snapshot, and the picture is read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e_support.h"
#include "frame.h"

using e2e::Sandbox;

namespace {

constexpr std::uint32_t white = 0xFFFFFF, black = 0;

using frame::on_frame;

bool same(const e2e::Image& a, const e2e::Image& b) {
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// The pen M1000,1000 is column 245, row 179.
constexpr int col = 245, row = 179;

}  // namespace

TEST(TextOnScreen, BothFacesAroundThePen) {
    Sandbox sb;
    // Stroked, standing on the pen; then bitmap, hanging below and left of it.
    const auto im = sb.screen_of("M1000,1000\nS2\nP ABC\nS4\nQ2\nP ABC\n");
    int stroked = 0, bitmap = 0;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            if (on_frame(x, y) || im.at(x, y) == black) continue;
            EXPECT_EQ(im.at(x, y), white);
            const bool in_stroked = x > col && x < col + 30 && y >= row - 7 && y <= row;
            const bool in_bitmap = x <= col && x >= col - 31 && y >= row && y <= row + 15;
            EXPECT_TRUE(in_stroked || in_bitmap) << x << " " << y;
            stroked += in_stroked;
            bitmap += in_bitmap;
        }
    EXPECT_GT(stroked, 20);
    EXPECT_GT(bitmap, 60);
    EXPECT_EQ(im.at(col - 31 + 8 + 1, row + 6), white);  // the middle bar of the bitmap A
}

TEST(TextOnScreen, BytesOutsideTheTextRangeAreDroppedFromTheLine) {
    Sandbox sb;
    const auto plain = sb.screen_of("M1000,1000\nP ABC, 5\n");
    const auto noisy = sb.screen_of("M1000,1000\nP A\xa4" "B\x01" "C,\t \xff" "5\r\n");
    EXPECT_TRUE(same(plain, noisy));
    EXPECT_GT(e2e::count(plain, white), 1820 + 60);  // the frame and the text
}

TEST(TextOnScreen, PrintAloneOnTheLastLineDrawsWhatSlotZeroHolds) {
    Sandbox sb;
    const auto alone = sb.screen_of("M1000,1000\nP HI\nM1200,1000\n\nP");
    const auto typed = sb.screen_of("M1000,1000\nP HI\nM1200,1000\n\nP1200\n");
    const auto without = sb.screen_of("M1000,1000\nP HI\nM1200,1000\n");
    EXPECT_TRUE(same(alone, typed));
    EXPECT_FALSE(same(alone, without));
}

namespace {

// docs/images/<picture> is the snapshot of the example (or of its first
// page, the part before its first page break) at the end-of-run prompt.
struct Picture {
    const char* example;
    bool first_page;
    const char* picture;
};
const Picture pictures[] = {
    {"chart.plt", false, "chart.png"},
    {"graph.plt", true, "graph-1.png"},
    {"graph.plt", false, "graph-2.png"},
    {"sampler.plt", false, "sampler.png"},
};

}  // namespace

TEST(TextOnScreen, ReadmePicturesAreTheProgramsOwnScreen) {
    const std::string root = SOURCE_DIR;
    for (const auto& c : pictures) {
        Sandbox sb;
        std::ifstream f(root + "/examples/" + c.example, std::ios::binary);
        std::string plot((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(plot.empty()) << c.example;
        std::string keys = "ce";
        const auto brk = plot.find("\n/");
        if (c.first_page && brk != std::string::npos) plot.resize(brk + 1);
        else if (brk != std::string::npos) keys = "\nce";  // Return at the page break
        sb.write("plot.plt", plot);
        const auto r = sb.run({"plot.plt"}, keys);
        ASSERT_EQ(sb.shot_count(), 1) << c.example << r.err;
        EXPECT_TRUE(same(sb.shot(0), e2e::read_png(root + "/docs/images/" + c.picture)))
            << c.example << ": " << c.picture << " is not what the program shows";
    }
}

TEST(TextOnScreen, GalleryShowsEveryExampleWithItsPictures) {
    // examples/README.md has a section for every example, showing each of
    // its checked pictures.
    const std::string root = SOURCE_DIR;
    std::ifstream f(root + "/examples/README.md", std::ios::binary);
    const std::string gallery((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(gallery.empty());
    int examples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root + "/examples")) {
        if (entry.path().extension() != ".plt") continue;
        ++examples;
        const std::string name = entry.path().filename().string();
        EXPECT_NE(gallery.find("\n## " + name + ":"), std::string::npos) << name << " has no section";
        int shown = 0;
        for (const auto& c : pictures)
            if (name == c.example) {
                ++shown;
                EXPECT_NE(gallery.find("(../docs/images/" + std::string(c.picture) + ")"),
                          std::string::npos)
                    << c.picture << " is not in the gallery";
            }
        EXPECT_GT(shown, 0) << name << " has no checked picture";
    }
    EXPECT_GE(examples, 3);
}

// docs/images/graph-1-marks.png, the README's magnified marks, is the first
// page of examples/graph.plt as the program draws it at 5x, cut to a part of
// the wave with marks on it: what tools/examples/marks_picture.sh makes now.
TEST(TextOnScreen, ReadmeMarksPictureIsTheProgramsOwnScreenMagnified) {
    if (std::system("command -v pngtopnm pamcut pnmtopng >/dev/null") != 0)
        GTEST_SKIP() << "needs netpbm (pngtopnm, pamcut, pnmtopng)";
    const std::string root = SOURCE_DIR;
    const e2e::Image kept = e2e::read_png(root + "/docs/images/graph-1-marks.png");
    Sandbox sb;
    const std::string build = std::filesystem::path(PLOTVIEW_BIN).parent_path();
    ASSERT_EQ(std::system(("'" + root + "/tools/examples/marks_picture.sh' '" + build + "' '" +
                           sb.dir() + "' >/dev/null 2>'" + sb.path("err") + "'")
                              .c_str()),
              0)
        << sb.read("err");
    EXPECT_TRUE(same(e2e::read_png(sb.path("graph-1-marks.png")), kept))
        << "docs/images/graph-1-marks.png is not what the program draws: run tools/examples/marks_picture.sh";

    // Each 5 x 5 block one colour, and the blocks a part of the 1x screen.
    constexpr int scale = 5;
    ASSERT_EQ(kept.width % scale, 0);
    ASSERT_EQ(kept.height % scale, 0);
    e2e::Image part;
    part.width = kept.width / scale;
    part.height = kept.height / scale;
    for (int y = 0; y < kept.height; ++y)
        for (int x = 0; x < kept.width; ++x) {
            ASSERT_EQ(kept.at(x, y), kept.at(x / scale * scale, y / scale * scale)) << x << "," << y;
            if (x % scale == 0 && y % scale == 0) part.rgb.push_back(kept.at(x, y));
        }
    ASSERT_EQ(sb.run({"--pages", "1", "-o", "page.png", root + "/examples/graph.plt"}, "").status, 0);
    EXPECT_EQ(e2e::places_of(e2e::read_png(sb.path("page-1.png")), part).size(), 1u)
        << "the picture is not a part of the page magnified";
    // The marks (pen 4, green) and the wave (pen 3, cyan) are in it.
    EXPECT_GE(e2e::count(part, 0x00FF00), 3 * 2);
    EXPECT_GT(e2e::count(part, 0x00FFFF), 100);
}
