// The terminal, end to end on a pseudo-terminal (pty_run.h).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pty_run.h"
#include "robust_support.h"

using robust::end_prompt;
using robust::expect_same_settings;
using robust::page_prompt;
using robust::PtyOptions;
using robust::PtyRun;
using robust::raw;
using robust::Tty;

namespace {

TEST(Terminal, RawWhileWaitingAndRestoredAfterE) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    PtyRun run(sb, {"plot.plt"}, Tty::controlling);
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    EXPECT_TRUE(raw(run.settings()));
    run.type("xe");
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end after e";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Each key appears once: plotview's own echo, not the terminal's; the
    // run's last line feed leaves the shell's prompt a line of its own.
    EXPECT_EQ(run.out.substr(run.out.size() - end_prompt.size() - 4), end_prompt + "xe\r\n");
    expect_same_settings(run.settings(), run.original());
    EXPECT_EQ(run.err(), "");
}

TEST(Terminal, NameTypedInCookedModeThenRawAtThePrompt) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    PtyRun run(sb, {}, Tty::controlling);
    ASSERT_TRUE(run.read_until("Input File Name : ")) << run.out;
    // The name is read as a line: the terminal still edits and echoes it.
    EXPECT_FALSE(raw(run.settings()));
    run.type("plox\x7ft.plt\r");
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    EXPECT_TRUE(raw(run.settings()));
    run.type("e");
    const int status = run.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expect_same_settings(run.settings(), run.original());
    EXPECT_EQ(run.err(), "");
}

TEST(Terminal, PageBreakTakesReturnFromTheKeyboard) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\n/\nD200,200\n");
    PtyRun run(sb, {"plot.plt"}, Tty::controlling);
    ASSERT_TRUE(run.read_until(page_prompt)) << run.out;
    EXPECT_TRUE(raw(run.settings()));
    run.type("a\r");  // Return arrives as 13 without waiting for a line
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    run.type("e");
    const int status = run.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expect_same_settings(run.settings(), run.original());
}

// Every terminating signal sent while plotview waits, crash signals
// included: it dies by that signal, as a program should, with the terminal's
// settings put back.
class TerminalSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminalSignal, RestoresTheSettings) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    PtyRun run(sb, {"plot.plt"}, Tty::controlling);
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    ASSERT_TRUE(raw(run.settings()));
    run.signal(GetParam());
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end on the signal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
    expect_same_settings(run.settings(), run.original());
    EXPECT_EQ(run.err(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignal, ::testing::ValuesIn(robust::terminating_signals()),
                         [](const auto& info) { return robust::signal_name(info.param); });

TEST(Terminal, CtrlCTypedAtThePageBreak) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "/\n");
    PtyRun run(sb, {"plot.plt"}, Tty::controlling);
    ASSERT_TRUE(run.read_until(page_prompt)) << run.out;
    run.type("\x03");  // the terminal turns it into SIGINT: signals stay on in raw mode
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end on Ctrl-C";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    expect_same_settings(run.settings(), run.original());
}

// A signal during the hard copy: the snapshot is removed and the terminal's
// settings come back, one after the other.
TEST(Terminal, SignalDuringTheHardCopy) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    sb.write("bin/gcopym", "#!/bin/sh\nkill -TERM $PPID\nsleep 1\n");
    std::filesystem::permissions(sb.path("bin/gcopym"), std::filesystem::perms::owner_all);
    PtyRun run(sb, {"plot.plt"}, Tty::controlling);
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    run.type("c");
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end on the signal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    expect_same_settings(run.settings(), run.original());
    EXPECT_TRUE(std::filesystem::is_empty(sb.path("tmp"))) << "snapshot left in TMPDIR";
    EXPECT_EQ(run.err(), "");
}

