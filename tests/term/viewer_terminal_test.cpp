// The viewer on a terminal, through the real program on a pty: "-" refused
// when the keys would have to type the file, arrow and function keys kept
// from the echo, the terminal's title naming each file and page (and given
// back, also on a signal), coloured cells without UTF-8, and the ssh -t hint.
// Relies on the robustness tests' pty runner and the term tests' cell reader.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "host/key_echo.h"
#include "pty_run.h"
#include "robust_support.h"
#include "term/term_title.h"
#include "term_support.h"

namespace {

using robust::end_prompt;
using robust::page_prompt;
using robust::PtyOptions;
using robust::PtyRun;
using robust::Tty;
using robust::two_pages;


PtyOptions picture_terminal(std::vector<std::string> env) {
    PtyOptions o;
    o.env = {"TERM=xterm-256color", "PLOTVIEW_TERM=symbols", "LANG=C.UTF-8"};
    o.env.insert(o.env.end(), env.begin(), env.end());
    o.size = winsize{40, 120, 0, 0};
    return o;
}

// ---- "-" with the terminal as standard input --------------------------------

struct DashCase {
    const char* name;
    std::vector<std::string> args;
    std::string typed;     // at the name prompt
    std::string out;       // all of standard output
};

class DashOnATerminal : public ::testing::TestWithParam<DashCase> {};

// The file cannot be typed: one line, status 2, before any file is shown,
// and the terminal never left as it was.
TEST_P(DashOnATerminal, IsRefusedWithOneLine) {
    const DashCase& c = GetParam();
    e2e::Sandbox sb;
    sb.write("a.plt", "D100,100\n");
    PtyRun run(sb, c.args, Tty::controlling);
    if (!c.typed.empty()) {
        ASSERT_TRUE(run.read_until(": "));
        run.type(c.typed);
    }
    const int status = run.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status << run.out;
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(run.err(),
              "plotview: -: the plot file cannot be typed at the keyboard; give a FILE, or pipe it in\n");
    EXPECT_EQ(run.out, c.out);
    robust::expect_same_settings(run.settings(), run.original());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DashOnATerminal,
    ::testing::Values(DashCase{"Alone", {"-"}, "", ""},
                      DashCase{"AfterAFile", {"a.plt", "-"}, "", ""},
                      DashCase{"TypedAtTheNamePrompt", {}, "-\n", "\r\n  Input File Name : -\r\n"}),  // the line echoed by the terminal
    [](const auto& info) { return std::string(info.param.name); });

// From a pipe, "-" is the file as before, and the keys come from the
// terminal.
TEST(DashOnATerminal, FromAPipeIsTheFile) {
    e2e::Sandbox sb;
    sb.write("a.plt", "D100,100\n");
    PtyOptions o;
    o.stdin_file = "a.plt";
    PtyRun run(sb, {"-"}, Tty::controlling, o);
    ASSERT_TRUE(run.read_until(end_prompt));
    run.type("e");
    const int status = run.wait_exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.err(), "");
}

// ---- The echo at the prompts --------------------------------------------------

// Arrow, function and other keys that send escape sequences or control
// characters; the printable keys among them are echoed.
const std::string page_keys = "\x1b[A\x1bOP\x1b[15~a\x1b[1;5C\x08\t\r";
const std::string end_keys = "\x1b[D\x1b" "b\x7f" "e";

TEST(PromptEcho, OnATerminalOnlyPrintableKeysAreEchoed) {
    e2e::Sandbox sb;
    sb.write("two.plt", two_pages);
    PtyRun run(sb, {"two.plt"}, Tty::controlling);  // TERM=vt100: no picture, plain bytes
    ASSERT_TRUE(run.read_until(page_prompt));
    run.type(page_keys);
    ASSERT_TRUE(run.read_until(end_prompt));
    run.type(end_keys);
    const int status = run.wait_exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.out, page_prompt + "a\r" + "\x1b[2J" + end_prompt + "be\r\n");
    EXPECT_EQ(run.err(), "");
}

TEST(PromptEcho, IntoAPipeEveryKeyIsEchoedAsBefore) {
    e2e::Sandbox sb;
    sb.write("two.plt", two_pages);
    const e2e::Result r = sb.run({"two.plt"}, page_keys + end_keys);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, page_prompt + page_keys + "\x1b[2J" + end_prompt + end_keys);
}

