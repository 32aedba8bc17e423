// Runs without a window, each beside its own Xvfb: asked for, no display,
// SDL2 missing or broken, and a display that takes the connection but never
// answers; keys come from standard input alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "held_display.h"
#include "window_expect.h"
#include "window_runs.h"
#include "window_support.h"

using namespace xw;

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

// SDL2 is loaded only when the window opens: a library that is missing (the
// loader's test hook PLOTVIEW_TEST_MISSING_LIBS), under its name that cannot
// be loaded, or lacks functions, leaves the run headless with one note that
// names the Debian package, not the dynamic loader's text.
struct WithoutLibrary {
    const char* name;
    const char* note;  // after "plotview: no window: libSDL2-2.0.so.0 "
};
const WithoutLibrary without_library[] = {
    {"Missing", "is not installed (Debian package libsdl2-2.0-0)\n"},
    {"Unloadable", "cannot be loaded (file too short): reinstall the Debian package libsdl2-2.0-0\n"},
    {"LacksFunctions", "lacks SDL_"},
};
class WindowWithoutLibrary : public testing::TestWithParam<WithoutLibrary> {};

TEST_P(WindowWithoutLibrary, RunsHeadlessWithOneNote) {
    xw::XServer x(1920, 1080);
    Sandbox sb;
    sb.write("plot.plt", colour_plot);
    const std::string kind = GetParam().name;
    std::vector<std::string> env = {"LD_LIBRARY_PATH=" PLOTVIEW_FAKE_SDL_DIR};
    if (kind == "Unloadable") {
        sb.write("libSDL2-2.0.so.0", "not a library\n");
        env = {"LD_LIBRARY_PATH=" + sb.dir()};
    } else if (kind == "Missing") {
        env = {"PLOTVIEW_TEST_MISSING_LIBS=libSDL2-2.0.so.0"};
    }
    xw::Run run(sb, {"plot.plt"}, x.display(), env);
    EXPECT_EQ(run.wait(60s), 0) << run.err();
    EXPECT_EQ(run.out(), end_prompt);
    EXPECT_EQ(x.find_window(title, 0ms), 0u);
    const std::string err = run.err();
    const std::string note = std::string("plotview: no window: libSDL2-2.0.so.0 ") + GetParam().note;
    EXPECT_EQ(err.rfind(note, 0), 0u) << err;
    if (kind == "LacksFunctions") {
        EXPECT_NE(err.find("(SDL 2.0.18 or later is needed: Debian package libsdl2-2.0-0)\n"),
                  std::string::npos) << err;
    }
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

INSTANTIATE_TEST_SUITE_P(Window, WindowWithoutLibrary, testing::ValuesIn(without_library),
                         [](const testing::TestParamInfo<WithoutLibrary>& i) {
                             return std::string(i.param.name);
                         });

// ---- A display that never answers ---------------------------------------------------

// A display that accepts the connection and then never answers.
TEST(Window, DisplayThatNeverAnswersGivesAHeadlessRunAfterTheLimit) {
    xw::HeldDisplay silent;
    ASSERT_FALSE(silent.display().empty()) << "no free display number with /tmp/.X11-unix";
    Sandbox sb;
    sb.write("plot.plt", colour_plot);
    Terminal term;
    ASSERT_GE(term.slave, 0);
    // A quarter of the usual limit: nothing answers later.
    xw::Run run(sb, {"plot.plt"}, silent.display(), {"PLOTVIEW_TIME_DIVISOR=4"}, term.slave);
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

