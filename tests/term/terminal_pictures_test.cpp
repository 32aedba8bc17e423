// The README's pictures of the terminal view, taken by tools/terminal_pictures.sh:
// xterm -ti vt340 showing the bundled chart as a sixel picture, and the same run
// inside tmux, in symbols. The sixel picture holds the program's screen pixel for
// pixel with the prompt below it; taken again, both are the committed pictures,
// and tmux's pane behind the second is the chart's symbol picture with the line
// that names tmux's setting, every cell of it lit in the picture where it shows
// a character. Relies on xterm's 6 x 13 bitmap font (every character but the
// space lights a pixel), Xvfb, xterm, tmux and netpbm; limits: black ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "term_support.h"

namespace {

// xterm's cells in the pictures: 6 x 13 pixels from 3 in (the window's
// border and xterm's inner border).
constexpr int cell_w = 6, cell_h = 13, inset = 3;
const std::string images = SOURCE_DIR "/docs/images/";
const std::string prompt = "    Press  <e> for exit  <c> for hard-copy ";
const std::string hint =
    "plotview: tmux passes no sixel picture on (allow-passthrough is off): tmux set -g "
    "allow-passthrough on shows it; drawing symbols";

int rows_of(const e2e::Image& shot) { return (shot.height - 2 * inset) / cell_h; }
int cols_of(const e2e::Image& shot) { return (shot.width - 2 * inset) / cell_w; }

bool lit(const e2e::Image& shot, int col, int row) {
    for (int y = 0; y < cell_h; ++y)
        for (int x = 0; x < cell_w; ++x)
            if (shot.at(inset + col * cell_w + x, inset + row * cell_h + y) != 0) return true;
    return false;
}

std::string text_of(const std::vector<termtest::Cell>& row) {
    std::string text;
    for (const termtest::Cell& c : row) text.push_back(c.ch < 0x80 ? static_cast<char>(c.ch) : '#');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The cells of rows first.. of the picture that are lit where cells (its rows
// from first on; rows past its end blank) shows nothing, or dark where it
// shows a character; the cursor's cell, a solid block, must be lit.
std::vector<std::string> lit_faults(const e2e::Image& shot, const termtest::Cells& cells, int first,
                                    int rows, int cursor_col, int cursor_row) {
    std::vector<std::string> faults;
    for (int row = first; row < first + rows; ++row)
        for (int col = 0; col < cols_of(shot); ++col) {
            const termtest::Cell& c =
                cells.at(static_cast<std::size_t>(col), static_cast<std::size_t>(row - first));
            const bool shows = (c.ch != U' ' && c.ch != 0x2800) || c.bg > 0 ||
                               (col == cursor_col && row == cursor_row);
            if (shows != lit(shot, col, row))
                faults.push_back("cell " + std::to_string(col) + "," + std::to_string(row) +
                                 (shows ? " dark" : " lit"));
        }
    return faults;
}

// The chart's screen as plotview -T png draws it.
e2e::Image chart_screen(const e2e::Sandbox& sb) {
    EXPECT_EQ(sb.run({"-T", "png", "-o", "chart.png", EXAMPLES_DIR "/chart.plt"}, "").status, 0);
    return e2e::read_png(sb.path("chart.png"));
}

TEST(TerminalPictures, SixelPictureHoldsTheScreenWithThePromptBelow) {
    e2e::Sandbox sb;
    const e2e::Image kept = e2e::read_png(images + "terminal-sixel.png");
    const e2e::Image screen = chart_screen(sb);
    const auto places = e2e::places_of(kept, screen);
    ASSERT_EQ(places.size(), 1u) << "docs/images/terminal-sixel.png does not hold the chart's screen: "
                                    "run tools/terminal_pictures.sh";
    EXPECT_EQ(places[0], std::make_pair(inset, inset));
    // Nothing beside the picture; below it (640 x 402, whole sixel bands) the
    // prompt's row and the cursor after it, then blank rows.
    for (int y = inset; y < inset + 402; ++y)
        for (int x = inset + 640; x < kept.width - inset; ++x)
            ASSERT_EQ(kept.at(x, y), 0u) << x << "," << y;
    const int text_row = (402 + cell_h - 1) / cell_h;
    const std::vector<std::string> faults =
        lit_faults(kept, termtest::cells_of(prompt), text_row, rows_of(kept) - text_row,
                   static_cast<int>(prompt.size()), text_row);
    EXPECT_TRUE(faults.empty()) << faults.size() << " cells unlike the prompt, first "
                                << (faults.empty() ? "" : faults[0]);
}

TEST(TerminalPictures, RetakenPicturesEqualTheCommittedOnes) {
    if (termtest::sh("for p in Xvfb xterm tmux xdotool xwd xwdtopnm pnmtopng; do command -v $p; done "
                     ">/dev/null") != 0)
        GTEST_SKIP() << "needs Xvfb, xterm, tmux, xdotool, xwd (x11-apps) and netpbm";
    e2e::Sandbox sb;
    const std::string build = std::filesystem::path(PLOTVIEW_BIN).parent_path();
    ASSERT_EQ(termtest::sh("'" SOURCE_DIR "/tools/terminal_pictures.sh' '" + build + "' '" + sb.dir() +
                           "' '" + sb.path("pane.txt") + "' >/dev/null 2>'" + sb.path("err") + "'"),
              0)
        << sb.read("err");
    for (const char* name : {"terminal-sixel.png", "terminal-tmux.png"}) {
        const e2e::Image kept = e2e::read_png(images + name);
        const e2e::Image taken = e2e::read_png(sb.path(name));
        EXPECT_EQ(termtest::mismatches(kept, taken), 0)
            << "docs/images/" << name
            << " is not what the terminal shows: run tools/terminal_pictures.sh";
    }

    // The pane photographed (the rows above tmux's status line): the chart's
    // symbol picture for its width and its rows but the three kept for the
    // text and the one for the line naming tmux's setting; that line; the prompt.
    const termtest::Cells pane = termtest::cells_of(sb.read("pane.txt"));
    int hint_row = -1;
    for (std::size_t row = 0; row < pane.rows.size(); ++row)
        if (text_of(pane.rows[row]) == hint) hint_row = static_cast<int>(row);
    ASSERT_GT(hint_row, 20) << sb.read("pane.txt");
    ASSERT_GT(pane.rows.size(), static_cast<std::size_t>(hint_row + 1));
    EXPECT_EQ(text_of(pane.rows[hint_row + 1]) + " ", prompt);
    const e2e::Image kept = e2e::read_png(images + "terminal-tmux.png");
    const int pane_rows = rows_of(kept) - 1, picture_rows = pane_rows - 3 - 1;
    const termtest::Cells want = termtest::cells_of(
        termtest::output_of(std::string(TERM_PRINT) + " '" EXAMPLES_DIR "/chart.plt' symbols " +
                            std::to_string(cols_of(kept)) + " " + std::to_string(picture_rows) + " " +
                            std::to_string(cell_w) + " " + std::to_string(cell_h) + " 2>/dev/null"));
    ASSERT_GE(want.rows.size(), static_cast<std::size_t>(hint_row));
    int unlike = 0, shown = 0;
    for (int row = 0; row < hint_row; ++row)
        for (std::size_t col = 0; col < std::max(want.cols(), pane.cols()); ++col) {
            const termtest::Cell& a = pane.at(col, static_cast<std::size_t>(row));
            const termtest::Cell& b = want.at(col, static_cast<std::size_t>(row));
            // The ground black either way (capture-pane leaves out trailing
            // black cells); a space's foreground unseen.
            unlike += a.ch != b.ch || (a.ch != U' ' && a.fg != b.fg) ||
                      std::max(a.bg, 0L) != std::max(b.bg, 0L);
            shown += a.ch != U' ';
        }
    EXPECT_EQ(unlike, 0) << "cells of the pane unlike the chart's symbol picture";
    EXPECT_GT(shown, 1000);
    // The committed picture lights the cells the pane shows (the status
    // line below the pane aside).
    const std::vector<std::string> faults =
        lit_faults(kept, pane, 0, pane_rows, static_cast<int>(prompt.size()), hint_row + 1);
    EXPECT_TRUE(faults.empty()) << faults.size() << " cells unlike the pane, first "
                                << (faults.empty() ? "" : faults[0]);
}

}  // namespace
