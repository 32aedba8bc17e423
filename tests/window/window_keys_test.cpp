// The window's own keys, each test on its own Xvfb: full screen on and off
// at a whole scale (with openbox), and Ctrl+Q / Ctrl+W ending the run as
// closing does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_expect.h"
#include "window_runs.h"
#include "window_support.h"

using namespace xw;

// ---- The window's own keys -----------------------------------------------------

struct FullScreenCase {
    const char* name;
    int screen_w, screen_h;
    std::string key;       // xdotool's name of the toggle
    int win_w, win_h;      // the window before
    int k;                 // its scale
    int full_k, full_ox, full_oy;  // the picture in full screen
};

void PrintTo(const FullScreenCase& c, std::ostream* os) { *os << c.name; }

class WindowFullScreen : public testing::TestWithParam<FullScreenCase> {};

// The toggle fills the screen with the picture at the largest whole scale,
// letterboxed on black; the same key brings the window back. Neither press
// reaches the console.
TEST_P(WindowFullScreen, TogglesKeepingAWholeScale) {
    const FullScreenCase c = GetParam();
    xw::XServer x(c.screen_w, c.screen_h, 24, xw::XServer::Wm::openbox);
    Sandbox sb;
    const Image screen = sb.screen_of(colour_plot);
    sb.write("plot.plt", colour_plot);
    xw::Run run(sb, {"plot.plt"}, x.display());
    const unsigned long win = x.find_window(title, 30s);
    ASSERT_NE(win, 0u) << run.err();
    ASSERT_TRUE(xw::wait_until([&] { return ends_with(run.out(), end_prompt); }, 30s)) << run.out();
    const std::vector<std::string> text = {end_prompt.substr(4)};
    EXPECT_EQ(settle_on(x, win, expected_window(screen, c.win_w, c.win_h, c.k, 0, 0, text)), 0);

    ASSERT_TRUE(x.key(win, {c.key}));
    EXPECT_TRUE(xw::wait_until([&] { return x.size_of(win).width == c.screen_w; }, 30s));
    EXPECT_EQ(x.size_of(win).height, c.screen_h);
    EXPECT_NE(x.property(win, "_NET_WM_STATE").items.size(), 0u);
    EXPECT_EQ(settle_on(x, win, expected_window(screen, c.screen_w, c.screen_h, c.full_k, c.full_ox,
                                                c.full_oy, text)),
              0);

    ASSERT_TRUE(x.key(win, {c.key}));
    EXPECT_TRUE(xw::wait_until([&] { return x.size_of(win).width == c.win_w; }, 30s));
    EXPECT_EQ(settle_on(x, win, expected_window(screen, c.win_w, c.win_h, c.k, 0, 0, text)), 0);

    x.key(win, {"e"}, true);
    EXPECT_EQ(run.wait(30s), 0);
    EXPECT_EQ(run.out(), end_prompt + "e");
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowFullScreen,
    testing::Values(FullScreenCase{"F11On4K", 3840, 2160, "F11", 2560, 1600, 4, 5, 320, 80},
                    FullScreenCase{"AltReturnOnFullHD", 1920, 1080, "alt+Return", 1280, 800, 2, 2, 320, 140},
                    FullScreenCase{"F11OnASmallDesktop", 1024, 768, "F11", 640, 400, 1, 1, 192, 184}),
    [](const testing::TestParamInfo<FullScreenCase>& i) { return std::string(i.param.name); });

struct EndKeyCase {
    const char* name;
    int screen_w, screen_h;
    std::string key;
};

void PrintTo(const EndKeyCase& c, std::ostream* os) { *os << c.name; }

class WindowEndKey : public testing::TestWithParam<EndKeyCase> {};

// Ctrl+Q and Ctrl+W end the run as closing the window does: at once, with
// nothing echoed, no hard copy and the terminal restored.
TEST_P(WindowEndKey, EndsTheRunAsClosingDoes) {
    const EndKeyCase c = GetParam();
    xw::XServer x(c.screen_w, c.screen_h);
    Sandbox sb;
    sb.write("plot.plt", colour_plot);
    Terminal term;
    ASSERT_GE(term.slave, 0);
    xw::Run run(sb, {"plot.plt"}, x.display(), {}, term.slave);
    const unsigned long win = x.find_window(title, 30s);
    ASSERT_NE(win, 0u) << run.err();
    ASSERT_TRUE(xw::wait_until([&] { return run.out() == end_prompt; }, 30s)) << run.out();
    x.key(win, {c.key}, true);
    EXPECT_EQ(run.wait(30s), 0) << run.err();
    EXPECT_EQ(run.out(), end_prompt);
    EXPECT_EQ(sb.shot_count(), 0);
    EXPECT_TRUE(term.restored());
}

INSTANTIATE_TEST_SUITE_P(Window, WindowEndKey,
                         testing::Values(EndKeyCase{"CtrlQOn4K", 3840, 2160, "ctrl+q"},
                                         EndKeyCase{"CtrlWOnFullHD", 1920, 1080, "ctrl+w"},
                                         EndKeyCase{"CtrlQOnASmallDesktop", 1024, 768, "ctrl+q"}),
                         [](const testing::TestParamInfo<EndKeyCase>& i) { return std::string(i.param.name); });