// Keys typed in order, and what of them a terminal is shown.
TEST(PromptEcho, EscapeSequencesAreTakenWholeAndOtherKeysAsThemselves) {
    const struct {
        const char* keys;
        const char* shown;
    } cases[] = {
        {"ab\r", "ab\r"},
        {"\x1b[A\x1b[1;5D\x1b[200~x", "x"},  // arrows, Ctrl+Left, bracketed paste's start
        {"\x1bOPq", "q"},                     // F1 (SS3)
        {"\x1b" "e" "\x1b" "c", "ec"},           // Alt+e, Alt+c: the letters
        {"\x1b\x1b[Bz", "z"},                  // Escape, then an arrow
        {"\x1b[1\r", "\r"},                    // a sequence cut short by Return
        {"\x08\t\x7f\x01\n", ""},               // controls
        {"\xc3\xa9\x9b", ""},                    // bytes above 0x7F
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        con::KeyEcho echo;
        std::string shown;
        for (const char* k = c.keys; *k; ++k)
            if (echo.shown(static_cast<unsigned char>(*k))) shown += *k;
        EXPECT_EQ(shown, c.shown);
    }
}

// ---- The terminal's title -----------------------------------------------------

TEST(TerminalTitle, TextKeepsPrintableCharactersOnly) {
    const struct {
        std::string name;
        bool utf8;
        std::string text;
    } cases[] = {
        {"plot.plt", true, "plotview: plot.plt, page 3"},
        {"caf\xc3\xa9 \xe2\x82\xac.plt", true, "plotview: caf\xc3\xa9 \xe2\x82\xac.plt, page 3"},
        {"caf\xc3\xa9.plt", false, "plotview: caf??.plt, page 3"},
        {"a\x07" "b\x1b\x7f", true, "plotview: a?b??, page 3"},
        {"\xc2\x9b\xc2\xa0", true, "plotview: ??\xc2\xa0, page 3"},  // C1 CSI; no-break space
        {"\xc3(\xe2\x82", true, "plotview: ?(??, page 3"},         // broken and cut-short UTF-8
        {"\xed\xa0\x80", true, "plotview: ???, page 3"},            // a surrogate
        {std::string(300, 'x'), true, "plotview: " + std::string(200, 'x') + ", page 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(term::title_text(c.name, 3, c.utf8), c.text);
    }
}

// Where text occurs after from, or npos.
std::size_t after(const std::string& s, const std::string& text, std::size_t from) {
    return from == std::string::npos ? from : s.find(text, from);
}

std::string title(const std::string& text) { return "\x1b]2;" + text + "\x07"; }

// Each file in turn, each page: the terminal's title names them while the
// picture shows them. Its own title is pushed before the first and popped
// at the very end, once.
TEST(TerminalTitle, NamesEachFileAndPageAndIsGivenBack) {
    e2e::Sandbox sb;
    sb.write("two.plt", two_pages);
    sb.write("next.plt", "J3\nM100,100\nD2000,1500\n/\nJ4\nM100,1500\nD2000,100\n");
    PtyRun run(sb, {"two.plt", "missing.plt", "next.plt"}, Tty::controlling, picture_terminal({}));
    for (int file = 0; file < 2; ++file) {
        ASSERT_TRUE(run.read_until(page_prompt.substr(4)));
        run.type("\r");
        ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
        run.type("e");
    }
    const int status = run.wait_exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);  // missing.plt
    const std::string& out = run.out;
    const std::size_t push = out.find("\x1b[22;0t");
    ASSERT_NE(push, std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b]2;"), push + 7);  // no title before the push
    std::size_t at = push;
    for (const char* t : {"plotview: two.plt, page 1", "plotview: two.plt, page 2",
                          "plotview: next.plt, page 1", "plotview: next.plt, page 2"}) {
        at = after(out, title(t), at);
        EXPECT_NE(at, std::string::npos) << t;
    }
    EXPECT_EQ(robust::occurrences(out, "\x1b[22;0t"), 1);
    EXPECT_EQ(robust::occurrences(out, "\x1b[23;0t"), 1);
    EXPECT_EQ(out.size() - out.rfind("\x1b[23;0t"), 7u);  // the last bytes
    // The second file's picture comes after its title.
    EXPECT_LT(out.find(title("plotview: next.plt, page 1")), out.rfind("\xe2"));
    EXPECT_EQ(out.find("page 3"), std::string::npos);
}

// A signal that ends the run gives the title back as well.
TEST(TerminalTitle, IsGivenBackWhenASignalEndsTheRun) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        e2e::Sandbox sb;
        sb.write("one.plt", "J3\nM100,100\nD2000,1500\n");
        PtyRun run(sb, {"one.plt"}, Tty::controlling, picture_terminal({}));
        ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
        run.signal(sig);
        const int status = run.wait_exit();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        const std::size_t pop = run.out.rfind("\x1b[23;0t");
        ASSERT_NE(pop, std::string::npos);
        EXPECT_GT(pop, run.out.rfind("\x1b]2;"));
        robust::expect_same_settings(run.settings(), run.original());
    }
}

