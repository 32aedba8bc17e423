// The window under a hostile environment, each test on its own Xvfb: a stop
// while the window opens, a thousand keys typed while a long file draws,
// children's environment after a display that never answered, long lines of
// standard error in the window's notes, and a slow source.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "feeder.h"
#include "held_display.h"
#include "prompts.h"
#include "window_expect.h"
#include "window_runs.h"
#include "window_support.h"

using namespace std::chrono_literals;
using e2e::Image;
using e2e::Sandbox;

namespace {

using xw::title;
const std::string line_plot = "J2\nM500,500\nD2000,1300\n";
using xw::colour_plot;

// Ctrl-Z (or any stop) just after the start, while the window is opening,
// and the run continued after 3 s: the window still opens. The display
// answers only once the run has continued, so the opening is certainly
// A display that never answers is given up on after a quarter of the usual
// limit: these tests wait for that, and nothing in them answers later.
const std::string quick_limit = "PLOTVIEW_TIME_DIVISOR=4";

// under way during the stop.
TEST(WindowFaults, StopWhileOpeningIsNotADeadDisplay) {
    xw::XServer x(1920, 1080);
    xw::HeldDisplay held;
    ASSERT_FALSE(held.display().empty()) << "no free display number with /tmp/.X11-unix";
    Sandbox sb;
    sb.write("plot.plt", colour_plot);
    xw::Run run(sb, {"plot.plt"}, held.display());
    ASSERT_TRUE(xw::wait_until([&] { return held.accepted() > 0; }, 30s)) << run.err();
    ASSERT_EQ(::kill(run.pid(), SIGTSTP), 0);
    ASSERT_TRUE(xw::wait_stopped(run.pid()));
    std::this_thread::sleep_for(3s);  // the stop itself, longer than the opening's limit
    ASSERT_EQ(::kill(run.pid(), SIGCONT), 0);
    held.forward_to(x.display());
    const unsigned long win = x.find_window(title, 30s);
    EXPECT_NE(win, 0u) << run.err();
    ASSERT_TRUE(xw::wait_until([&] { return run.out() == prompts::end; }, 30s)) << run.out();
    EXPECT_EQ(run.err(), "");
    if (win) x.key(win, {"e"}, true);
    EXPECT_EQ(run.wait(30s), 0);
}

// Keys typed into the window while the file draws all reach the console,
// in order, once it reads them.
TEST(WindowFaults, ThousandKeysTypedWhileDrawingAreAllRead) {
    signal(SIGPIPE, SIG_IGN);
    xw::XServer x(1920, 1080);
    Sandbox sb;
    const Image line_screen = sb.screen_of(line_plot + "D500,500\n");
    xw::Feeder feeder(sb.path("plot.plt"), line_plot, "D500,500\nD2000,1300\n");
    ASSERT_TRUE(feeder.made());
    xw::Run run(sb, {"plot.plt"}, x.display());
    const unsigned long win = x.find_window(title, 30s);
    ASSERT_NE(win, 0u) << run.err();
    // Letters and digits but c and e, which the end prompt acts on.
    const std::string alphabet = "abdfghijklmnopqrstuvwxyz0123456789";
    std::string typed;
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        typed.push_back(alphabet[static_cast<std::size_t>(i * 7) % alphabet.size()]);
        names.emplace_back(1, typed.back());
    }
    ASSERT_TRUE(x.key(win, names));
    // The window has taken every event before the resize that follows them
    // once it shows the picture at the new size; the file is still drawing.
    x.resize(win, 700, 450);
    EXPECT_EQ(xw::settle_on(x, win, xw::expected_window(line_screen, 700, 450, 1, 30, 25, {})), 0);
    EXPECT_EQ(run.out(), "");
    feeder.end();
    ASSERT_TRUE(xw::wait_until([&] { return run.out().size() >= prompts::end.size() + typed.size(); }, 60s))
        << run.out().size();
    EXPECT_EQ(run.out(), prompts::end + typed);
    x.key(win, {"e"}, true);
    EXPECT_EQ(run.wait(30s), 0) << run.err();
}

