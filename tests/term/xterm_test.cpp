// plotview -T sixel's stream shown by a terminal no one here wrote: xterm
// -ti vt340 under a private Xvfb cats it, and a screenshot of its window
// holds the screen pixel for pixel. Relies on xterm and Xvfb.
#include <gtest/gtest.h>

#include "term_support.h"
#include "window_support.h"

namespace {

using namespace std::chrono_literals;

// Where the screen lies in the shot: the offset at which all its pixels
// agree, or -1 when none (looked for near the top left).
int mismatch_at_best(const e2e::Image& shot, const e2e::Image& screen, int* ox, int* oy) {
    long best = -1;
    for (int y = 0; y <= 24 && y + screen.height <= shot.height; ++y)
        for (int x = 0; x <= 24 && x + screen.width <= shot.width; ++x) {
            long n = 0;
            for (int j = 0; j < screen.height && (best < 0 || n < best); ++j)
                for (int i = 0; i < screen.width; ++i) n += shot.at(x + i, y + j) != screen.at(i, j);
            if (best < 0 || n < best) {
                best = n;
                *ox = x;
                *oy = y;
            }
        }
    return static_cast<int>(best);
}

TEST(XtermSixel, TheStreamShowsTheScreenPixelForPixel) {
    e2e::Sandbox sb;
    sb.write("lines.plt", termtest::read_file(SOURCE_DIR "/tests/term/lines.plt"));
    ASSERT_EQ(sb.run({"-T", "png", "-o", "screen.png", "lines.plt"}, "").status, 0);
    const e2e::Result six = sb.run({"-T", "sixel", "-o", "-", "lines.plt"}, "");
    ASSERT_EQ(six.status, 0);
    sb.write("picture.six", six.out);
    // Home, clear, cursor hidden, then the picture; the shell then waits.
    sb.write("show.sh", "printf '\\033[H\\033[2J\\033[?25l'; cat picture.six; exec sleep 600\n");
    const e2e::Image screen = e2e::read_png(sb.path("screen.png"));

    xw::XServer x(1000, 700);
    xw::Child xterm({"xterm", "-ti", "vt340", "-T", "plotview-sixel", "-geometry", "110x36+0+0",
                     "-bg", "black", "-fg", "white", "-e", "/bin/sh", "show.sh"},
                    {"DISPLAY=" + x.display(), "PATH=/usr/bin:/bin", "SHELL=/bin/sh",
                     "HOME=" + sb.dir()},
                    sb.dir(), -1, sb.path("xterm.out"),
                    sb.path("xterm.err"));
    // xterm names its window in WM_NAME only; xdotool finds it by that.
    int status = -1;
    const std::string id = x.run({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible",
                                  "--name", "^plotview-sixel$"},
                                 &status);
    ASSERT_EQ(status, 0) << termtest::read_file(sb.path("xterm.err"));
    const unsigned long win = std::stoul(id);
    // xterm paints when it gets to it: wait for the picture, not for a time.
    int best = -1, ox = 0, oy = 0;
    xw::wait_until(
        [&] {
            best = mismatch_at_best(x.screenshot(win), screen, &ox, &oy);
            return best == 0;
        },
        20000ms);
    EXPECT_EQ(best, 0) << "best offset " << ox << "," << oy;
}

}  // namespace
