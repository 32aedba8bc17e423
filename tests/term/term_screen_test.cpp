// The terminal picture in xterm -ti vt340 and kitty under Xvfb, read back by xwd.
// Relies on the window tests' X server, xdotool, netpbm and the copier's snapshots
// for the screens; limits: the terminals' default fonts and colours.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "window_support.h"

namespace {

using xw::milliseconds;

// Two pages of single-pixel lines in all seven pens, each page also a file of
// its own (the pens set anew, so that its screen is the page's).
const std::string page_one =
    "J1\nM100,100\nD2400,1700\nJ2\nM100,1700\nD2400,100\nJ3\nM1250,50\nD1250,1750\n"
    "J4\nM50,900\nD2450,900\nJ5\nM300,300\nD600,1500\n";
const std::string page_two = "J6\nM200,200\nD2300,200\nD2300,1600\nJ7\nM200,1600\nD2300,300\n";

// The X screen, as xwd reads it from the root window (in 8-bit samples: with
// a 32-bit window on the screen xwdtopnm gives 16).
e2e::Image root_shot(xw::XServer& x) {
    int status = 0;
    const std::string ppm = x.run({"sh", "-c", "xwd -root -silent | xwdtopnm 2>/dev/null | pamdepth 255 2>/dev/null"}, &status);
    e2e::Image im;
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255) return im;
    const std::size_t start = static_cast<std::size_t>(used) + 1;
    if (ppm.size() < start + static_cast<std::size_t>(w) * h * 3) return im;
    im.width = w;
    im.height = h;
    im.rgb.resize(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < im.rgb.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + start + 3 * i);
        im.rgb[i] = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
    return im;
}

// Where the screen stands in the shot pixel for pixel at factor k (each
// screen pixel a k x k block), searched near the top left.
struct Found {
    bool ok = false;
    int x = 0, y = 0;
};
Found find_screen(const e2e::Image& shot, const e2e::Image& screen, int k) {
    for (int oy = 0; oy <= 40; ++oy)
        for (int ox = 0; ox <= 40; ++ox) {
            if (ox + 640 * k > shot.width || oy + 400 * k > shot.height) return {};
            bool same = true;
            for (int y = 0; y < 400 * k && same; ++y)
                for (int x = 0; x < 640 * k; ++x)
                    if (shot.at(ox + x, oy + y) != screen.at(x / k, y / k)) {
                        same = false;
                        break;
                    }
            if (same) return {true, ox, oy};
        }
    return {};
}

// The first row below the picture at factor k: sixel pads it to whole bands
// of 6 rows (402 at 1x).
int below(int k) { return (400 * k + 5) / 6 * 6; }

// Rows of the shot below the picture (from y0) that hold text: pixels unlike
// the terminal's ground in the first 400 columns. The first such row.
int first_text_row(const e2e::Image& shot, int x0, int y0) {
    const std::uint32_t ground = shot.at(x0 + 400, y0 + 30);
    for (int y = y0; y < y0 + 60 && y < shot.height; ++y)
        for (int x = x0; x < x0 + 400; ++x)
            if (shot.at(x, y) != ground) return y;
    return -1;
}

// A terminal under the X server running the run script: plotview on the
// file with no display, its status then written to a file.
struct TerminalRun {
    explicit TerminalRun(int width = 1600, int height = 1200, xw::XServer::Wm wm = xw::XServer::Wm::none)
        : x(width, height, 24, wm) {}
    xw::XServer x;
    e2e::Sandbox sb;
    xw::Child* terminal = nullptr;
    ~TerminalRun() { delete terminal; }

    void start(const std::vector<std::string>& terminal_argv, const std::vector<std::string>& env) {
        sb.write("one.plt", page_one);
        sb.write("two.plt", page_two);
        sb.write("both.plt", page_one + "/\n" + page_two);
        sb.write("run.sh",
                 "#!/bin/sh\nunset DISPLAY\n\"$PLOTVIEW\" both.plt 2>err.txt\n"
                 "echo $? > status.tmp && mv status.tmp status.txt\nexec sleep 600\n");
        std::vector<std::string> with_home = env;
        with_home.push_back("HOME=" + sb.dir());
        with_home.push_back("XDG_CONFIG_HOME=" + sb.dir());
        std::vector<std::string> e = xw::run_env(sb, x.display(), with_home);
        e.push_back(std::string("PLOTVIEW=") + PLOTVIEW_BIN);
        std::vector<std::string> argv = terminal_argv;
        argv.push_back(sb.path("run.sh"));
        ::chmod(sb.path("run.sh").c_str(), 0755);
        terminal = new xw::Child(argv, e, sb.dir(), -1, sb.path("term.out"), sb.path("term.err"));
    }

    // Waits until the shot shows the screen at factor k with text below it (the
    // prompt, painted after the picture); the shot then.
    // When it never does, the last shot is left in the temporary folder.
    bool shows(const e2e::Image& screen, int k, e2e::Image* shot, Found* at) {
        const bool shown = xw::wait_until(
            [&] {
                *shot = root_shot(x);
                *at = find_screen(*shot, screen, k);
                return at->ok && first_text_row(*shot, at->x, at->y + below(k)) >= 0;
            },
            std::chrono::seconds(60));
        if (!shown) keep(*shot, k);
        return shown;
    }

