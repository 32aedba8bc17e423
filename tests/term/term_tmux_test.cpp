// The terminal picture inside tmux: coloured symbols read back by capture-pane -e;
// and sixel through GNU screen's passthrough. Relies on tmux on a private socket,
// screen on a pty, the term tests' cell reader; limits: the eight palette colours.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "term_support.h"

namespace {

using termtest::output_of;

TEST(TermTmux, EverySinglePixelLineShowsInItsColour) {
    e2e::Sandbox sb;
    // Pens J1..J7: white, yellow, cyan, green, magenta, red, blue. Cyan is
    // vertical, green horizontal; the others slant.
    sb.write("lines.plt",
             "J2\nM100,100\nD2400,1700\nJ3\nM1250,50\nD1250,1750\nJ4\nM50,900\nD2450,900\n"
             "J5\nM300,300\nD600,1500\nJ6\nM2000,100\nD1500,1700\nJ7\nM100,1700\nD900,1300\n");
    sb.write("run.sh", std::string("unset DISPLAY\nexport LANG=C.UTF-8\n\"") + PLOTVIEW_BIN +
                           "\" lines.plt 2>err.txt\necho $? > status.tmp && mv status.tmp status.txt\n"
                           "exec sleep 600\n");
    const termtest::TmuxSession tmux("symbols", "/dev/null", 200, 60, sb.dir(),
                                     "env -u SDL_VIDEODRIVER sh run.sh");
    ASSERT_TRUE(tmux.started());
    const std::string screen = tmux.wait_for("Press  <e> for exit");  // the prompt's bytes, as tmux shows them
    ASSERT_NE(screen.find("Press  <e> for exit"), std::string::npos) << screen;
    // The cells, the prompt's row and, per colour, the cells its symbols take.
    const termtest::Cells cells = termtest::cells_of(screen);
    std::map<long, std::vector<std::pair<int, int>>> at;
    int prompt_row = -1, last_picture_row = -1;
    for (int row = 0; row < static_cast<int>(cells.rows.size()); ++row) {
        std::string text;
        for (const termtest::Cell& c : cells.rows[row]) text.push_back(c.ch < 0x80 ? static_cast<char>(c.ch) : '#');
        if (text.find("Press  <e>") != std::string::npos) {
            prompt_row = row;
            continue;
        }
        for (int col = 0; col < static_cast<int>(cells.rows[row].size()); ++col) {
            const termtest::Cell& c = cells.rows[row][col];
            if (c.ch == U' ') continue;
            at[c.fg].push_back({row, col});
            last_picture_row = row;
        }
    }
    // The prompt on the text screen below the picture.
    EXPECT_GT(prompt_row, last_picture_row);
    EXPECT_LE(prompt_row, last_picture_row + 3);
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
    for (const auto& [row, col] : at[0xFFFFFF]) {  // the white frame spans the picture
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        left = std::min(left, col);
        right = std::max(right, col);
    }
    ASSERT_GT(bottom - top, 10);
    for (const long fg : {0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF})
        EXPECT_GE(at[fg].size(), 5u) << "colour " << std::hex << fg;
    // The horizontal green line: one row, nearly the frame's width, every
    // column of it lit.
    std::map<int, int> green_rows, cyan_cols;
    for (const auto& [row, col] : at[0x00FF00]) ++green_rows[row];
    for (const auto& [row, col] : at[0x00FFFF]) ++cyan_cols[col];
    ASSERT_FALSE(green_rows.empty());
    ASSERT_FALSE(cyan_cols.empty());
    EXPECT_LE(green_rows.size(), 2u);
    EXPECT_GE(green_rows.begin()->second + green_rows.rbegin()->second, (right - left) * 8 / 10);
    EXPECT_LE(cyan_cols.size(), 2u);
    EXPECT_GE(cyan_cols.begin()->second + cyan_cols.rbegin()->second, (bottom - top) * 8 / 10);
    ASSERT_TRUE(tmux.send_keys("e"));
    for (int tries = 0; tries < 600 && !sb.exists("status.txt"); ++tries) ::usleep(50000);
    EXPECT_EQ(sb.read("status.txt"), "0\n");
    EXPECT_EQ(sb.read("err.txt"), "");
}

// Runs GNU screen on a pty of 120 x 40 cells, with the run script in its
// window; its terminal's bytes until the script has written status.txt and
// screen has ended. keys are typed once `typed_after` has been seen.
std::string through_screen(const e2e::Sandbox& sb, const std::string& typed_after,
                           const std::string& keys) {
    ::mkdir(sb.path("screens").c_str(), 0700);
    winsize size{40, 120, 0, 0};
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (::chdir(sb.dir().c_str()) != 0) ::_exit(126);
        const std::string home = "HOME=" + sb.dir(), dir = "SCREENDIR=" + sb.path("screens"),
                          plotview = std::string("PLOTVIEW=") + PLOTVIEW_BIN;
        const char* argv[] = {"screen", "-q", "-c", "/dev/null", "sh", "run.sh", nullptr};
        const char* envp[] = {"TERM=xterm", "PATH=/usr/bin:/bin", home.c_str(), dir.c_str(),
                              plotview.c_str(), "PLOTVIEW_TERM=sixel", "LANG=C.UTF-8", nullptr};
        ::execve("/usr/bin/screen", const_cast<char**>(argv), const_cast<char**>(envp));
        ::_exit(127);
    }
    std::string out;
    bool typed = false;
    for (int waited = 0; waited < 30000;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            waited += 100;
            continue;
        }
        char buf[65536];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;  // screen has ended
        out.append(buf, static_cast<std::size_t>(n));
        if (!typed && out.find(typed_after) != std::string::npos) {
            typed = ::write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
        }
    }
    ::close(master);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return out;
}

// PLOTVIEW_TERM=sixel inside GNU screen (STY set): the image reaches the
// terminal outside screen whole, pixel for pixel, in screen's passthrough.
TEST(TermScreenPassthrough, SixelReachesTheOuterTerminal) {
    e2e::Sandbox sb;
    const std::string plot = "J2\nM100,100\nD2400,1700\nJ3\nM1250,50\nD1250,1750\nJ4\nM50,900\nD2450,900\n";
    sb.write("one.plt", plot);
    sb.write("run.sh", "unset DISPLAY SDL_VIDEODRIVER\n\"$PLOTVIEW\" one.plt 2>err.txt\n"
                       "echo $? > status.tmp && mv status.tmp status.txt\n");
    const std::string out = through_screen(sb, "Press  <e> for exit", "e");
    EXPECT_EQ(sb.read("status.txt"), "0\n");
    EXPECT_EQ(sb.read("err.txt"), "");
    EXPECT_EQ(out.find("\x1bPtmux;"), std::string::npos);
    const std::vector<std::string> images = termtest::sixel_images(out);
    ASSERT_EQ(images.size(), 1u) << "the outer terminal got no whole sixel image";
    const e2e::Image got = termtest::decode_sixel(sb, images[0]);
    termtest::draw_plot(plot);
    const e2e::Image want = termtest::screen_at(gfx::screen(), 1);
    ASSERT_EQ(got.width, 640);
    ASSERT_GE(got.height, 400);
    long wrong = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) wrong += got.at(x, y) != want.at(x, y);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
