// sixel asked for inside tmux: with tmux's allow-passthrough off (its default)
// the picture is drawn in symbols and one line names the setting; with it on,
// the image goes through to the terminal outside and nothing is said.
// Relies on tmux on a private socket and the term tests' cell reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "e2e_support.h"
#include "term_support.h"

namespace {

using termtest::output_of;

struct PassthroughCase {
    const char* name;
    const char* config;  // tmux's configuration file
    bool symbols;        // drawn in symbols, with the line
};

class TmuxPassthrough : public ::testing::TestWithParam<PassthroughCase> {};

TEST_P(TmuxPassthrough, DecidesBetweenSixelAndSymbols) {
    const PassthroughCase& c = GetParam();
    e2e::Sandbox sb;
    sb.write("lines.plt", "J2\nM100,100\nD2400,1700\nJ4\nM50,900\nD2450,900\n");
    sb.write("tmux.conf", c.config);
    sb.write("run.sh", std::string("unset DISPLAY\nexport LANG=C.UTF-8 PLOTVIEW_TERM=sixel\n\"") +
                           PLOTVIEW_BIN +
                           "\" lines.plt 2>err.txt\necho $? > status.tmp && mv status.tmp status.txt\n"
                           "exec sleep 600\n");
    const termtest::TmuxSession tmux("pass", sb.path("tmux.conf"), 160, 50, sb.dir(),
                                     "env -u SDL_VIDEODRIVER sh run.sh");
    ASSERT_TRUE(tmux.started());
    const std::string screen = tmux.wait_for("Press  <e> for exit");
    ASSERT_NE(screen.find("Press  <e> for exit"), std::string::npos) << screen;
    // The cells above the prompt that show something.
    const termtest::Cells cells = termtest::cells_of(screen);
    int shown = 0;
    for (const auto& row : cells.rows) {
        bool prompt = false;
        for (const termtest::Cell& cell : row) prompt |= cell.ch == U'<';
        if (prompt) break;
        for (const termtest::Cell& cell : row) shown += cell.ch != U' ';
    }
    ASSERT_TRUE(tmux.send_keys("e"));
    for (int tries = 0; tries < 600 && !sb.exists("status.txt"); ++tries) ::usleep(50000);
    EXPECT_EQ(sb.read("status.txt"), "0\n");
    if (c.symbols) {
        EXPECT_GT(shown, 100);
        EXPECT_EQ(sb.read("err.txt"),
                  "plotview: tmux passes no sixel picture on (allow-passthrough is off): tmux set -g "
                  "allow-passthrough on shows it; drawing symbols\n");
    } else {
        EXPECT_EQ(shown, 0);  // the image went past tmux, to a terminal outside (none here)
        EXPECT_EQ(sb.read("err.txt"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TmuxPassthrough,
    ::testing::Values(PassthroughCase{"OffByDefault", "", true},
                      PassthroughCase{"OffAsSet", "set -g allow-passthrough off\n", true},
                      PassthroughCase{"On", "set -g allow-passthrough on\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