    void keep(const e2e::Image& shot, int k) const {
        const std::string name = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                 std::string("/term-screen-") + std::to_string(::getpid()) +
                                 "-" + std::to_string(k) + "x.ppm";
        if (std::FILE* f = std::fopen(name.c_str(), "wb")) {
            std::fprintf(f, "P6 %d %d 255\n", shot.width, shot.height);
            for (const std::uint32_t c : shot.rgb) {
                const unsigned char p[3] = {static_cast<unsigned char>(c >> 16),
                                            static_cast<unsigned char>(c >> 8),
                                            static_cast<unsigned char>(c)};
                std::fwrite(p, 1, 3, f);
            }
            std::fclose(f);
            std::fprintf(stderr, "last shot: %s\n", name.c_str());
        }
    }

    // The terminal's window, found by its class's instance name (its title is
    // plotview's while it runs), given the keyboard focus (as a click would)
    // and then the keys.
    void type(const std::string& key) { xdotool({"windowfocus", "--sync", "%1", "key", key}); }
    void resize(int width, int height) {
        xdotool({"windowsize", "--sync", "%1", std::to_string(width), std::to_string(height)});
    }
    void xdotool(const std::vector<std::string>& command) {
        int status = 0;
        run_xdotool(command, &status);
        ASSERT_EQ(status, 0);
    }
    std::string run_xdotool(const std::vector<std::string>& command, int* status) {
        std::vector<std::string> argv = {"xdotool", "search", "--sync", "--classname", title};
        argv.insert(argv.end(), command.begin(), command.end());
        return x.run(argv, status);
    }
    // Whether the terminal's window gets the title within the time.
    bool titled(const std::string& want) {
        return xw::wait_until(
            [&] {
                int status = 0;
                return run_xdotool({"getwindowname", "%1"}, &status) == want + "\n" && status == 0;
            },
            std::chrono::seconds(30));
    }
    const std::string title = "plotview-term-test";

    bool ended() {
        return xw::wait_until([&] { return sb.exists("status.txt"); }, std::chrono::seconds(30)) &&
               sb.read("status.txt") == "0\n";
    }
};

// The screens the two pages must show, from the stand-in copier.
struct Pages {
    e2e::Image one, two;
};
Pages expected_pages() {
    e2e::Sandbox sb;
    return {sb.screen_of(page_one), sb.screen_of(page_two)};
}

void check_pages(TerminalRun& t, int cell_h_max) {
    const Pages want = expected_pages();
    e2e::Image shot;
    Found at;
    ASSERT_TRUE(t.shows(want.one, 1, &shot, &at)) << "the first page at 1x";
    // The prompt on the line below the picture.
    EXPECT_LT(first_text_row(shot, at.x, at.y + below(1)) - (at.y + 400), cell_h_max);
    t.type("Return");
    Found at2;
    ASSERT_TRUE(t.shows(want.two, 1, &shot, &at2)) << "the second page in place of the first";
    EXPECT_EQ(at2.x, at.x);
    EXPECT_EQ(at2.y, at.y);
}

TEST(TermScreen, XtermVt340ShowsEachPagePixelForPixel) {
    TerminalRun t;
    // Sixel images up to 2000 pixels (xterm's default is 1000 x 1000, which
    // the picture keeps to when the terminal says so).
    t.start({"xterm", "-ti", "vt340", "-xrm", "XTerm*numColorRegisters: 256", "-xrm",
             "XTerm*maxGraphicSize: 2000x2000", "-geometry",
             "120x40+0+0", "-T", "xterm-own-title", "-name", "plotview-term-test", "-e"},
            {});
    // The file and its page in the terminal's title, while the run shows them.
    EXPECT_TRUE(t.titled("plotview: both.plt, page 1"));
    check_pages(t, 2 * 13);  // xterm's fixed font: 6 x 13 cells
    EXPECT_TRUE(t.titled("plotview: both.plt, page 2"));
    // A larger window: the picture is drawn again, still at 1x (xterm does
    // not report the limit it was given, so the picture keeps to its default
    // of 1000 x 1000, which 2x is over).
    t.resize(1400, 1000);
    e2e::Image shot;
    Found at;
    ASSERT_TRUE(t.shows(expected_pages().two, 1, &shot, &at)) << "redrawn at 1x";
    t.type("e");
    EXPECT_TRUE(t.ended());
    EXPECT_EQ(t.sb.read("err.txt"), "");
    EXPECT_TRUE(t.titled("xterm-own-title"));  // given back at the end
}

// xterm with its default resources, maximised on a 1920 x 1080 screen: it
// reports no sixel limit and drops any image over 1000 x 1000, so the
// picture keeps within that (1x here, where the cells would take 2x).
TEST(TermScreen, XtermVt340WithItsDefaultsMaximisedShowsThePicture) {
    TerminalRun t(1920, 1080, xw::XServer::Wm::openbox);
    t.start({"xterm", "-ti", "vt340", "-maximized", "-name", "plotview-term-test", "-e"}, {});
    e2e::Image shot;
    Found at;
    ASSERT_TRUE(t.shows(expected_pages().one, 1, &shot, &at)) << "the first page at 1x";
    EXPECT_GT(shot.width, 1280 + at.x);  // room for 2x across, had the limit allowed it
    t.type("Return");
    t.type("e");
    EXPECT_TRUE(t.ended());
    EXPECT_EQ(t.sb.read("err.txt"), "");
}

TEST(TermScreen, KittyShowsEachPagePixelForPixel) {
    TerminalRun t;
    t.start({"kitty", "--config", "NONE", "-o", "remember_window_size=no", "-o",
             "initial_window_width=1000", "-o", "initial_window_height=700", "-o", "font_size=10",
             "--title", "plotview-term-test", "--name", "plotview-term-test"},
            {"LIBGL_ALWAYS_SOFTWARE=1"});
    check_pages(t, 2 * 30);
    t.type("e");
    EXPECT_TRUE(t.ended());
    EXPECT_EQ(t.sb.read("err.txt"), "");
}

}  // namespace
