// Several files in the window, and the terminal behind it: each file names
// the window while it is shown, and the terminal that started the run is not
// cleared while the window carries the prompts. Each test on its own Xvfb.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "prompts.h"
#include "pty_run.h"
#include "window_expect.h"
#include "window_runs.h"
#include "window_support.h"

using namespace xw;

namespace {

std::string title_of(const std::string& file) { return "plotview \xE2\x80\x94 " + file; }

// Every file in turn in the one window, whose title names the file shown;
// a file that cannot be opened is passed over with its lines.
TEST(WindowFiles, EachFileNamesTheWindowInTurn) {
    xw::XServer x(1280, 1024);
    Sandbox sb;
    sb.write("first.plt", colour_plot);
    sb.write("second.plt", "J3\nM100,100\nD2000,1500\n");
    xw::Run run(sb, {"first.plt", "missing.plt", "second.plt"}, x.display());
    const unsigned long first = keys_at_end_prompt(x, run, title_of("first.plt"), "e");
    ASSERT_NE(first, 0u);
    const unsigned long second = x.find_window(title_of("second.plt"), 30s);
    EXPECT_EQ(second, first);  // the same window, named anew
    ASSERT_TRUE(xw::wait_until(
        [&] { return run.out().size() > end_prompt.size() + 1 && ends_with(run.out(), end_prompt); }, 30s))
        << run.out();
    x.key(second, {"e"}, true);
    EXPECT_EQ(run.wait(30s), 1);  // missing.plt
    EXPECT_EQ(run.out(), end_prompt + "e" + "Cannot open file (missing.plt).\n" + end_prompt + "e");
    EXPECT_EQ(run.err(), "plotview: missing.plt: No such file or directory\n");
}

// The terminal that started the run gets the prompts and the keys echoed,
// without the text screen's clear: what it showed before stays.
TEST(WindowFiles, TheTerminalBehindTheWindowIsNotCleared) {
    xw::XServer x(1280, 1024);
    Sandbox sb;
    sb.write("plot.plt", "J3\nM100,100\nD2000,1500\n/\nJ5\nM100,1500\nD2000,100\n");
    robust::PtyOptions options;
    options.env = {"SDL_VIDEODRIVER", "DISPLAY=" + x.display(), "DBUS_SESSION_BUS_ADDRESS=disabled:",
                   "TERM=xterm-256color", "LANG=C.UTF-8"};
    robust::PtyRun run(sb, {"plot.plt"}, robust::Tty::controlling, options);
    ASSERT_NE(x.find_window(title, 30s), 0u) << run.err();
    ASSERT_TRUE(run.read_until(prompts::page.substr(4))) << run.out;
    run.type("\r");
    ASSERT_TRUE(run.read_until(prompts::end.substr(4))) << run.out;
    run.type("e");
    const int status = run.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.out, prompts::page.substr(4) + "\r" + prompts::end.substr(4) + "e\r\n");
    EXPECT_EQ(run.err(), "");
}

}  // namespace