// A name's control characters never reach the terminal: they would end the
// title early and be taken as commands.
TEST(TerminalTitle, ControlCharactersInTheNameAreShownAsQuestionMarks) {
    e2e::Sandbox sb;
    const std::string name = "a\x1b]2;x\x07\x1b\\\xc2\x9b" "b\xc3\xa9.plt";
    sb.write(name, "D100,100\n");
    PtyRun run(sb, {name}, Tty::controlling, picture_terminal({}));
    ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
    run.type("e");
    ASSERT_TRUE(WIFEXITED(run.wait_exit()));
    EXPECT_NE(run.out.find(title("plotview: a?]2;x??\\??b\xc3\xa9.plt, page 1")), std::string::npos)
        << run.out;
}

// ---- A locale without UTF-8 --------------------------------------------------------

struct LocaleCase {
    const char* name;
    std::vector<std::string> env;
    bool utf8;
};

class PictureLocale : public ::testing::TestWithParam<LocaleCase> {};

// The picture of the last full redraw: the bytes after its ESC [H ESC [2J, up
// to the cursor's move below it.
std::string last_picture(const std::string& out) {
    const std::size_t start = out.rfind("\x1b[H\x1b[2J");
    if (start == std::string::npos) return "";
    const std::size_t from = start + 7;
    const std::size_t end = out.find(";1H", from);
    if (end == std::string::npos) return "";
    return out.substr(from, out.rfind("\x1b[", end) - from);
}

// Without UTF-8 the reduced screen is drawn as cells of one dot, a space in
// the dot's ANSI colour: never a byte above 0x7F, and every dot as the
// reduction has it. With UTF-8, symbols as before.
TEST_P(PictureLocale, ChoosesCellsOrSymbols) {
    const LocaleCase& c = GetParam();
    const std::string plot = "J2\nM100,100\nD2400,1700\nJ3\nM1250,50\nD1250,1750\nJ4\nM50,900\nD2450,900\n"
                             "J7\nM100,1700\nD900,1300\n";
    e2e::Sandbox sb;
    sb.write("lines.plt", plot);
    PtyOptions o = picture_terminal(c.env);
    PtyRun run(sb, {"lines.plt"}, Tty::controlling, o);
    ASSERT_TRUE(run.read_until(end_prompt.substr(4)));
    run.type("e");
    ASSERT_TRUE(WIFEXITED(run.wait_exit()));
    EXPECT_EQ(run.err(), "");
    const std::string picture = last_picture(run.out);
    ASSERT_FALSE(picture.empty()) << run.out;
    bool high = false;
    for (const char ch : run.out) high |= static_cast<unsigned char>(ch) > 0x7F;
    EXPECT_EQ(high, c.utf8);
    if (c.utf8) return;
    const termtest::Cells cells = termtest::cells_of(picture);
    const int w = static_cast<int>(cells.cols()), h = static_cast<int>(cells.rows.size());
    ASSERT_GT(w, 100);
    ASSERT_GT(h, 30);
    e2e::Image image;
    image.width = w;
    image.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const termtest::Cell& cell = cells.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
            EXPECT_EQ(cell.ch, U' ');
            image.rgb.push_back(cell.bg < 0 ? 0u : static_cast<std::uint32_t>(cell.bg));
        }
    termtest::draw_plot(plot);
    std::vector<std::string> faults;
    EXPECT_EQ(termtest::block_faults(gfx::screen(), image, w, h, &faults), 0) << faults[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureLocale,
    ::testing::Values(LocaleCase{"LangC", {"LANG=C"}, false},
                      LocaleCase{"LangPosix", {"LANG=POSIX"}, false},
                      LocaleCase{"NoLocaleSet", {"LANG"}, false},
                      LocaleCase{"LcAllOverLang", {"LANG=C.UTF-8", "LC_ALL=C"}, false},
                      LocaleCase{"LcCtypeUtf8", {"LANG=C", "LC_CTYPE=C.UTF-8"}, true},
                      LocaleCase{"NotInstalledUtf8", {"LANG=xx_YY.UTF-8"}, true},
                      LocaleCase{"Utf8", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- ssh without -t ---------------------------------------------------------------

// Standard output no terminal, as under ssh without -t: the line tells how
// to get the picture. Elsewhere such a run says nothing, as before.
TEST(SshWithoutTerminal, TheLineSaysToUseSshT) {
    e2e::Sandbox sb;
    sb.write("a.plt", "D100,100\n");
    const std::vector<std::string> no_window = {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="};
    std::vector<std::string> over_ssh = no_window;
    over_ssh.push_back("SSH_CONNECTION=192.0.2.1 50000 192.0.2.2 22");
    const e2e::Result r = sb.run({"a.plt"}, "e", over_ssh);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, end_prompt + "e");
    EXPECT_EQ(r.err,
              "plotview: a.plt: no window to show it, and standard output is no terminal (use ssh -t "
              "to see it in the terminal): type c for a hard copy, or convert with plotview -o out.png "
              "a.plt\n");
    const e2e::Result local = sb.run({"a.plt"}, "e", no_window);
    EXPECT_EQ(local.err, "");
}

}  // namespace
