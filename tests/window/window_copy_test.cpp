// The hard copy with a window, each test on its own Xvfb: a failed copy's
// line in the window for a while, the copier's environment as the user set
// it, and closing the window while the copier runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "held_display.h"
#include "window_expect.h"
#include "window_runs.h"
#include "window_support.h"

using namespace xw;

// ---- Messages shown in the window --------------------------------------------------

// A failed hard copy is reported on standard error and, for a few seconds, at
// the foot of the window's text layer; then the picture is as before.
TEST(Window, StandardErrorLinesShowForAWhile) {
    xw::XServer x(1920, 1080);
    Sandbox sb;
    const Image screen = sb.screen_of(colour_plot);
    sb.write("bin/gcopym", "#!/bin/sh\nexit 3\n");
    sb.write("plot.plt", colour_plot);
    xw::Run run(sb, {"plot.plt"}, x.display(), {"PLOTVIEW_TIME_DIVISOR=2"});  // the note for 3 s
    const unsigned long win = keys_at_end_prompt(x, run, title, "c");
    ASSERT_NE(win, 0u);
    const std::string message = "plotview: gcopym: exited with status 3";
    ASSERT_TRUE(xw::wait_until([&] { return run.err() == message + "\n"; }, 30s)) << run.err();
    std::vector<std::string> text(25);
    text[0] = end_prompt.substr(4) + "c";
    text[24] = message;
    EXPECT_EQ(settle_on(x, win, expected_window(screen, 1280, 800, 2, 0, 0, text)), 0);
    text[24].clear();
    EXPECT_EQ(settle_on(x, win, expected_window(screen, 1280, 800, 2, 0, 0, text)), 0);
    x.key(win, {"e"}, true);
    EXPECT_EQ(run.wait(30s), 2);  // a copy failed
}

// The window starts without the locale's compose table, but the copier gets
// the environment as the user set it.
TEST(Window, CopierGetsTheEnvironmentAsTheUserSetIt) {
    for (const std::string& compose : {std::string(), std::string("/home/u/.XCompose")}) {
        xw::XServer x(1920, 1080);
        Sandbox sb;
        sb.write("bin/gcopym", "#!/bin/sh\nprintf '%s' \"${XCOMPOSEFILE-unset}\" > \"$SANDBOX/.compose\"\n");
        sb.write("plot.plt", colour_plot);
        std::vector<std::string> env;
        if (!compose.empty()) env.push_back("XCOMPOSEFILE=" + compose);
        xw::Run run(sb, {"plot.plt"}, x.display(), env);
        const unsigned long win = keys_at_end_prompt(x, run, title, "c");
        ASSERT_NE(win, 0u);
        ASSERT_TRUE(xw::wait_until([&] { return ends_with(run.out(), "c"); }, 30s)) << run.out();
        x.key(win, {"e"}, true);
        EXPECT_EQ(run.wait(30s), 0) << run.err();
        EXPECT_EQ(sb.read(".compose"), compose.empty() ? "unset" : compose);
    }
}

// Closing the window (or Ctrl+Q) while the copier runs stops the copier,
// removes the snapshot and ends the run, as a copy that failed.
class WindowCloseDuringCopy : public testing::TestWithParam<const char*> {};

TEST_P(WindowCloseDuringCopy, StopsTheCopierAndEndsTheRun) {
    xw::XServer x(1920, 1080);
    Sandbox sb;
    sb.write("bin/gcopym",
             "#!/bin/sh\n" + xw::report_pid("copier") +
                 "\n"
             "exec sleep 1000\n");
    sb.write("plot.plt", colour_plot);
    xw::Run run(sb, {"plot.plt"}, x.display());
    const unsigned long win = keys_at_end_prompt(x, run, title, "c");
    ASSERT_NE(win, 0u);
    ASSERT_TRUE(xw::wait_until([&] { return sb.exists(".copier"); }, 30s)) << run.err();
    const pid_t copier = static_cast<pid_t>(std::stol(sb.read(".copier")));
    if (std::string(GetParam()) == "CloseButton")
        x.request_close(win);
    else
        x.key(win, {"ctrl+q"}, true);
    EXPECT_EQ(run.wait(30s), 2) << run.err();
    EXPECT_TRUE(xw::wait_until([&] { return ::kill(copier, 0) != 0 && errno == ESRCH; }, 30s));
    EXPECT_EQ(run.out(), end_prompt + "c");
    EXPECT_EQ(run.err(), "plotview: hard copy stopped: window closed\n");
    EXPECT_TRUE(std::filesystem::is_empty(sb.path("tmp"))) << "the snapshot was left behind";
}

INSTANTIATE_TEST_SUITE_P(Window, WindowCloseDuringCopy, testing::Values("CloseButton", "CtrlQ"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });
