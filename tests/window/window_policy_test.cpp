// The window's choices from its surroundings, in process: which video
// drivers SDL may try, the scale for a desktop, and the title in the forms
// X clients read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/msg.h"
#include "window/window_policy.h"

namespace {

TEST(WindowPolicy, VideoDriversOnlyThoseThatCanWork) {
    struct Case {
        const char *display, *wayland, *runtime, *requested, *want;
    } cases[] = {
        {":0", nullptr, nullptr, nullptr, "x11"},
        {":0", "wayland-0", "/run/user/1000", nullptr, "x11,wayland"},
        // Wayland's relative socket name needs the runtime folder.
        {":0", "wayland-0", nullptr, nullptr, "x11"},
        {":0", "wayland-0", "relative", nullptr, "x11"},
        {nullptr, "wayland-0", nullptr, nullptr, ""},
        {nullptr, "/tmp/wl.sock", nullptr, nullptr, "wayland"},
        {nullptr, "wayland-1", "/run/user/0", nullptr, "wayland"},
        {"", "", "/run/user/0", nullptr, ""},
        {nullptr, nullptr, nullptr, nullptr, ""},
        // A request is the user's: passed on as it is.
        {nullptr, nullptr, nullptr, "wayland", "wayland"},
        {":0", nullptr, nullptr, "kmsdrm", "kmsdrm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win::video_drivers(c.display, c.wayland, c.runtime, c.requested), c.want)
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
            << (c.runtime ? c.runtime : "-");
}

TEST(WindowPolicy, LargestWholeScaleWithinNinetyPercentOfTheDesktop) {
    struct Case {
        int w, h, deco_w, deco_h, k;
    } cases[] = {
        {1024, 768, 0, 0, 1},  {1280, 800, 0, 0, 1},   {1920, 1080, 0, 0, 2},
        {1920, 1080, 2, 25, 2}, {2560, 1440, 0, 0, 3}, {3840, 2160, 0, 0, 4},
        {3840, 2160, 2, 40, 4}, {640, 400, 0, 0, 1},   {0, 0, 0, 0, 1},
        // Exactly 90 %: 1422 x 0.9 = 1280 (rounded down) is not enough for 2x.
        {1423, 1000, 0, 0, 2}, {1422, 1000, 0, 0, 1},
        // The decorations count: 889 x 0.9 = 800.1 fits 2x, a 25-pixel title bar does not.
        {1920, 889, 0, 0, 2},  {1920, 889, 0, 25, 1},
        {7680, 4320, 0, 0, 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win::desktop_scale(c.w, c.h, c.deco_w, c.deco_h), c.k)
            << c.w << "x" << c.h << " +" << c.deco_w << "x" << c.deco_h;
}

TEST(WindowPolicy, TitleTextShowsWhatIsNotUtf8AsQuestionMarks) {
    const std::string prefix = "plotview \xE2\x80\x94 ";
    EXPECT_EQ(win::title_text("plot.plt"), prefix + "plot.plt");
    EXPECT_EQ(win::title_text("caf\xC3\xA9.plt"), prefix + "caf\xC3\xA9.plt");
    EXPECT_EQ(win::title_text("a\xFF" "b"), prefix + "a?b");
    EXPECT_EQ(win::title_text("a\nb\x7F"), prefix + "a?b?");
    EXPECT_EQ(win::title_text("\xC0\x80"), prefix + "??");          // overlong NUL
    EXPECT_EQ(win::title_text("\xC2\x85x"), prefix + "??x");        // C1 control
    EXPECT_EQ(win::title_text("\xE2\x82"), prefix + "??");          // cut short
}

TEST(WindowPolicy, IcccmTitleIsLatin1OrCompoundText) {
    bool latin1 = false;
    EXPECT_EQ(win::icccm_title("plotview", &latin1), "plotview");
    EXPECT_TRUE(latin1);
    EXPECT_EQ(win::icccm_title("caf\xC3\xA9", &latin1), "caf\xE9");
    EXPECT_TRUE(latin1);
    // Xlib's own compound text for this title, as a UTF-8 locale writes it.
    EXPECT_EQ(win::icccm_title("plotview \xE2\x80\x94 plot.plt", &latin1),
              "plotview \x1b%G\xE2\x80\x94\x1b%@ plot.plt");
    EXPECT_FALSE(latin1);
    EXPECT_EQ(win::icccm_title("\xE2\x80\x94\xC3\xA9\xE2\x82\xAC", &latin1),
              "\x1b%G\xE2\x80\x94\x1b%@\xE9\x1b%G\xE2\x82\xAC\x1b%@");
    EXPECT_FALSE(latin1);
}

// Rows of 8 characters, at most 3 of them: short lines as they are, longer
// ones cut into rows, the longest with their first row's start, "..." and
// their end.
TEST(WindowPolicy, NoteRowsWrapAndKeepTheEnd) {
    struct Case {
        std::string line;
        std::vector<std::string> rows;
    } cases[] = {
        {"", {""}},
        {"short", {"short"}},
        {"exactly8", {"exactly8"}},
        {"nine char", {"nine cha", "r"}},
        {"abcdefghijklmnopqrstuvwx", {"abcdefgh", "ijklmnop", "qrstuvwx"}},
        {"abcdefghijklmnopqrstuvwxy", {"abcde...", "jklmnopq", "rstuvwxy"}},
        {"plotview: printer /a/very/long/path: denied", {"plotv...", "ong/path", ": denied"}},
    };
    for (const auto& c : cases) EXPECT_EQ(win::note_rows(c.line, 8, 3), c.rows) << c.line;
    // One row: only the end shows.
    EXPECT_EQ(win::note_rows("0123456789", 4, 1), std::vector<std::string>{"6789"});
}

// The display's name in a message goes through the one escaper of names.
TEST(WindowPolicy, DisplayNameEscapedAsEveryName) {
    EXPECT_EQ(msg::shown(":0"), ":0");
    EXPECT_EQ(msg::shown("a\nb\x1b\\"), "a\\nb\\x1b\\\\");
}

}  // namespace