// Ctrl-Z at the prompt: while plotview is stopped the terminal has its own
// settings; when it continues it is raw again and takes keys.
TEST(Terminal, CtrlZStopsWithTheSettingsBackAndRawModeReturns) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    PtyRun run(sb, {"plot.plt"}, Tty::job_control);
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    ASSERT_TRUE(raw(run.settings()));
    run.type("\x1a");  // Ctrl-Z: SIGTSTP to the foreground job
    ASSERT_TRUE(run.wait_stopped()) << "plotview did not stop";
    expect_same_settings(run.settings(), run.original());
    ::kill(run.job(), SIGCONT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!raw(run.settings()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(raw(run.settings()));
    run.type("ce");
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end after e";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(sb.shot_count(), 1);
    expect_same_settings(run.settings(), run.original());
    EXPECT_EQ(run.err(), "");
}

// On a terminal the keys run out only when the terminal goes away (its
// master side closes: a hang-up). As the controlling terminal that is
// SIGHUP, and plotview dies by it; as standard input only, reads give end
// of input and the run ends as at "e". Either way it ends at once and says
// nothing. The settings of a terminal that is gone cannot be read back.
TEST(Terminal, HangUpOfTheControllingTerminalEndsTheRun) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    PtyRun run(sb, {"plot.plt"}, Tty::controlling);
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    run.close_master();
    const int status = run.wait_exit(10000);
    ASSERT_NE(status, -1) << "plotview did not end after the hang-up";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
    EXPECT_EQ(run.err(), "");
}

TEST(Terminal, KeysRunOutWhenTheTerminalGoesAway) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\n/\nD200,200\n");
    PtyRun run(sb, {"plot.plt"}, Tty::stdin_only);
    ASSERT_TRUE(run.read_until(page_prompt)) << run.out;
    ASSERT_TRUE(raw(run.settings()));
    run.close_master();
    const int status = run.wait_exit(10000);
    ASSERT_NE(status, -1) << "plotview did not end when its keys ran out";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(run.err(), "");
}

}  // namespace

namespace {

// The command line on a terminal: "-" as the file, the line feed that ends a
// run on a terminal, and the line that says there is no window.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    Tty tty;
    PtyOptions options;
    std::vector<std::pair<std::string, std::string>> steps;  // wait for this, then type that
    std::string out_tail;                                      // how the terminal's output ends
    std::string err;
    int shots;
};

// Made when the tests are registered, after the prompts' strings exist.
std::vector<CommandLineCase> command_line_cases() {
    // The pty's TERM=vt100 shows no picture either: the line says so.
    const std::string no_window_line =
        "plotview: plot.plt: no window to show it, and the terminal (TERM=vt100) shows no "
        "colours: type c for a hard copy, or convert with plotview -o out.png plot.plt\n";
    return {
        {"DashReadsStdinAndTakesKeysFromTheTerminal", {"-"}, Tty::controlling, {"plot.plt", {}},
         {{page_prompt, "\r"}, {end_prompt, "ce"}}, end_prompt + "ce\r\n", "", 1},
        {"DashWithoutATerminalEndsAtTheEndPrompt", {"-"}, Tty::stdin_only, {"flat.plt", {}},
         {}, end_prompt + "\r\n", "", 0},
        {"RunOnATerminalEndsWithALineFeed", {"plot.plt"}, Tty::controlling, {},
         {{page_prompt, "\r"}, {end_prompt, "e"}}, end_prompt + "e\r\n", "", 0},
        {"NoDisplaySaysHowToGetThePicture", {"plot.plt"}, Tty::controlling,
         {"", {"SDL_VIDEODRIVER"}}, {{page_prompt, "\r"}, {end_prompt, "e"}},
         end_prompt + "e\r\n", no_window_line, 0},
        // On the terminal the line follows the prompt on a line of its own.
        {"NoDisplayLineOnTheTerminal", {"plot.plt"}, Tty::controlling,
         {"", {"SDL_VIDEODRIVER"}, true}, {{page_prompt, "\r"}, {end_prompt, "e"}},
         end_prompt + "\r\n" + no_window_line.substr(0, no_window_line.size() - 1) + "\r\ne\r\n",
         "", 0},
        // A display named but not there: the window, still opening while the
        // short file is drawn, is given up before the prompt says so. (No
        // session bus: SDL's attempt to start one leaks in libdbus.)
        {"UnreachableDisplaySaysHowToGetThePicture", {"flat.plt"}, Tty::controlling,
         {"", {"SDL_VIDEODRIVER", "DISPLAY=:59999", "DBUS_SESSION_BUS_ADDRESS=disabled:"}}, {{end_prompt, "e"}}, end_prompt + "e\r\n",
         "plotview: flat.plt: no window to show it, and the terminal (TERM=vt100) shows no "
         "colours: type c for a hard copy, or convert with plotview -o out.png flat.plt\n",
         0},
        {"OffscreenDriverSaysNothing", {"plot.plt"}, Tty::controlling,
         {"", {"SDL_VIDEODRIVER=offscreen"}}, {{page_prompt, "\r"}, {end_prompt, "e"}},
         end_prompt + "e\r\n", "", 0},
    };
}

class TerminalCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(TerminalCommandLine, Runs) {
    const CommandLineCase& c = GetParam();
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\n/\nD200,200\n");
    sb.write("flat.plt", "M100,100\nD200,200\n");
    PtyRun run(sb, c.args, c.tty, c.options);
    for (const auto& [wait_for, keys] : c.steps) {
        ASSERT_TRUE(run.read_until(wait_for)) << run.out;
        run.type(keys);
    }
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end: " << run.out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_GE(run.out.size(), c.out_tail.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - c.out_tail.size()), c.out_tail);
    EXPECT_EQ(robust::occurrences(run.out, end_prompt), 1);
    EXPECT_EQ(run.err(), c.err);
    ASSERT_EQ(sb.shot_count(), c.shots);
    if (c.shots > 0) {
        // The picture is the second page of the file read from standard input.
        const auto want = sb.screen_of("M100,100\nD200,200\n");
        EXPECT_EQ(sb.shot(0).rgb, want.rgb);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalCommandLine, ::testing::ValuesIn(command_line_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Waits until the terminal is raw again; false after 30 s.
bool raw_again(const PtyRun& run) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!raw(run.settings())) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A copier that asks a question has the terminal as the user knows it:
// echo, line editing, Return ending the line, and the terminal as its
// standard input. Even when it leaves the terminal changed ("stty sane"),
// plotview is raw again after it, and restores its own settings at the end.
TEST(Terminal, CopierHasTheTerminalsOwnSettingsAndRawModeReturns) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    sb.write("bin/gcopym",
             "#!/bin/sh\nprintf 'Paper loaded? '\nread answer\nprintf 'ANSWER[%s]\\n' \"$answer\"\n"
             "stty sane\n");
    std::filesystem::permissions(sb.path("bin/gcopym"), std::filesystem::perms::owner_all);
    PtyRun run(sb, {"plot.plt"}, Tty::controlling);
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    run.type("c");
    ASSERT_TRUE(run.read_until("Paper loaded? ")) << run.out;
    expect_same_settings(run.settings(), run.original());
    run.type("yas\x7f\x7f" "es\r");  // the terminal edits the line
    ASSERT_TRUE(run.read_until("ANSWER[yes]", 10000)) << run.out;
    EXPECT_NE(run.out.find("Paper loaded? yas\b \b\b \bes\r\n"), std::string::npos) << run.out;
    ASSERT_TRUE(raw_again(run));
    run.type("e");
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end after e";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expect_same_settings(run.settings(), run.original());
    EXPECT_EQ(run.err(), "");
}

// Signals that whoever started plotview ignored (nohup, a background job)
// stay ignored: sent at the prompt, they change nothing, and "e" still ends
// the run normally.
TEST(Terminal, SignalsIgnoredAtStartStayIgnored) {
    const std::vector<int> ignored = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGALRM, SIGXFSZ};
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    PtyOptions options;
    options.ignored = ignored;
    PtyRun run(sb, {"plot.plt"}, Tty::controlling, options);
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    for (int sig : ignored) run.signal(sig);
    run.type("e");  // read only after the signals, which are pending by now
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end after e";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expect_same_settings(run.settings(), run.original());
    EXPECT_EQ(run.err(), "");
}

// What the user typed after "e" is left for the shell (the terminal is
// restored without flushing its input). plotview is held while the keys
// arrive, so that all of them wait in the terminal when it reads the "e".
TEST(Terminal, KeysTypedAfterETheShellStillGets) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    PtyRun run(sb, {"plot.plt"}, Tty::controlling);
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    ASSERT_TRUE(run.stop());
    const std::string keys = "els\r";
    run.type(keys);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (run.pending_input() < static_cast<int>(keys.size()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(run.pending_input(), static_cast<int>(keys.size()));
    run.signal(SIGCONT);
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end after e";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expect_same_settings(run.settings(), run.original());
    EXPECT_EQ(run.pending_input(), static_cast<int>(keys.size()) - 1);
}

}  // namespace
