// The terminal's answers on a pty that plays them as slow lines do: one byte a
// millisecond, late, unfinished and unasked for. None of their bytes is a key,
// none makes a hard copy, none is left for the shell after the run.
// Relies on the robustness tests' pty runner and the examples; limits: the
// pixels themselves are the terminals' tests'.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "pty_run.h"
#include "robust_support.h"
#include "term/safe_bytes.h"
#include "term/terminal_query.h"

namespace {

using robust::end_prompt;
using robust::PtyOptions;
using robust::PtyRun;
using robust::Tty;

const char sixel_start[] = "\x1bP";

PtyOptions terminal(const std::string& term_name) {
    PtyOptions o;
    o.env = {"TERM=" + term_name};
    o.size = winsize{40, 120, 0, 0};
    return o;
}

std::string example(const char* name) {
    std::ifstream in(std::string(EXAMPLES_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the run writes last on a terminal whose title it set: the title given back.
const std::string title_given_back = "\x1b[23;0t";

const char one_page[] = "J2\nM100,100\nD2000,1500\n";

// plotview on the file (written first) in an xterm-like terminal, once it has asked.
std::unique_ptr<PtyRun> asked(const e2e::Sandbox& sb, const char* name, const std::string& text) {
    sb.write(name, text);
    auto run = std::make_unique<PtyRun>(sb, std::vector<std::string>{name}, Tty::controlling,
                                        terminal("xterm-256color"));
    EXPECT_TRUE(run->read_until(term::query_bytes));
    return run;
}

void expect_clean_end(PtyRun& run, const e2e::Sandbox& sb) {
    const int status = run.wait_exit(10000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(sb.path("PRN")));  // no hard copy was made
    robust::expect_same_settings(run.settings(), run.original());
    // Nothing left for the shell: its next line holds only what it is typed.
    EXPECT_EQ(run.bytes_of_next_line(), 1);
}

struct SlowCase {
    const char* name;
    const char* term_name;
    const char* answer;
    const char* picture_starts;
};

class SlowLine : public ::testing::TestWithParam<SlowCase> {};

// The answer one byte a millisecond, with only e typed: the picture the
// answer names, no key from it, no hard copy.
TEST_P(SlowLine, AnAnswerByteByByteIsNeverKeys) {
    const SlowCase& c = GetParam();
    e2e::Sandbox sb;
    sb.write("chart.plt", example("chart.plt"));
    PtyRun run(sb, {"chart.plt"}, Tty::controlling, terminal(c.term_name));
    ASSERT_TRUE(run.read_until(term::query_bytes));
    run.type_slowly(c.answer, 1);
    ASSERT_TRUE(run.read_until(c.picture_starts));
    ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
    run.type("e");
    expect_clean_end(run, sb);
    // Only e was echoed, at the end prompt.
    const std::size_t prompt = run.out.find(end_prompt.substr(4));
    ASSERT_NE(prompt, std::string::npos);
    EXPECT_EQ(run.out.substr(prompt + end_prompt.size() - 4), "e\r\n" + title_given_back);
    EXPECT_EQ(run.err(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlowLine,
    ::testing::Values(
        // Debian's xterm -ti vt340: the device attributes only.
        SlowCase{"XtermVt340", "xterm-256color", "\x1b[?63;1;2;4;6;9;15;16;22;28c", sixel_start},
        SlowCase{"SixelWithSizes", "xterm-256color",
                 "\x1b[6;16;8t\x1b[4;640;960t\x1b[?2;0;1000;1000S\x1b[?65;1;4:1;22c", sixel_start},
        SlowCase{"Kitty", "xterm-256color", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;22c",
                 "\x1b_Gf=100,a=T"}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer that comes once e has been typed: plotview waits for it before
// it gives the terminal back, and the shell reads none of it.
TEST(LateAnswer, AnAnswerAfterTheLastKeyIsNotLeftForTheShell) {
    e2e::Sandbox sb;
    const auto owned = asked(sb, "one.plt", one_page);
    PtyRun& run = *owned;
    ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
    run.type("e");
    ASSERT_TRUE(run.read_until("e"));
    run.type("\x1b[6;20;10t\x1b[?63;1;2;4;6;9;15;22c");
    expect_clean_end(run, sb);
    EXPECT_EQ(run.err(), "");
}

// A kitty answer that never ends holds no key for long: e still ends the run.
TEST(LateAnswer, AnAnswerThatNeverEndsHoldsNoKey) {
    e2e::Sandbox sb;
    const auto owned = asked(sb, "one.plt", one_page);
    PtyRun& run = *owned;
    run.type("\x1b_Gi=31;OK");
    ASSERT_TRUE(run.read_until(end_prompt.substr(4)));  // after the query's time is up
    run.type("e");
    const int status = run.wait_exit(10000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(sb.path("PRN")));
    // Its bytes were dropped, not echoed as keys.
    const std::size_t prompt = run.out.find(end_prompt.substr(4));
    ASSERT_NE(prompt, std::string::npos);
    EXPECT_EQ(run.out.substr(prompt + end_prompt.size() - 4), "e\r\n" + title_given_back);
}

// Answers nobody asked for, at the prompts (a terminal provoked by someone
// else's bytes, the secondary device attributes, a mode report), and a
// slow answer's bytes among keys: the keys alone count, in order.
TEST(LateAnswer, UnaskedAnswersAtThePromptsAreNoKeys) {
    e2e::Sandbox sb;
    const auto owned = asked(sb, "two.plt", std::string(one_page) + "/\nJ5\nM300,900\nD2200,900\n");
    PtyRun& run = *owned;
    run.type("\x1b[?62;22c");
    ASSERT_TRUE(run.read_until("Press <ret> key. "));
    run.type_slowly("\x1b[>41;380;0c\x1b[?65;1;4:1;22c\x1b[?2004;2$y\r", 1);
    ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
    run.type_slowly("\x1b[?1;2c\x1b[8;40;120te", 1);
    expect_clean_end(run, sb);
    const std::size_t prompt = run.out.find(end_prompt.substr(4));
    ASSERT_NE(prompt, std::string::npos);
    EXPECT_EQ(run.out.substr(prompt + end_prompt.size() - 4), "e\r\n" + title_given_back);
    EXPECT_EQ(run.err(), "");
}

// The picture in symbols, in a UTF-8 locale and in one without: nothing a
// terminal could take for a C1 control (U+0080 to U+009F, a stray byte), and
// no byte above 0x7F at all outside UTF-8 (where 0x9A makes xterm answer).
TEST(NoC1, NothingWrittenMakesTheTerminalAnswer) {
    for (const char* locale : {"LANG=C.UTF-8", "LANG=C", "LC_ALL=POSIX"}) {
        e2e::Sandbox sb;
        sb.write("chart.plt", example("chart.plt"));
        PtyOptions o = terminal("xterm-256color");
        o.env.insert(o.env.end(), {"LANG", "LC_ALL", "LC_CTYPE", locale});
        PtyRun run(sb, {"chart.plt"}, Tty::controlling, o);
        ASSERT_TRUE(run.read_until(term::query_bytes));
        run.type("\x1b[?62;22c");  // no pixel protocol: symbols
        ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
        run.type("e");
        expect_clean_end(run, sb);
        const bool utf8 = std::string(locale) == "LANG=C.UTF-8";
        EXPECT_TRUE(term::terminal_safe(run.out, utf8, '?') == run.out) << locale;
        const long high = std::count_if(run.out.begin(), run.out.end(),
                                        [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
        if (utf8) EXPECT_GT(high, 1000) << "braille drawn";
        else EXPECT_EQ(high, 0) << locale;
    }
}

// The width of the first sixel image after `from`, from its raster
// attributes (" 1 ; 1 ; width ; height); 0 when there is none.
int sixel_width(const std::string& out, std::size_t from) {
    const std::size_t start = out.find(sixel_start, from);
    const std::size_t q = start == std::string::npos ? start : out.find("q\"", start);
    int pan = 0, pad = 0, width = 0, height = 0;
    if (q == std::string::npos ||
        std::sscanf(out.c_str() + q + 2, "%d;%d;%d;%d", &pan, &pad, &width, &height) != 4)
        return 0;
    return width;
}

// A file name that holds a C1 control (U+009A, the byte 0x9A outside
// UTF-8), in the messages on standard output and standard error: the
// terminal gets neither.
TEST(NoC1, NotInAFileNameInTheMessages) {
    for (const char* locale : {"LANG=C.UTF-8", "LANG=C"}) {
        e2e::Sandbox sb;
        PtyOptions o = terminal("xterm-256color");
        o.env.insert(o.env.end(), {"LANG", "LC_ALL", "LC_CTYPE", locale});
        o.errors_on_pty = true;
        const bool utf8 = std::string(locale) == "LANG=C.UTF-8";
        PtyRun run(sb, {utf8 ? "a\xc2\x9a.plt" : "a\x9a.plt"}, Tty::controlling, o);
        ASSERT_TRUE(run.read_until("No such file or directory\r\n"));  // standard error's line
        const int status = run.wait_exit(10000);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(run.out.find("No such file"), std::string::npos) << run.out;
        EXPECT_TRUE(term::terminal_safe(run.out, utf8, '?') == run.out) << locale << run.out;
    }
}

struct SizeCase {
    const char* name;
    const char* answer;
    unsigned short xpixel, ypixel;  // the pty's pixels for 200 x 70 cells
    int width;                      // the sixel image's
};

class SixelSize : public ::testing::TestWithParam<SizeCase> {};

// The picture's size from what the terminal says: an absurd cell or limit is
// unknown, and without a limit the image keeps within 1000 x 1000.
TEST_P(SixelSize, AsLargeAsTheTerminalTakes) {
    const SizeCase& c = GetParam();
    e2e::Sandbox sb;
    sb.write("one.plt", one_page);
    PtyOptions o = terminal("xterm-256color");
    o.size = winsize{70, 200, c.xpixel, c.ypixel};
    PtyRun run(sb, {"one.plt"}, Tty::controlling, o);
    ASSERT_TRUE(run.read_until(term::query_bytes));
    run.type(c.answer);
    ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
    run.type("e");
    expect_clean_end(run, sb);
    EXPECT_EQ(sixel_width(run.out, 0), c.width);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SixelSize,
    ::testing::Values(
        // 10 x 20 cells: 3x fits them, 2x is over xterm's default limit.
        SizeCase{"NoLimitSaid", "\x1b[?63;4c", 2000, 1400, 640},
        SizeCase{"LimitSaid", "\x1b[?2;0;2000;2000S\x1b[?63;4c", 2000, 1400, 1920},
        SizeCase{"AbsurdLimitIsUnknown", "\x1b[?2;0;1;1S\x1b[?63;4c", 2000, 1400, 640},
        // No pixels from the pty: the answer's cells, a 1 x 1 one unknown
        // (then cells of 6 x 12 are assumed, room for 1x).
        SizeCase{"CellSaid", "\x1b[6;20;10t\x1b[?2;0;2000;2000S\x1b[?63;4c", 0, 0, 1920},
        SizeCase{"AbsurdCellIsUnknown", "\x1b[6;1;1t\x1b[?2;0;2000;2000S\x1b[?63;4c", 0, 0, 640},
        SizeCase{"AbsurdAreaIsUnknown", "\x1b[4;70;200t\x1b[?2;0;2000;2000S\x1b[?63;4c", 0, 0, 640},
        SizeCase{"AbsurdPtyPixelsAreUnknown", "\x1b[6;20;10t\x1b[?2;0;2000;2000S\x1b[?63;4c", 200, 70, 1920}),
    [](const auto& info) { return std::string(info.param.name); });

// A hard copy that fails, its line on the terminal too: the echoed c comes
// first, then the line.
TEST(EchoedKey, TheCComesBeforeTheCopysMessages) {
    e2e::Sandbox sb;
    sb.write("one.plt", one_page);
    PtyOptions o = terminal("xterm-256color");
    o.env.push_back("PLOTVIEW_PRN=" + sb.path("no such folder/PRN"));
    o.errors_on_pty = true;
    PtyRun run(sb, {"one.plt"}, Tty::controlling, o);
    ASSERT_TRUE(run.read_until(term::query_bytes));
    run.type("\x1b[?62;22c");
    ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
    run.type("c");
    ASSERT_TRUE(run.read_until("plotview: "));
    const std::size_t prompt = run.out.find(end_prompt.substr(4));
    EXPECT_EQ(run.out.substr(prompt + end_prompt.size() - 4, 11), "cplotview: ")
        << run.out.substr(prompt);
    run.type("e");
    EXPECT_TRUE(WIFEXITED(run.wait_exit()));
}

// 100 resizes in about a second at a prompt: at most one picture each
// 250 ms, and the last at the last size.
TEST(Resizes, AtAPromptTheyAreCoalesced) {
    e2e::Sandbox sb;
    sb.write("chart.plt", example("chart.plt"));
    PtyOptions o = terminal("xterm-256color");
    o.env.push_back("LANG=C.UTF-8");
    PtyRun run(sb, {"chart.plt"}, Tty::controlling, o);
    ASSERT_TRUE(run.read_until(term::query_bytes));
    run.type("\x1b[?62;22c");  // symbols
    ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
    const std::size_t before = run.out.size();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        run.resize(winsize{static_cast<unsigned short>(40 + i % 20), static_cast<unsigned short>(100 + i), 0, 0});
        run.read_for(10);
    }
    // The last size, 20 x 8 cells, takes a picture of 5 rows (all others 30
    // or more): the prompt below it is on row 6.
    run.resize(winsize{8, 20, 0, 0});
    ASSERT_TRUE(run.read_until("\x1b[6;1H\x1b[J" + end_prompt.substr(4)));
    const long long took = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start).count();
    long pictures = 0;
    for (std::size_t at = before; (at = run.out.find("\x1b[H\x1b[2J", at)) != std::string::npos; ++at)
        ++pictures;
    EXPECT_GE(pictures, 2);
    EXPECT_LE(pictures, took / 250 + 2) << took << " ms";
    run.type("e");
    expect_clean_end(run, sb);
}

// A slow generator into plotview -: the picture of what has come so far
// shows while more is awaited, and a resize meanwhile is answered, before
// the input ends.
TEST(SlowInput, ThePictureShowsAndFollowsAResizeWhileInputIsAwaited) {
    e2e::Sandbox sb;
    ASSERT_EQ(::mkfifo(sb.path("in.fifo").c_str(), 0600), 0);
    const int generator = ::open(sb.path("in.fifo").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(generator, 0);
    const std::string first = "J2\nM100,100\nD2000,1500\n", rest = "J5\nM300,900\nD2200,900\n";
    ASSERT_EQ(::write(generator, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    PtyOptions o = terminal("xterm-256color");
    o.env.insert(o.env.end(), {"LANG=C.UTF-8", "PLOTVIEW_TERM=symbols"});
    o.stdin_file = "in.fifo";
    PtyRun run(sb, {"-"}, Tty::controlling, o);
    ASSERT_TRUE(run.read_until("\x1b[H\x1b[2J", 10000)) << "no picture while input is awaited";
    ASSERT_TRUE(run.read_until("\xe2", 10000));
    run.resize(winsize{20, 60, 0, 0});
    ASSERT_TRUE(run.read_until("\x1b[H\x1b[2J", 10000)) << "the resize was not answered";
    ASSERT_EQ(::write(generator, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    ::close(generator);
    ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
    run.type("e");
    const int status = run.wait_exit(10000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.err(), "");
}

// Messages on standard error (the same terminal) stay: after a resize
// redraws everything, the picture's text below still holds them.
TEST(Messages, StayBelowThePictureAfterAResize) {
    const struct {
        const char* name;
        const char* setting;
        const char* keys;  // typed at the end prompt
        const char* message;
    } cases[] = {
        {"BadSetting", "PLOTVIEW_TERM=sixels", "", "plotview: PLOTVIEW_TERM=sixels: not one of"},
        {"FailedCopy", "PLOTVIEW_TERM=auto", "c", "plotview: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Sandbox sb;
        sb.write("one.plt", one_page);
        PtyOptions o = terminal("xterm-256color");
        o.env.insert(o.env.end(), {"LANG=C.UTF-8", c.setting, "PLOTVIEW_PRN=" + sb.path("none/PRN")});
        o.errors_on_pty = true;
        PtyRun run(sb, {"one.plt"}, Tty::controlling, o);
        ASSERT_TRUE(run.read_until(term::query_bytes));
        run.type("\x1b[?62;22c");
        ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
        if (*c.keys) {  // the message comes now, else it came before the picture
            run.type(c.keys);
            ASSERT_TRUE(run.read_until(c.message));
            ASSERT_TRUE(run.read_until("\n"));
        }
        const std::size_t at = run.out.rfind(c.message);
        ASSERT_NE(at, std::string::npos);
        const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
        run.resize(winsize{30, 100, 0, 0});
        ASSERT_TRUE(run.read_until("\x1b[H\x1b[2J"));
        ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
        const std::size_t redrawn = run.out.rfind("\x1b[H\x1b[2J");
        EXPECT_NE(run.out.find(line, redrawn), std::string::npos) << line;
        run.type("e");
        EXPECT_TRUE(WIFEXITED(run.wait_exit()));
    }
}

}  // namespace
