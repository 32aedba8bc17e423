// The window as a user meets it, each test on its own Xvfb: the screen shown
// scaled and letterboxed pixel for pixel (read back from the X server), the
// console's text over it but never in the snapshot, keys typed into the
// window, closing it at any point, and the headless cases.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gfx/font_bitmap.h"
#include "gfx/graphics.h"
#include "window/icon_data.h"
#include "held_display.h"
#include "prompts.h"
#include "window_expect.h"
#include "window_support.h"

using namespace std::chrono_literals;
using e2e::Image;
using e2e::Sandbox;

namespace {

const std::string title = "plotview \xE2\x80\x94 plot.plt";
const std::string& end_prompt = prompts::end;
const std::string& page_prompt = prompts::page;
using xw::black;
using xw::differences;
using xw::ends_with;
using xw::expected_window;
using xw::settle_on;

// A picture in all eight pens, kept below the text screen's first rows.
const std::string colour_plot =
    "J1\nM100,1500\nD2400,1500\nJ2\nM100,1300\nD2400,1300\nJ3\nM100,1100\nD2400,1100\n"
    "J4\nM100,900\nD2400,900\nJ5\nM100,700\nD2400,700\nJ6\nM100,500\nD2400,500\n"
    "J7\nM100,300\nD2400,300\nJ8\nM100,100\nD2400,1700\nJ1\nI-1000,-1500\n";

// A pseudo-terminal for plotview's standard input, as when run from a shell.
struct Terminal {
    int master = -1, slave = -1;
    Terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~Terminal() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    void type(const std::string& keys) const {
        ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // Line mode with echo, as the shell had it before the run.
    bool restored() const {
        termios t;
        return ::tcgetattr(slave, &t) == 0 && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
    }
};

}  // namespace

// ---- Size, scale, letterbox, text layer, keys ------------------------------

struct Geometry {
    const char* name;
    int screen_w, screen_h;  // the X screen
    int resize_w, resize_h;  // resized to this before the hard copy (0: not)
    int win_w, win_h;        // the window then
    int k, ox, oy;           // scale and placement of the picture
    int depth = 24;          // bits per pixel of the X screen
    xw::XServer::Wm wm = xw::XServer::Wm::none;
};

void PrintTo(const Geometry& g, std::ostream* os) { *os << g.name; }

class WindowGeometry : public testing::TestWithParam<Geometry> {};

TEST_P(WindowGeometry, ShowsTheScreenScaledWithTheTextOverItAndTakesKeys) {
    const Geometry g = GetParam();
    xw::XServer x(g.screen_w, g.screen_h, g.depth, g.wm);
    Sandbox sb;
    sb.write("plot.plt", colour_plot);
    // Standard input ends at once: every key below comes through the window.
    xw::Run run(sb, {"plot.plt"}, x.display());
    const unsigned long win = x.find_window(title, 30s);
    ASSERT_NE(win, 0u) << run.err();
    ASSERT_TRUE(xw::wait_until([&] { return ends_with(run.out(), end_prompt); }, 30s)) << run.out();
    if (g.resize_w) x.resize(win, g.resize_w, g.resize_h);
    ASSERT_TRUE(x.key(win, {"c"}));
    ASSERT_TRUE(xw::wait_until([&] { return sb.shot_count() == 1; }, 30s)) << run.err();
    const Image shot = sb.shot(0);

    const Image want = expected_window(shot, g.win_w, g.win_h, g.k, g.ox, g.oy, {end_prompt.substr(4) + "c"});
    EXPECT_EQ(settle_on(x, win, want), 0);
    const xw::XServer::Size s = x.size_of(win);
    EXPECT_EQ(s.width, g.win_w);
    EXPECT_EQ(s.height, g.win_h);
    // The prompt shows in the window, and the snapshot holds none of it.
    const Image plain = expected_window(shot, g.win_w, g.win_h, g.k, g.ox, g.oy, {});
    EXPECT_GT(differences(want, plain), 200 * g.k * g.k);
    for (int y = 0; y < 16; ++y)
        for (int x0 = 0; x0 < 640; ++x0) ASSERT_EQ(shot.at(x0, y), black) << x0 << "," << y;

    x.key(win, {"e"}, true);
    EXPECT_EQ(run.wait(30s), 0);
    EXPECT_EQ(run.out(), end_prompt + "ce");
    EXPECT_EQ(sb.shot_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowGeometry,
    testing::Values(Geometry{"TwiceWhereItFits", 1920, 1080, 0, 0, 1280, 800, 2, 0, 0},
                    Geometry{"OnceOnASmallDesktop", 1024, 768, 0, 0, 640, 400, 1, 0, 0},
                    Geometry{"FourTimesOn4K", 3840, 2160, 0, 0, 2560, 1600, 4, 0, 0},
                    Geometry{"TwiceWithDecorations", 1920, 1080, 0, 0, 1280, 800, 2, 0, 0, 24,
                             xw::XServer::Wm::openbox},
                    Geometry{"FourTimesOn4KWithDecorations", 3840, 2160, 0, 0, 2560, 1600, 4, 0, 0,
                             24, xw::XServer::Wm::openbox},
                    Geometry{"ResizedWideAndTall", 1920, 1080, 1900, 1060, 1900, 1060, 2, 310, 130},
                    Geometry{"ResizedJustAboveOnce", 1920, 1080, 700, 450, 700, 450, 1, 30, 25},
                    Geometry{"ResizedNarrowAndTall", 1920, 1080, 1000, 1000, 1000, 1000, 1, 180, 300},
                    Geometry{"SixteenBitDisplay", 1920, 1080, 0, 0, 1280, 800, 2, 0, 0, 16}),
    [](const testing::TestParamInfo<Geometry>& i) { return std::string(i.param.name); });

// ---- Page breaks and keys from both sides ------------------------------------

TEST(Window, PageBreaksTakeReturnFromWindowAndTerminal) {
    xw::XServer x(1920, 1080);
    Sandbox sb;
    const std::vector<std::string> pages = {"J2\nM500,500\nD2000,500\n", "J3\nM500,900\nD2000,900\n",
                                            "J4\nM500,1300\nD2000,1300\n", "J5\nM300,300\nD2200,1600\n"};
    // Each page as the headless build draws it alone: what the window must show.
    std::vector<Image> page_screens;
    for (const auto& p : pages) page_screens.push_back(sb.screen_of(p));
    sb.write("plot.plt", pages[0] + "/\n" + pages[1] + "/\n" + pages[2] + "/\n" + pages[3]);
    const int shots_before = sb.shot_count();

    Terminal term;
    ASSERT_GE(term.slave, 0);
    xw::Run run(sb, {"plot.plt"}, x.display(), {}, term.slave);
    const unsigned long win = x.find_window(title, 30s);
    ASSERT_NE(win, 0u) << run.err();

    std::string out;
    auto shows = [&](const std::string& tail) {
        out += tail;
        return xw::wait_until([&] { return run.out() == out; }, 30s);
    };
    // Page 1: other keys from both sides are echoed and ignored; Return in the window goes on.
    ASSERT_TRUE(shows(page_prompt)) << run.out();
    EXPECT_EQ(settle_on(x, win, expected_window(page_screens[0], 1280, 800, 2, 0, 0, {page_prompt.substr(4)})), 0);
    ASSERT_TRUE(x.key(win, {"x"}));
    ASSERT_TRUE(shows("x"));
    term.type("y");
    ASSERT_TRUE(shows("y"));
    EXPECT_EQ(settle_on(x, win, expected_window(page_screens[0], 1280, 800, 2, 0, 0, {page_prompt.substr(4) + "xy"})), 0);
    // Backspace, Tab and Escape arrive as their control codes.
    ASSERT_TRUE(x.key(win, {"BackSpace", "Tab", "Escape"}));
    ASSERT_TRUE(shows("\b\t\x1b")) << run.out();
    ASSERT_TRUE(x.key(win, {"Return"}));
    ASSERT_TRUE(shows("\r\x1b[2J" + page_prompt)) << run.out();
    EXPECT_EQ(settle_on(x, win, expected_window(page_screens[1], 1280, 800, 2, 0, 0, {page_prompt.substr(4)})), 0);
    // Page 2: the keypad's Enter; page 3: Return from the terminal.
    ASSERT_TRUE(x.key(win, {"KP_Enter"}));
    ASSERT_TRUE(shows("\r\x1b[2J" + page_prompt)) << run.out();
    EXPECT_EQ(settle_on(x, win, expected_window(page_screens[2], 1280, 800, 2, 0, 0, {page_prompt.substr(4)})), 0);
    term.type("\r");
    ASSERT_TRUE(shows("\r\x1b[2J" + end_prompt)) << run.out();
    // The hard copy from the terminal, the end from the window.
    term.type("c");
    ASSERT_TRUE(xw::wait_until([&] { return sb.shot_count() == shots_before + 1; }, 30s));
    EXPECT_EQ(differences(sb.shot(shots_before), page_screens[3]), 0);
    EXPECT_EQ(settle_on(x, win, expected_window(page_screens[3], 1280, 800, 2, 0, 0, {end_prompt.substr(4) + "c"})), 0);
    x.key(win, {"e"}, true);
    EXPECT_EQ(run.wait(30s), 0);
    EXPECT_EQ(run.out(), out + "ce");
    EXPECT_TRUE(term.restored());
}

// ---- Closing the window --------------------------------------------------------

enum class Where { mid_file, mid_blank_lines, page_break, end_prompt };

void PrintTo(Where w, std::ostream* os) { *os << static_cast<int>(w); }

class WindowClose : public testing::TestWithParam<Where> {};

TEST_P(WindowClose, EndsTheRunAtOnceAndRestoresTheTerminal) {
    const Where where = GetParam();
    signal(SIGPIPE, SIG_IGN);
    xw::XServer x(1920, 1080);
    Sandbox sb;
    const std::string line_plot = "J2\nM500,500\nD2000,1300\n";
    // The feeder below draws the line in both directions, as here.
    const Image line_screen = sb.screen_of(line_plot + "D500,500\n");
    const Image frame_screen = sb.screen_of("");
    const int shots_before = sb.shot_count();

    // Mid-file: the command file is a pipe that never ends, fed with the same
    // line over and over, so the run can only end by the close.
    const bool endless = where == Where::mid_file || where == Where::mid_blank_lines;
    std::atomic<bool> stop{false};
    std::thread feeder;
    if (endless) {
        ::unlink(sb.path("plot.plt").c_str());
        ASSERT_EQ(::mkfifo(sb.path("plot.plt").c_str(), 0600), 0);
    } else {
        sb.write("plot.plt", line_plot + (where == Where::page_break ? "/\nD500,500\n" : ""));
    }
    Terminal term;
    ASSERT_GE(term.slave, 0);
    xw::Run run(sb, {"plot.plt"}, x.display(), {}, term.slave);
    if (endless) {
        // Lines that draw nothing: the window is answered all the same.
        const bool blank = where == Where::mid_blank_lines;
        feeder = std::thread([&, blank] {
            const int fd = ::open(sb.path("plot.plt").c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            std::string chunk = blank ? "" : line_plot;
            while (chunk.size() < 60000) chunk += blank ? "\n\n" : "D500,500\nD2000,1300\n";
            bool first = true;
            while (!stop) {
                const std::string bytes = first || blank ? chunk : chunk.substr(line_plot.size());
                first = false;
                if (::write(fd, bytes.data(), bytes.size()) < 0) break;  // the reader is gone
            }
            ::close(fd);
        });
    }
    struct Join {
        std::atomic<bool>& stop;
        std::thread& t;
        ~Join() {
            stop = true;
            if (t.joinable()) t.join();
        }
    } join{stop, feeder};

    const unsigned long win = x.find_window(title, 30s);
    ASSERT_NE(win, 0u) << run.err();
    switch (where) {
    case Where::mid_file:
        // The picture is shown while the file is still being drawn.
        EXPECT_EQ(settle_on(x, win, expected_window(line_screen, 1280, 800, 2, 0, 0, {})), 0);
        EXPECT_EQ(run.out(), "");
        break;
    case Where::mid_blank_lines:
        EXPECT_EQ(settle_on(x, win, expected_window(frame_screen, 1280, 800, 2, 0, 0, {})), 0);
        EXPECT_EQ(run.out(), "");
        break;
    case Where::page_break:
        ASSERT_TRUE(xw::wait_until([&] { return run.out() == page_prompt; }, 30s)) << run.out();
        break;
    case Where::end_prompt:
        ASSERT_TRUE(xw::wait_until([&] { return run.out() == end_prompt; }, 30s)) << run.out();
        break;
    }
    EXPECT_TRUE(run.running());
    x.request_close(win);
    EXPECT_EQ(run.wait(30s), 0) << run.err();
    // Nothing after the close: no further prompt, no hard copy.
    EXPECT_EQ(run.out(), endless ? "" : where == Where::page_break ? page_prompt : end_prompt);
    EXPECT_EQ(sb.shot_count(), shots_before);
    EXPECT_TRUE(term.restored());
}

INSTANTIATE_TEST_SUITE_P(Window, WindowClose,
                         testing::Values(Where::mid_file, Where::mid_blank_lines, Where::page_break,
                                         Where::end_prompt),
                         [](const testing::TestParamInfo<Where>& i) {
                             return std::string(i.param == Where::mid_file          ? "MidFile"
                                                : i.param == Where::mid_blank_lines ? "MidBlankLines"
                                                : i.param == Where::page_break      ? "AtPageBreak"
                                                                                    : "AtEndPrompt");
                         });

// ---- No window -------------------------------------------------------------------

struct Headless {
    const char* name;
    std::vector<std::string> env;  // "DISPLAY=<live>" stands for the test's server
};

void PrintTo(const Headless& h, std::ostream* os) { *os << h.name; }

class WindowHeadless : public testing::TestWithParam<Headless> {};

// Headless, the run ends when standard input has no more keys; with a window
// it would go on waiting for the window's keys.
TEST_P(WindowHeadless, NoWindowAndKeysFromStandardInputAlone) {
    xw::XServer x(1920, 1080);
    Sandbox sb;
    sb.write("plot.plt", colour_plot);
    std::vector<std::string> env = GetParam().env;
    for (auto& e : env)
        if (e == "DISPLAY=<live>") e = "DISPLAY=" + x.display();
    xw::Run run(sb, {"plot.plt"}, x.display(), env);
    EXPECT_EQ(run.wait(60s), 0) << run.err();
    EXPECT_EQ(run.out(), end_prompt);
    EXPECT_EQ(x.find_window(title, 0ms), 0u);
    // Nothing from SDL or the libraries under it (there is no
    // XDG_RUNTIME_DIR here, which libwayland would complain about).
    EXPECT_EQ(run.err(), "");
}

const Headless headless_cases[] = {
    {"VideoDriverDummy", {"DISPLAY=<live>", "SDL_VIDEODRIVER=dummy"}},
    {"VideoDriverOffscreen", {"DISPLAY=<live>", "SDL_VIDEODRIVER=offscreen"}},
    {"NoDisplay", {"DISPLAY"}},
    {"DisplayUnreachable", {"DISPLAY=:59999"}},
    {"WaylandWithoutRuntimeFolder", {"DISPLAY", "WAYLAND_DISPLAY=wayland-0"}},
    {"DisplayUnreachableWaylandWithoutRuntimeFolder", {"DISPLAY=:59999", "WAYLAND_DISPLAY=wayland-0"}},
};

INSTANTIATE_TEST_SUITE_P(Window, WindowHeadless, testing::ValuesIn(headless_cases),
                         [](const testing::TestParamInfo<Headless>& i) {
                             return std::string(i.param.name);
                         });

// SDL2 is loaded only when the window opens: a library under its name that
// cannot be loaded, or lacks functions, leaves the run headless with one note.
class WindowWithoutLibrary : public testing::TestWithParam<const char*> {};

TEST_P(WindowWithoutLibrary, RunsHeadlessWithOneNote) {
    xw::XServer x(1920, 1080);
    Sandbox sb;
    sb.write("plot.plt", colour_plot);
    std::string dir = PLOTVIEW_FAKE_SDL_DIR;
    if (std::string(GetParam()) == "Unloadable") {
        sb.write("libSDL2-2.0.so.0", "not a library\n");
        dir = sb.dir();
    }
    xw::Run run(sb, {"plot.plt"}, x.display(), {"LD_LIBRARY_PATH=" + dir});
    EXPECT_EQ(run.wait(60s), 0) << run.err();
    EXPECT_EQ(run.out(), end_prompt);
    EXPECT_EQ(x.find_window(title, 0ms), 0u);
    const std::string err = run.err();
    const std::string note = "plotview: no window: ";
    EXPECT_EQ(err.rfind(note, 0), 0u) << err;
    EXPECT_EQ(err.find(note, note.size()), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

INSTANTIATE_TEST_SUITE_P(Window, WindowWithoutLibrary, testing::Values("LacksFunctions", "Unloadable"),
                         [](const testing::TestParamInfo<const char*>& i) {
                             return std::string(i.param);
                         });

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

// ---- Title and icon as X clients read them ---------------------------------------

// The title in the ICCCM forms as well, so that xdotool and older window
// managers find it; the icon in the screen's colours.
TEST(Window, TitleAndIconAsXClientsReadThem) {
    xw::XServer x(1920, 1080);
    Sandbox sb;
    sb.write("plot.plt", colour_plot);
    xw::Run run(sb, {"plot.plt"}, x.display());
    const unsigned long win = x.find_window(title, 30s);
    ASSERT_NE(win, 0u) << run.err();
    int status = -1;
    const std::string found = x.run({"xdotool", "search", "--name", "plotview"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(found, std::to_string(win) + "\n");
    // The em dash needs compound text; Xlib writes it as a UTF-8 segment.
    for (const char* name : {"WM_NAME", "WM_ICON_NAME"}) {
        const xw::XServer::Property p = x.property(win, name);
        EXPECT_EQ(p.type, "COMPOUND_TEXT") << name;
        EXPECT_EQ(p.bytes, "plotview \x1b%G\xE2\x80\x94\x1b%@ plot.plt") << name;
    }
    EXPECT_EQ(x.property(win, "_NET_WM_NAME").bytes, title);

    const xw::XServer::Property p = x.property(win, "_NET_WM_ICON");
    ASSERT_EQ(p.items.size(), 2u + 32 * 32);
    EXPECT_EQ(p.items[0], 32u);
    EXPECT_EQ(p.items[1], 32u);
    std::vector<int> seen(9);
    for (int y = 0; y < 32; ++y)
        for (int x0 = 0; x0 < 32; ++x0) {
            const unsigned c = win::icon::pixels[y][x0];
            ++seen[c];
            const unsigned long want = c == win::icon::clear ? 0ul : 0xFF000000ul | gfx::rgb[c];
            // Xlib hands 32-bit items over as longs, sign-extended.
            ASSERT_EQ(p.items[2 + static_cast<std::size_t>(y) * 32 + x0] & 0xFFFFFFFFul, want) << x0 << "," << y;
        }
    // Drawn in several of the eight colours on a transparent ground.
    EXPECT_GT(seen[win::icon::clear], 0);
    EXPECT_GE(std::count_if(seen.begin(), seen.begin() + 8, [](int n) { return n > 0; }), 5);
}

// ---- Messages shown in the window --------------------------------------------------

// A failed hard copy is reported on standard error and, for a few seconds, at
// the foot of the window's text layer; then the picture is as before.
TEST(Window, StandardErrorLinesShowForAWhile) {
    xw::XServer x(1920, 1080);
    Sandbox sb;
    const Image screen = sb.screen_of(colour_plot);
    sb.write("bin/gcopym", "#!/bin/sh\nexit 3\n");
    sb.write("plot.plt", colour_plot);
    xw::Run run(sb, {"plot.plt"}, x.display());
    const unsigned long win = x.find_window(title, 30s);
    ASSERT_NE(win, 0u) << run.err();
    ASSERT_TRUE(xw::wait_until([&] { return ends_with(run.out(), end_prompt); }, 30s)) << run.out();
    ASSERT_TRUE(x.key(win, {"c"}));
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

// ---- A display that never answers ---------------------------------------------------

// A display that accepts the connection and then never answers.
TEST(Window, DisplayThatNeverAnswersGivesAHeadlessRunAfterTheLimit) {
    xw::HeldDisplay silent;
    ASSERT_FALSE(silent.display().empty()) << "no free display number with /tmp/.X11-unix";
    Sandbox sb;
    sb.write("plot.plt", colour_plot);
    Terminal term;
    ASSERT_GE(term.slave, 0);
    xw::Run run(sb, {"plot.plt"}, silent.display(), {}, term.slave);
    const std::string line = "plotview: no window: display " + silent.display() + " did not answer\n";
    ASSERT_TRUE(xw::wait_until([&] { return run.err() == line; }, 30s)) << run.err();
    // Headless from then on: the terminal's keys alone, the copy made.
    ASSERT_TRUE(xw::wait_until([&] { return run.out() == end_prompt; }, 30s)) << run.out();
    term.type("ce");
    EXPECT_EQ(run.wait(30s), 0) << run.err();
    EXPECT_EQ(run.out(), end_prompt + "ce");
    EXPECT_EQ(sb.shot_count(), 1);
    EXPECT_EQ(run.err(), line);
    EXPECT_TRUE(term.restored());
}

// ---- The README's picture -------------------------------------------------------------

// docs/images/window.png (taken by tools/window_picture.sh) is the window as
// it shows the bundled chart at the end-of-run prompt on a small desktop.
TEST(Window, ReadmeWindowPictureIsTheWindowAsShown) {
    xw::XServer x(1024, 768);
    Sandbox sb;
    std::ifstream f(std::string(EXAMPLES_DIR) + "/chart.plt", std::ios::binary);
    const std::string chart((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(chart.empty());
    sb.write("chart.plt", chart);
    xw::Run run(sb, {"chart.plt"}, x.display());
    const unsigned long win = x.find_window("plotview \xE2\x80\x94 chart.plt", 30s);
    ASSERT_NE(win, 0u) << run.err();
    ASSERT_TRUE(xw::wait_until([&] { return run.out() == end_prompt; }, 30s)) << run.out();
    const Image picture = e2e::read_png(std::string(SOURCE_DIR) + "/docs/images/window.png");
    EXPECT_EQ(settle_on(x, win, picture), 0)
        << "docs/images/window.png is not what the window shows: run tools/window_picture.sh";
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
        const unsigned long win = x.find_window(title, 30s);
        ASSERT_NE(win, 0u) << run.err();
        ASSERT_TRUE(xw::wait_until([&] { return ends_with(run.out(), end_prompt); }, 30s)) << run.out();
        ASSERT_TRUE(x.key(win, {"c"}));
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
             "#!/bin/sh\n"
             "echo $$ > \"$SANDBOX/.copier.tmp\" && mv \"$SANDBOX/.copier.tmp\" \"$SANDBOX/.copier\"\n"
             "exec sleep 1000\n");
    sb.write("plot.plt", colour_plot);
    xw::Run run(sb, {"plot.plt"}, x.display());
    const unsigned long win = x.find_window(title, 30s);
    ASSERT_NE(win, 0u) << run.err();
    ASSERT_TRUE(xw::wait_until([&] { return ends_with(run.out(), end_prompt); }, 30s)) << run.out();
    ASSERT_TRUE(x.key(win, {"c"}));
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
