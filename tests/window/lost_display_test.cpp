// The X server going away under the window (killed while the file draws, at
// the page prompt, at the end prompt, during a hard copy): the run goes on
// on the terminal, headless, with one line saying so. plotview runs on a
// pty as from a shell, each test on its own Xvfb.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "feeder.h"
#include "held_display.h"
#include "prompts.h"
#include "pty_run.h"
#include "window_runs.h"
#include "window_support.h"

using namespace std::chrono_literals;
using e2e::Sandbox;

namespace {

using xw::title;
const std::string line_plot = "J2\nM500,500\nD2000,1300\n";

enum class When { drawing, page_prompt, end_prompt, copying };

struct LossCase {
    const char* name;
    When when;
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class LostDisplay : public testing::TestWithParam<LossCase> {};

TEST_P(LostDisplay, RunGoesOnHeadlessOnTheTerminal) {
    const When when = GetParam().when;
    signal(SIGPIPE, SIG_IGN);
    xw::XServer x(1920, 1080);
    Sandbox sb;
    // The stand-in copier says it has started, then makes its page only when
    // the test lets it (after the display is gone).
    sb.write("bin/gcopym",
             "#!/bin/sh\n" + xw::report_pid("copier") +
                 "\n"
             "while [ ! -e \"$SANDBOX/go\" ]; do sleep 0.02; done\n"
             "printf PAGE >&\"$PLOTVIEW_PRN_FD\"\n");
    std::unique_ptr<xw::Feeder> feeder;
    if (when == When::drawing) {
        feeder = std::make_unique<xw::Feeder>(sb.path("plot.plt"), line_plot, "D500,500\nD2000,1300\n");
        ASSERT_TRUE(feeder->made());
    } else {
        sb.write("plot.plt", line_plot + (when == When::page_prompt ? "/\nD500,500\n" : ""));
    }
    robust::PtyOptions options;
    options.env = {"SDL_VIDEODRIVER", "DISPLAY=" + x.display(), "DBUS_SESSION_BUS_ADDRESS=disabled:"};
    robust::PtyRun run(sb, {"plot.plt"}, robust::Tty::controlling, options);
    ASSERT_NE(x.find_window(title, 30s), 0u) << run.err();
    const std::string& prompt = when == When::page_prompt ? prompts::page : prompts::end;
    if (when != When::drawing) {
        // While the window shows the screen the terminal is not cleared.
        ASSERT_TRUE(run.read_until(prompt.substr(4))) << run.out;
    }
    pid_t copier = -1;
    if (when == When::copying) {
        run.type("c");
        ASSERT_TRUE(xw::wait_until([&] { return sb.exists(".copier"); }, 30s)) << run.err();
        copier = static_cast<pid_t>(std::stol(sb.read(".copier")));
    }

    x.stop();
    const std::string line = "plotview: window lost: display " + x.display() + " closed the connection\n";
    ASSERT_TRUE(xw::wait_until([&] { return run.err() == line; }, 30s))
        << run.err() << "\nstatus " << run.wait_exit(0) << "\nout " << run.out;
    // Headless from here: the file ends, the copy ends, and the keys come
    // from the terminal.
    if (feeder) {
        feeder->end();
        ASSERT_TRUE(run.read_until(prompts::end)) << run.out;
    }
    if (when == When::page_prompt) {
        run.type("\r");
        ASSERT_TRUE(run.read_until(prompts::end)) << run.out;
    }
    if (when == When::copying) {
        sb.write("go", "");
        ASSERT_TRUE(xw::wait_until([&] { return sb.read("PRN") == "PAGE\r\f"; }, 30s)) << sb.read("PRN");
    }
    run.type("e");
    const int status = run.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The end prompt, the keys echoed, and the line feed of a run on a terminal.
    // Prompts written after the loss clear the terminal again.
    const std::string tail = (when == When::page_prompt || when == When::drawing
                                  ? prompts::end
                                  : prompts::end.substr(4)) +
                             (when == When::copying ? "ce" : "e") + "\r\n";
    if (when == When::page_prompt) {
        EXPECT_EQ(run.out.rfind(prompts::page.substr(4), 0), 0u) << run.out;
        EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), tail.size())), tail);
    } else {
        EXPECT_EQ(run.out, tail);
    }
    EXPECT_EQ(run.err(), line);
    EXPECT_TRUE(std::filesystem::is_empty(sb.path("tmp"))) << "the snapshot was left behind";
    if (copier > 0) {
        EXPECT_TRUE(::kill(copier, 0) != 0 && errno == ESRCH);
    }
    EXPECT_EQ(xw::session_processes(run.pid()), std::vector<pid_t>{}) << "a process was left behind";
    robust::expect_same_settings(run.settings(), run.original());
}

INSTANTIATE_TEST_SUITE_P(Window, LostDisplay,
                         testing::Values(LossCase{"WhileDrawing", When::drawing},
                                         LossCase{"AtPagePrompt", When::page_prompt},
                                         LossCase{"AtEndPrompt", When::end_prompt},
                                         LossCase{"DuringACopy", When::copying}),
                         [](const testing::TestParamInfo<LossCase>& i) { return std::string(i.param.name); });

}  // namespace
