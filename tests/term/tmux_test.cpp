// The symbol picture through a real terminal emulator: tmux runs a program
// that prints it, and capture-pane -e -p gives back each cell with its SGR
// colours. Every line of the fixture must show, in its own ANSI colour.
#include <gtest/gtest.h>

#include <sstream>

#include "term_support.h"

namespace {

using termtest::TempDir;

struct Shown {
    termtest::Cells cells;
    int cols = 0, rows = 0, dots_w = 0, dots_h = 0;
};

// Runs term_print in a detached tmux session of 100 x 40 cells and captures
// the pane once the program has signalled that it printed.
Shown through_tmux(const TempDir& dir, const std::string& args) {
    const std::string tmux = "env -u TMUX tmux -u -f /dev/null -S '" + dir.path("sock") + "'";
    const std::string inner = std::string(TERM_PRINT) + " '" + SOURCE_DIR "/tests/term/lines.plt' " +
                              args + " 2>'" + dir.path("dims") + "'; " + tmux +
                              " wait-for -S printed; cat";
    std::string quoted;  // inner in single quotes for the shell tmux starts
    for (char c : inner) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    EXPECT_EQ(termtest::sh(tmux + " new-session -d -x 100 -y 40 '" + quoted + "'"), 0);
    EXPECT_EQ(termtest::sh("timeout 60 " + tmux + " wait-for printed"), 0);
    EXPECT_EQ(termtest::sh(tmux + " capture-pane -e -p > '" + dir.path("pane") + "'"), 0);
    termtest::sh(tmux + " kill-server");
    Shown s;
    s.cells = termtest::cells_of(termtest::read_file(dir.path("pane")));
    std::istringstream dims(termtest::read_file(dir.path("dims")));
    dims >> s.cols >> s.rows >> s.dots_w >> s.dots_h;
    return s;
}

TEST(TmuxSymbols, EveryLineShowsInItsAnsiColourAndNoLitBlockIsBlank) {
    // The fixture's screen, drawn in process for the block check.
    const std::string plot = termtest::read_file(SOURCE_DIR "/tests/term/lines.plt");
    struct Case {
        const char* args;
        bool braille;
    };
    for (const Case c : {Case{"symbols 98 36", true}, Case{"symbols 98 36 halfblocks", false},
                         Case{"symbols 98 36 9 18 truecolor", true},
                         Case{"symbols 60 15", true}}) {
        SCOPED_TRACE(c.args);
        TempDir dir;
        const Shown s = through_tmux(dir, c.args);
        ASSERT_GT(s.rows, 0);
        ASSERT_GT(s.dots_w, 0);
        EXPECT_LE(s.cells.rows.size(), static_cast<std::size_t>(s.rows + 1));
        // The same screen here: term_print's fresh run of the same file.
        termtest::draw_plot(plot);
        std::vector<std::string> faults;
        EXPECT_EQ(termtest::symbol_faults(gfx::screen(), s.cells, c.braille, s.dots_w, s.dots_h,
                                          &faults),
                  0)
            << (faults.empty() ? "" : faults[0]);
        // Each pen's colour (and the white frame) is on the pane.
        for (long rgb : {0xFF0000L, 0x0000FFL, 0x00FF00L, 0xFF00FFL, 0x00FFFFL, 0xFFFF00L,
                         0xFFFFFFL}) {
            int n = 0;
            for (const auto& row : s.cells.rows)
                for (const termtest::Cell& cell : row)
                    n += c.braille ? cell.ch != U' ' && cell.fg == rgb
                                   : (cell.ch == 0x2580 && cell.fg == rgb) || cell.bg == rgb;
            EXPECT_GT(n, 0) << std::hex << rgb;
        }
    }
}

}  // namespace
