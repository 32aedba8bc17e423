// plotview -T sixel end to end: every page of a file, to standard output and
// to a .six file, decoded by sixel2png to exactly the screen's pixels (the
// screen view PNG of the same file) with two background rows below.
#include <gtest/gtest.h>

#include "term_support.h"

namespace {

using e2e::Sandbox;

e2e::Image with_band_rows(e2e::Image im) {
    im.height = 402;
    im.rgb.resize(640u * 402u, 0);
    return im;
}

TEST(SixelConvert, EveryPageDecodesToTheScreen) {
    struct Case {
        const char* file;
        std::string text;
        int pages;
    };
    const Case cases[] = {
        {"graph.plt", termtest::read_file(EXAMPLES_DIR "/graph.plt"), 2},
        {"lines.plt", termtest::read_file(SOURCE_DIR "/tests/term/lines.plt"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Sandbox sb;
        termtest::TempDir dir;
        sb.write(c.file, c.text);
        const e2e::Result piped = sb.run({"-T", "sixel", "-o", "-", c.file}, "");
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.err, "");
        const e2e::Result named = sb.run({"-o", "out.six", c.file}, "");
        ASSERT_EQ(named.status, 0) << named.err;
        EXPECT_EQ(sb.read("out.six"), piped.out);  // one stream of every page, either way
        const e2e::Result png = sb.run({"-T", "png", "-o", "screen.png", c.file}, "");
        ASSERT_EQ(png.status, 0) << png.err;
        const std::vector<std::string> images = termtest::sixel_images(piped.out);
        ASSERT_EQ(static_cast<int>(images.size()), c.pages);
        EXPECT_EQ(images.back().size() + piped.out.rfind("\033P"), piped.out.size());
        for (int p = 0; p < c.pages; ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            const std::string screen =
                c.pages == 1 ? "screen.png" : "screen-" + std::to_string(p + 1) + ".png";
            const e2e::Image want = with_band_rows(e2e::read_png(sb.path(screen)));
            EXPECT_EQ(termtest::mismatches(termtest::decode_sixel(dir, images[static_cast<std::size_t>(p)]), want), 0);
        }
    }
}

TEST(SixelConvert, OtherFormatsNeverMapChafa) {
    Sandbox sb;
    sb.write("lines.plt", termtest::read_file(SOURCE_DIR "/tests/term/lines.plt"));
    const e2e::Result png = sb.run({"-o", "out.png", "lines.plt"}, "", {"LD_DEBUG=files"});
    ASSERT_EQ(png.status, 0);
    EXPECT_EQ(png.err.find("libchafa"), std::string::npos);
    const e2e::Result six = sb.run({"-o", "out.six", "lines.plt"}, "", {"LD_DEBUG=files"});
    ASSERT_EQ(six.status, 0);
    EXPECT_NE(six.err.find("libchafa"), std::string::npos);  // the check can see it
}

TEST(SixelConvert, PenViewIsRefused) {
    Sandbox sb;
    sb.write("lines.plt", termtest::read_file(SOURCE_DIR "/tests/term/lines.plt"));
    const e2e::Result r = sb.run({"--pen", "-T", "sixel", "-o", "out.six", "lines.plt"}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(sb.exists("out.six"));
}

}  // namespace
