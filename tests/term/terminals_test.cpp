// The pictures shown by terminals no one here wrote, each under a private
// Xvfb: xterm -ti vt340 cats plotview -T sixel's stream, kitty the kitty
// picture at 1x; a screenshot holds the screen pixel for pixel.
#include <gtest/gtest.h>

#include "term_support.h"
#include "window_support.h"

namespace {

using namespace std::chrono_literals;

// The fewest mismatching pixels over the offsets near the top left at which
// the screen may lie in the shot, and that offset.
long fewest_mismatches(const e2e::Image& shot, const e2e::Image& screen, int* ox, int* oy) {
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
    return best;
}

// Runs the terminal (its command line ending in "/bin/sh show.sh") with
// window title title, show.sh printing picture.bin from the home position
// with the cursor hidden; then waits until a screenshot holds the screen of
// lines.plt (the root window's, so that a 32-bit window visual cannot mix up
// the channels).
void expect_shown(const e2e::Sandbox& sb, const std::string& picture,
                  const std::vector<std::string>& terminal, const std::string& title,
                  const std::vector<std::string>& env = {}) {
    ASSERT_EQ(sb.run({"-T", "png", "-o", "screen.png", "lines.plt"}, "").status, 0);
    const e2e::Image screen = e2e::read_png(sb.path("screen.png"));
    sb.write("picture.bin", picture);
    sb.write("show.sh", "printf '\\033[H\\033[2J\\033[?25l'; cat picture.bin; exec sleep 600\n");
    xw::XServer x(1000, 700);
    std::vector<std::string> e = {"DISPLAY=" + x.display(), "PATH=/usr/bin:/bin", "SHELL=/bin/sh",
                                  "HOME=" + sb.dir()};
    e.insert(e.end(), env.begin(), env.end());
    xw::Child term(terminal, e, sb.dir(), -1, sb.path("term.out"), sb.path("term.err"));
    // Some terminals name their window in WM_NAME only; xdotool finds it by that.
    int status = -1;
    x.run({"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--name",
           "^" + title + "$"},
          &status);
    ASSERT_EQ(status, 0) << termtest::read_file(sb.path("term.err"));
    const std::string root = x.run({"xwininfo", "-root", "-int"}, &status);
    const std::size_t at = root.find("Window id: ");
    ASSERT_NE(at, std::string::npos) << root;
    const unsigned long root_id = std::stoul(root.substr(at + 11));
    // The terminal paints when it gets to it: wait for the picture, not a time.
    long best = -1;
    int ox = 0, oy = 0;
    xw::wait_until(
        [&] {
            best = fewest_mismatches(x.screenshot(root_id), screen, &ox, &oy);
            return best == 0;
        },
        30000ms);
    EXPECT_EQ(best, 0) << "best offset " << ox << "," << oy;
}

TEST(TerminalShows, XtermShowsTheSixelStreamPixelForPixel) {
    e2e::Sandbox sb;
    sb.write("lines.plt", termtest::read_file(SOURCE_DIR "/tests/term/lines.plt"));
    const e2e::Result six = sb.run({"-T", "sixel", "-o", "-", "lines.plt"}, "");
    ASSERT_EQ(six.status, 0);
    expect_shown(sb, six.out,
                 {"xterm", "-ti", "vt340", "-T", "plotview-sixel", "-geometry", "110x36+0+0", "-bg",
                  "black", "-fg", "white", "-e", "/bin/sh", "show.sh"},
                 "plotview-sixel");
}

TEST(TerminalShows, KittyShowsItsPictureAtOneToOne) {
    e2e::Sandbox sb;
    sb.write("lines.plt", termtest::read_file(SOURCE_DIR "/tests/term/lines.plt"));
    // term_print: the fixture's picture for 100 x 30 cells of 10 x 20, the 1x screen.
    termtest::sh(std::string(TERM_PRINT) + " '" + sb.path("lines.plt") + "' kitty 100 30 10 20 > '" +
                 sb.path("kitty.bin") + "' 2>/dev/null");
    expect_shown(sb, termtest::read_file(sb.path("kitty.bin")),
                 {"kitty", "--config", "NONE", "-o", "background=#000000", "-o",
                  "foreground=#ffffff", "-o", "window_padding_width=0", "-o",
                  "remember_window_size=no", "-o", "initial_window_width=900", "-o",
                  "initial_window_height=600", "-T", "plotview-kitty", "/bin/sh", "show.sh"},
                 "plotview-kitty", {"LIBGL_ALWAYS_SOFTWARE=1"});
}

}  // namespace
