// The terminal picture on a pty: answered and unanswered queries, keys among the
// answer, no picture where none is drawn, pipes as before, a signal mid-picture.
// Relies on the robustness tests' pty runner; limits: pixels are the terminals' tests'.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "pty_run.h"
#include "robust_support.h"
#include "term/terminal_query.h"

namespace {

using robust::end_prompt;
using robust::page_prompt;
using robust::PtyOptions;
using robust::PtyRun;
using robust::Tty;
using robust::two_pages;


const char sixel_start[] = "\x1bP";
const char braille_or_blocks[] = "\xe2";  // U+2800 braille or U+2580 blocks lead with 0xE2

PtyOptions terminal(const std::vector<std::string>& env, unsigned short cols = 120,
                    unsigned short rows = 40, unsigned short xpixel = 0, unsigned short ypixel = 0) {
    PtyOptions o;
    o.env = {"LANG=C.UTF-8"};  // symbols in braille or blocks
    o.env.insert(o.env.end(), env.begin(), env.end());
    o.size = winsize{rows, cols, xpixel, ypixel};
    return o;
}

// How a run's output ends on a terminal: the end prompt, the keys echoed
// there (the last one e), the line feed that puts the shell's prompt below.
void expect_ends_at_the_prompt(PtyRun& run, const std::string& echoed = "e") {
    const int status = run.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A run that showed the picture gives the terminal its title back last.
    const bool titled = run.out.find("\x1b[22;0t") != std::string::npos;
    const std::string tail = end_prompt.substr(4) + echoed + "\r\n" + (titled ? "\x1b[23;0t" : "");
    ASSERT_GE(run.out.size(), tail.size());
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
    robust::expect_same_settings(run.settings(), run.original());
}

TEST(TermPty, ATerminalThatNeverAnswersGetsSymbolsAndNoKeyIsLost) {
    e2e::Sandbox sb;
    sb.write("two.plt", two_pages);
    PtyRun run(sb, {"two.plt"}, Tty::controlling, terminal({"TERM=xterm-256color"}));
    ASSERT_TRUE(run.read_until(term::query_bytes));
    const auto asked = std::chrono::steady_clock::now();
    run.type("\re");  // both prompts' keys, typed while plotview waits for an answer
    ASSERT_TRUE(run.read_until(braille_or_blocks, 10000));
    const auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(waited, std::chrono::seconds(5));  // the limit (0.5 s) and then some
    expect_ends_at_the_prompt(run);
    EXPECT_NE(run.out.find("Press <ret> key."), std::string::npos);
    EXPECT_EQ(run.out.find(sixel_start), std::string::npos);
    EXPECT_EQ(run.err(), "");
}

struct AnswerCase {
    const char* name;
    const char* answer;
    const char* picture_starts;  // in the output after the query
    const char* not_in_output;
};

class TermAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TermAnswers, TheAnswerChoosesAndTheKeysAroundItStayKeys) {
    const AnswerCase& c = GetParam();
    e2e::Sandbox sb;
    sb.write("two.plt", two_pages);
    // 10 x 20 pixel cells.
    PtyRun run(sb, {"two.plt"}, Tty::controlling,
               terminal({"TERM=xterm-256color"}, 120, 50, 1200, 1000));
    ASSERT_TRUE(run.read_until(term::query_bytes));
    run.type(std::string("\r") + c.answer + "e");
    ASSERT_TRUE(run.read_until(c.picture_starts));
    expect_ends_at_the_prompt(run);
    const std::size_t after_query = run.out.find(term::query_bytes) + std::strlen(term::query_bytes);
    EXPECT_EQ(run.out.find(c.not_in_output, after_query), std::string::npos);
    // Both pages were shown: the first before its prompt, the second after.
    const std::size_t first = run.out.find(c.picture_starts);
    const std::size_t prompt = run.out.find("Press <ret> key.");
    ASSERT_NE(prompt, std::string::npos);
    EXPECT_LT(first, prompt);
    EXPECT_NE(run.out.find(c.picture_starts, prompt), std::string::npos);
    EXPECT_EQ(run.err(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TermAnswers,
    ::testing::Values(
        AnswerCase{"Sixel", "\x1b[6;20;10t\x1b[?63;1;2;4;6;9;15;22c", sixel_start, "\x1b_G"},
        AnswerCase{"Kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", "\x1b_Gf=100,a=T", sixel_start},
        AnswerCase{"NeitherGivesSymbols", "\x1b[?62;22c", braille_or_blocks, sixel_start}),
    [](const auto& info) { return std::string(info.param.name); });

// A terminal on a slow link: its answer comes after plotview has stopped
// waiting, at a prompt, where its bytes must not be keys (the c of the
// device attributes would start a hard copy), while an Escape typed alone
// before it is a key at once. The prompts only come after the wait, so that
// any answer typed there is late.
TEST(TermLateAnswer, AtTheEndPromptItIsNoKeyAndALoneEscapeIs) {
    e2e::Sandbox sb;
    sb.write("one.plt", "J2\nM100,100\nD2000,1500\n");
    PtyRun run(sb, {"one.plt"}, Tty::controlling, terminal({"TERM=xterm-256color"}));
    ASSERT_TRUE(run.read_until(term::query_bytes));
    ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
    run.type("\x1b");
    // Read before any other key comes (a terminal is not shown it: an escape
    // and the key after it would make a sequence).
    // The byte reaches the terminal's input queue a moment after it is
    // written: first it is seen there (or plotview has read it already and
    // the wait runs out), then it is gone from it.
    const auto arrival = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (run.pending_input() == 0 && std::chrono::steady_clock::now() < arrival)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (run.pending_input() != 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(run.pending_input(), 0);
    run.type("\x1b[?62;22c");
    run.type("e");
    expect_ends_at_the_prompt(run, "e");
    EXPECT_FALSE(std::filesystem::exists(sb.path("PRN")));  // no hard copy was made
    EXPECT_EQ(run.err(), "");
}

// Keys before, between and after the late answers' bytes, an answer cut
// across two writes among them: the keys are echoed in the order typed.
TEST(TermLateAnswer, KeysAroundAndBetweenItsPartsStayKeysInOrder) {
    e2e::Sandbox sb;
    sb.write("two.plt", two_pages);
    PtyRun run(sb, {"two.plt"}, Tty::controlling, terminal({"TERM=xterm-256color"}));
    ASSERT_TRUE(run.read_until(term::query_bytes));
    ASSERT_TRUE(run.read_until("Press <ret> key. "));
    run.type("a\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\b\x1b[6;20;10tc\x1b[4;800;1200t");
    ASSERT_TRUE(run.read_until("abc"));
    run.type("d\x1b[?2;3;0S\x1b[?6");  // the device attributes cut short
    ASSERT_TRUE(run.read_until("d"));
    run.type("2;22cf\r");
    ASSERT_TRUE(run.read_until("f\r"));
    ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
    run.type("x\x1b[6;20;10te");  // after the answer: an answer unasked is no key either
    expect_ends_at_the_prompt(run, "xe");
    const std::size_t prompt = run.out.find("Press <ret> key. ");
    ASSERT_NE(prompt, std::string::npos);
    EXPECT_NE(run.out.find("abcdf\r", prompt), std::string::npos) << run.out.substr(prompt);
    EXPECT_FALSE(std::filesystem::exists(sb.path("PRN")));
    EXPECT_EQ(run.err(), "");
}

// Today's bytes: the prompts and the echoed keys, nothing else.
std::string plain_pty_output() {
    return page_prompt + "\r" + "\x1b[2J" + end_prompt + "e\r\n";
}

struct NoPictureCase {
    const char* name;
    std::vector<std::string> env;
    const char* why;  // in the no-window line
};

class TermNoPicture : public ::testing::TestWithParam<NoPictureCase> {};

TEST_P(TermNoPicture, OutputAsBeforeAndTheLineSaysWhy) {
    const NoPictureCase& c = GetParam();
    e2e::Sandbox sb;
    sb.write("my plot.plt", two_pages);
    PtyOptions o = terminal(c.env);
    o.env.push_back("SDL_VIDEODRIVER");
    PtyRun run(sb, {"my plot.plt"}, Tty::controlling, o);
    ASSERT_TRUE(run.read_until(page_prompt));
    run.type("\r");
    ASSERT_TRUE(run.read_until(end_prompt));
    run.type("e");
    ASSERT_GE(run.wait_exit(), 0);
    EXPECT_EQ(run.out, plain_pty_output());
    EXPECT_EQ(run.err(), std::string("plotview: my plot.plt: no window to show it, ") + c.why +
                             ": type c for a hard copy, or convert with plotview -o out.png "
                             "'my plot.plt'\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TermNoPicture,
    ::testing::Values(
        NoPictureCase{"Dumb", {"TERM=dumb"}, "and the terminal (TERM=dumb) shows no picture"},
        NoPictureCase{"Off", {"TERM=xterm-kitty", "PLOTVIEW_TERM=off"},
                      "and PLOTVIEW_TERM=off keeps it out of the terminal"},
        NoPictureCase{"Monochrome", {"TERM=vt220"}, "and the terminal (TERM=vt220) shows no colours"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TermPty, ABadSettingSaysSoOnceAndGoesOnWithAuto) {
    e2e::Sandbox sb;
    sb.write("two.plt", two_pages);
    PtyRun run(sb, {"two.plt"}, Tty::controlling,
               terminal({"TERM=xterm-256color", "PLOTVIEW_TERM=sixels"}));
    ASSERT_TRUE(run.read_until(term::query_bytes));  // auto asks
    run.type("\x1b[?62;22c\re");
    expect_ends_at_the_prompt(run);
    EXPECT_EQ(run.err(),
              "plotview: PLOTVIEW_TERM=sixels: not one of auto, sixel, kitty, iterm, symbols, off; "
              "using auto\n");
}

// Into a pipe or a file, on any terminal setting: the bytes of before.
TEST(TermPipe, PipeAndFileGetTheBytesOfBefore) {
    e2e::Sandbox sb;
    std::ifstream example(EXAMPLES_DIR "/graph.plt", std::ios::binary);
    sb.write("graph.plt", std::string(std::istreambuf_iterator<char>(example), {}));
    const std::string before =
        "\x1b[2J     Press <ret> key. \r\x1b[2J\x1b[2J    Press  <e> for exit  <c> for hard-copy e";
    for (const char* setting : {"PLOTVIEW_TERM=sixel", "PLOTVIEW_TERM=auto", "TERM=xterm-kitty"}) {
        const e2e::Result piped = sb.run({"graph.plt"}, "\ne", {setting, "SDL_VIDEODRIVER"});
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(piped.out, before) << setting;
        EXPECT_EQ(piped.err, "");
        const e2e::Result filed = sb.run({"graph.plt"}, "\ne", {setting, "SDL_VIDEODRIVER"},
                                         {"sh", "-c", "\"$0\" \"$@\" > out.txt"});
        EXPECT_EQ(filed.status, 0);
        EXPECT_EQ(sb.read("out.txt"), before) << setting;
    }
}

// A signal while the picture is being written: the terminal that stops
// reading holds plotview in the middle of it. The image is ended, the cursor
// put below it and the settings restored.
// 3000 lines in all pens: a large sixel picture.
std::string dense_plot() {
    std::string dense = "J2\n";
    for (long long i = 0; i < 3000; ++i)
        dense += "J" + std::to_string(1 + i % 7) + "\nM" + std::to_string(i * 7919 % 2500) + "," +
                 std::to_string(i * 104729 % 1800) + "\nD" + std::to_string(i * 15485863 % 2500) +
                 "," + std::to_string(i * 32452843 % 1800) + "\n";
    return dense;
}

// plotview on the dense plot in sixel, with 10 x 20 cells (room for the
// picture at 3x), once the picture has begun.
std::unique_ptr<PtyRun> dense_sixel_run(const e2e::Sandbox& sb, Tty tty) {
    sb.write("dense.plt", dense_plot());
    auto run = std::make_unique<PtyRun>(sb, std::vector<std::string>{"dense.plt"}, tty,
        terminal({"TERM=xterm-256color", "PLOTVIEW_TERM=sixel"}, 200, 70, 2000, 1400));
    EXPECT_TRUE(run->read_until(sixel_start));
    return run;
}

TEST(TermPty, ASignalInThePictureRestoresTheTerminal) {
    e2e::Sandbox sb;
    const auto owned = dense_sixel_run(sb, Tty::controlling);
    PtyRun& run = *owned;
    // Nothing is read now; once the terminal's buffer is full, plotview
    // waits in the middle of the picture. Then the signal; then reading
    // again lets it finish.
    const int buffered = [&] {
        int before = -1;
        for (int same = 0; same < 50; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
            const int now = run.pending_output();
            same = now == before ? same + 1 : 0;
            before = now;
        }
        return before;
    }();
    ASSERT_GT(buffered, 0);
    run.signal(SIGTERM);
    const int status = run.wait_exit();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    robust::expect_same_settings(run.settings(), run.original());
    const std::size_t start = run.out.find(sixel_start);
    const std::size_t end = run.out.find("\x1b\\", start);
    ASSERT_NE(end, std::string::npos);
    // The first string terminator is the clean-up's: the image was cut short.
    EXPECT_EQ(run.out.substr(end, 8), "\x1b\\\x1b[0m\x1b[") << run.out.substr(end, 40);
    EXPECT_EQ(run.out.find(end_prompt), std::string::npos);
}

// The terminal's output stopped (Ctrl-S) in the middle of the picture: a
// terminating signal still ends the run at once, the settings restored.
TEST(TermPty, ASignalWithTheOutputStoppedEndsTheRunPromptly) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        e2e::Sandbox sb;
        const auto owned = dense_sixel_run(sb, Tty::controlling);
        PtyRun& run = *owned;
        run.type("\x13");  // Ctrl-S
        run.signal(sig);
        const int status = run.wait_exit(10000);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        robust::expect_same_settings(run.settings(), run.original());
        run.type("\x11");  // Ctrl-Q
    }
}

// Ctrl-Z in the middle of the picture: the image is ended before plotview
// stops (the shell's "Stopped" line is text), and after it continues the
// picture is drawn again.
TEST(TermPty, CtrlZInThePictureEndsTheImageFirst) {
    e2e::Sandbox sb;
    const auto owned = dense_sixel_run(sb, Tty::job_control);
    PtyRun& run = *owned;
    run.type("\x1a");  // Ctrl-Z, while the picture's bytes wait for the test to read them
    ASSERT_TRUE(run.wait_stopped(30000, true));
    // What it wrote before it stopped (on its way through the pty): the end
    // of the image, by the stop (the picture's own has no SGR reset).
    ASSERT_TRUE(run.read_until("\x1b\\\x1b[0m\x1b[", 10000)) << "the image was left open";
    const std::size_t ended = run.out.rfind("\x1b\\\x1b[0m\x1b[");
    EXPECT_EQ(run.out.find("\x1b\\", run.out.rfind(sixel_start)), ended);
    const std::size_t stopped_at = run.out.size();
    ::kill(run.job(), SIGCONT);
    ASSERT_TRUE(run.read_until("\x1b[H\x1b[2J"));
    EXPECT_GT(run.out.rfind("\x1b[H\x1b[2J"), stopped_at);
    ASSERT_TRUE(run.read_until(sixel_start));  // drawn again
    ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
    run.type("e");
    const int status = run.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
}

}  // namespace