// A slow source: the lines that have come are shown while more are awaited,
// and a resize meanwhile is answered, before the file ends.
TEST(WindowFaults, SlowInputShowsWhatCameAndAnswersAResize) {
    xw::XServer x(1920, 1080);
    const Image line_screen = Sandbox().screen_of(line_plot);
    Sandbox sb;
    ASSERT_EQ(::mkfifo(sb.path("plot.plt").c_str(), 0600), 0);
    const int generator = ::open(sb.path("plot.plt").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(generator, 0);
    ASSERT_EQ(::write(generator, line_plot.data(), line_plot.size()), static_cast<ssize_t>(line_plot.size()));
    xw::Run run(sb, {"plot.plt"}, x.display());
    const unsigned long win = x.find_window(title, 30s);
    ASSERT_NE(win, 0u) << run.err();
    x.resize(win, 700, 450);
    EXPECT_EQ(xw::settle_on(x, win, xw::expected_window(line_screen, 700, 450, 1, 30, 25, {})), 0);
    EXPECT_EQ(run.out(), "");  // the file is still awaited
    ::close(generator);
    ASSERT_TRUE(xw::wait_until([&] { return run.out() == prompts::end; }, 30s)) << run.out();
    x.key(win, {"e"}, true);
    EXPECT_EQ(run.wait(30s), 0) << run.err();
}

// After a display that never answered, the copier and a printer command
// get plotview's own environment, as the user set it: nothing the opener
// set for itself (the copier gets only its own three variables besides).
TEST(WindowFaults, ChildrenGetTheUsersEnvironmentAfterAMuteDisplay) {
    xw::HeldDisplay mute;
    ASSERT_FALSE(mute.display().empty()) << "no free display number with /tmp/.X11-unix";
    Sandbox sb;
    sb.write("plot.plt", colour_plot);
    sb.write("bin/gcopym", "#!/bin/sh\n" + xw::report_pid("copier") +
                               "\nwhile [ ! -e \"$SANDBOX/go\" ]; do sleep 0.02; done\n");
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    xw::Run run(sb, {"plot.plt"}, mute.display(),
                {"PLOTVIEW_PRN=|" + xw::report_pid("printer") + "; cat > \"$SANDBOX/printed\"", quick_limit},
                pipe_fds[0]);
    ::close(pipe_fds[0]);
    const std::string line = "plotview: no window: display " + mute.display() + " did not answer\n";
    ASSERT_TRUE(xw::wait_until([&] { return run.err() == line; }, 30s)) << run.err();
    ASSERT_TRUE(xw::wait_until([&] { return run.out() == prompts::end; }, 30s)) << run.out();
    ASSERT_EQ(::write(pipe_fds[1], "c", 1), 1);
    ASSERT_TRUE(xw::wait_until([&] { return sb.exists(".copier") && sb.exists(".printer"); }, 30s)) << run.err();
    const std::vector<std::string> own = xw::start_environment(run.pid());
    ASSERT_FALSE(own.empty());
    std::vector<std::string> copier_env = xw::start_environment(std::stoi(sb.read(".copier")));
    std::erase_if(copier_env, [](const std::string& e) {
        return e.rfind("PLOTVIEW_SCREEN=", 0) == 0 || e.rfind("PLOTVIEW_PRN_FD=", 0) == 0 ||
               e.rfind("PLOTVIEW_TITLE=", 0) == 0;
    });
    EXPECT_EQ(copier_env, own);
    EXPECT_EQ(xw::start_environment(std::stoi(sb.read(".printer"))), own);
    sb.write("go", "");
    ASSERT_EQ(::write(pipe_fds[1], "e", 1), 1);
    ::close(pipe_fds[1]);
    EXPECT_EQ(run.wait(30s), 0) << run.err();
    EXPECT_EQ(run.err(), line);
}

// The run ends while the opener's thread is still inside Xlib, waiting for
// a display that never answers: the end must not tear the libraries down
// under it (exit's destructors), which helgrind sees as races with that
// thread. The thread is left holding its connection's lock; that is all.
TEST(WindowFaults, EndAfterAMuteDisplayLeavesTheOpenerAlone) {
    if (PLOTVIEW_SANITIZED) GTEST_SKIP() << "valgrind cannot run a sanitized build";
    xw::HeldDisplay mute;
    ASSERT_FALSE(mute.display().empty()) << "no free display number with /tmp/.X11-unix";
    Sandbox sb;
    sb.write("plot.plt", colour_plot);
    int keys[2];
    ASSERT_EQ(::pipe2(keys, O_CLOEXEC), 0);
    xw::Child run({"valgrind", "--tool=helgrind", "--log-file=" + sb.path("helgrind.log"), PLOTVIEW_BIN, "plot.plt"},
                  xw::run_env(sb, mute.display(), {quick_limit}), sb.dir(), keys[0], sb.path("out"),
                  sb.path("err"));
    ::close(keys[0]);
    const std::string line = "plotview: no window: display " + mute.display() + " did not answer\n";
    ASSERT_TRUE(xw::wait_until([&] { return sb.read("err") == line; }, 60s)) << sb.read("err");
    ASSERT_EQ(::write(keys[1], "e", 1), 1);
    ::close(keys[1]);
    EXPECT_EQ(run.wait(60s), 0) << sb.read("err");
    EXPECT_EQ(sb.read("out"), prompts::end + "e");
    const std::string log = sb.read("helgrind.log");
    EXPECT_NE(log.find("ERROR SUMMARY"), std::string::npos) << log;
    EXPECT_EQ(log.find("Possible data race"), std::string::npos) << log;
}

// A line of standard error longer than a row is wrapped over the notes'
// rows at the foot of the window; one too long for the four rows keeps its
// start and its end, where the reason is.
struct LongNote {
    const char* name;
    std::size_t folders;  // path folders of ten characters before the printer's name
    int rows;             // rows the message takes
};

void PrintTo(const LongNote& c, std::ostream* os) { *os << c.name; }

class WindowLongNote : public testing::TestWithParam<LongNote> {};

TEST_P(WindowLongNote, WrapsWithinTheNotesKeepingTheReason) {
    const LongNote c = GetParam();
    xw::XServer x(1920, 1080);
    Sandbox sb;
    const Image screen = sb.screen_of(colour_plot);
    sb.write("plot.plt", colour_plot);
    std::string printer = sb.path("missing");
    for (std::size_t i = 0; i < c.folders; ++i) printer += "/folder" + std::to_string(100 + i);
    printer += "/PRN";
    xw::Run run(sb, {"plot.plt"}, x.display(), {"PLOTVIEW_PRN=" + printer});
    const unsigned long win = xw::keys_at_end_prompt(x, run, title, "c");
    ASSERT_NE(win, 0u);
    const std::string message = "plotview: printer " + printer + ": No such file or directory";
    ASSERT_TRUE(xw::wait_until([&] { return run.err() == message + "\n"; }, 30s)) << run.err();
    std::vector<std::string> rows;
    if (c.rows <= 4) {
        for (std::size_t at = 0; at < message.size(); at += 80) rows.push_back(message.substr(at, 80));
    } else {
        rows.push_back(message.substr(0, 77) + "...");
        const std::string end = message.substr(message.size() - 240);
        for (std::size_t at = 0; at < end.size(); at += 80) rows.push_back(end.substr(at, 80));
    }
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(std::min(c.rows, 4)));
    std::vector<std::string> text(25);
    text[0] = prompts::end.substr(4) + "c";
    for (std::size_t i = 0; i < rows.size(); ++i) text[25 - rows.size() + i] = rows[i];
    EXPECT_EQ(xw::settle_on(x, win, xw::expected_window(screen, 1280, 800, 2, 0, 0, text)), 0);
    x.key(win, {"e"}, true);
    EXPECT_EQ(run.wait(30s), 2);  // the copy failed
}

INSTANTIATE_TEST_SUITE_P(Window, WindowLongNote,
                         testing::Values(LongNote{"TwoRows", 4, 2}, LongNote{"FourRows", 18, 4},
                                         LongNote{"TooLongForFourRows", 40, 5}),
                         [](const testing::TestParamInfo<LongNote>& i) { return std::string(i.param.name); });

}  // namespace
