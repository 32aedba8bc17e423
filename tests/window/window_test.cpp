// The window as a user meets it, each test on its own Xvfb: the screen shown
// scaled and letterboxed pixel for pixel (read back from the X server), the
// console's text over it but never in the snapshot, keys typed into the
// window, closing it at any point, and its title and icon.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "gfx/graphics.h"
#include "window/icon_data.h"
#include "window_expect.h"
#include "window_runs.h"
#include "window_support.h"

using namespace xw;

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

