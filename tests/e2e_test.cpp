// End to end: build/plotview run as a user would, keys piped in, the screen
// read back through the stand-in copier's snapshot.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "prompts.h"
#include "frame.h"

using e2e::Sandbox;

namespace {

const std::string& end_prompt = prompts::end;
const std::string& page_prompt = prompts::page;
constexpr std::uint32_t white = 0xFFFFFF, yellow = 0xFFFF00, cyan = 0x00FFFF, black = 0;

using frame::on_frame;

// True when the image shows only the frame.
bool frame_only(const e2e::Image& im) {
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            if (im.at(x, y) != (on_frame(x, y) ? white : black)) return false;
    return true;
}

}  // namespace

// A file that cannot be opened, named or typed: the message on stdout byte
// for byte, the reason on stderr, status 1, and nothing else happens (no
// screen, no keys read, no hard copy).
struct CannotOpen {
    const char* name;
    std::vector<std::string> args;
    std::string keys;
    std::string out, err;
};

class RunCannotOpen : public ::testing::TestWithParam<CannotOpen> {};

TEST_P(RunCannotOpen, SaysWhyWithStatus1) {
    const CannotOpen& c = GetParam();
    Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    std::filesystem::create_directory(sb.path("adir"));
    const auto r = sb.run(c.args, c.keys);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(sb.shot_count(), 0);
    EXPECT_FALSE(sb.exists("PRN"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunCannotOpen,
    ::testing::Values(
        CannotOpen{"Missing", {"nothing.plt"}, "ce", "Cannot open file (nothing.plt).\n",
                   "plotview: nothing.plt: No such file or directory\n"},
        CannotOpen{"MissingFolder", {"no/such.plt"}, "ce", "Cannot open file (no/such.plt).\n",
                   "plotview: no/such.plt: No such file or directory\n"},
        CannotOpen{"PathThroughAFile", {"plot.plt/x"}, "ce", "Cannot open file (plot.plt/x).\n",
                   "plotview: plot.plt/x: Not a directory\n"},
        CannotOpen{"Directory", {"adir"}, "ce", "Cannot open file (adir).\n",
                   "plotview: adir: Is a directory\n"},
        CannotOpen{"DirectoryWithSlash", {"adir/"}, "ce", "Cannot open file (adir/).\n",
                   "plotview: adir/: Is a directory\n"},
        CannotOpen{"TypedMissing", {}, "gone.plt\nce", prompts::name + "Cannot open file (gone.plt).\n",
                   "plotview: gone.plt: No such file or directory\n"},
        CannotOpen{"TypedDirectory", {}, "adir\nce", prompts::name + "Cannot open file (adir).\n",
                   "plotview: adir: Is a directory\n"},
        CannotOpen{"NothingTyped", {}, "", prompts::name + "Cannot open file ().\n",
                   "plotview: no file name given\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Run, NoWindowInAPipeKeepsTheBytesAndSaysNothing) {
    // A display driver is asked for but there is no display: no window, and
    // with standard output a file the bytes are today's, with nothing added.
    Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    const auto r = sb.run({"plot.plt"}, "e", {"SDL_VIDEODRIVER=x11"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, end_prompt + "e");
    EXPECT_EQ(r.err, "");
}

TEST(Run, NamePromptTakesTheFirstWordOfALine) {
    Sandbox sb;
    sb.write("plot.plt", "M100,100\nD100,100\n");
    // Blank lines are skipped; "extra" after the name is not read as keys
    // (its "e" would end the run before the hard copy).
    const auto r = sb.run({}, "\n   \n  plot.plt extra\nce");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, prompts::name + end_prompt + "ce");
    ASSERT_EQ(sb.shot_count(), 1);
    EXPECT_EQ(sb.shot(0).at(49, 361), yellow);
}

TEST(Run, EndPromptEchoesKeysAndOnlyLowerCaseCounts) {
    Sandbox sb;
    sb.write("plot.plt", "");
    const auto r = sb.run({"plot.plt"}, "xECq e");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, end_prompt + "xECq e");
    EXPECT_EQ(sb.shot_count(), 0);
    EXPECT_EQ(r.err, "");
}

TEST(Run, KeysRunningOutEndTheRun) {
    Sandbox sb;
    sb.write("plot.plt", "M1,1\n/\nD5,5\n");
    const auto at_end = sb.run({"plot.plt"}, "c");
    EXPECT_EQ(at_end.status, 0);
    EXPECT_EQ(at_end.out, page_prompt + "c");  // echoed while waiting for Return
    const auto at_prompt = sb.run({"plot.plt"}, "\n");
    EXPECT_EQ(at_prompt.status, 0);
    EXPECT_EQ(at_prompt.out, page_prompt + "\r\x1b[2J" + end_prompt);
}

// The stand-in copier appends to PLOTVIEW_PRN itself and ignores the
// descriptor it is handed: with a file device its page still comes before
// the eject.
TEST(Run, EveryHardCopyRunsTheCopierThenEjectsThePage) {
    Sandbox sb;
    sb.write("plot.plt", "J3\nM0,0\nD2500,1800\n");
    const auto r = sb.run({"plot.plt"}, "cxcce");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, end_prompt + "cxcce");
    EXPECT_EQ(sb.read("PRN"), "COPY0\r\fCOPY1\r\fCOPY2\r\f");
    ASSERT_EQ(sb.shot_count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sb.read("shots/mode-" + std::to_string(i)), "600\n");
        EXPECT_EQ(sb.shot(i).rgb, sb.shot(0).rgb);
    }
    // The snapshots are removed once the copier has ended.
    EXPECT_TRUE(std::filesystem::is_empty(sb.path("tmp")));
    EXPECT_EQ(r.err, "");
}

TEST(Run, CopierIsNeverTakenFromTheCurrentDirectory) {
    Sandbox sb;
    std::filesystem::remove(sb.path("bin/gcopym"));
    sb.write("gcopym", "#!/bin/sh\ntouch planted-ran\n");
    std::filesystem::permissions(sb.path("gcopym"), std::filesystem::perms::owner_all);
    sb.write("plot.plt", "");
    const auto r = sb.run({"plot.plt"}, "ce");
    EXPECT_EQ(r.status, 2);  // no copy was made
    EXPECT_FALSE(sb.exists("planted-ran"));
    EXPECT_EQ(sb.read("PRN"), "\r\f");  // the page is still ejected
    EXPECT_EQ(r.err, "plotview: gcopym: not found on PATH\n");
}

TEST(Run, CopierFoundWithDosSuffixAlongPath) {
    Sandbox sb;
    std::filesystem::rename(sb.path("bin/gcopym"), sb.path("bin/gcopym.EXE"));
    sb.write("plot.plt", "");
    sb.run({"plot.plt"}, "ce");
    EXPECT_EQ(sb.shot_count(), 1);
    EXPECT_EQ(sb.read("PRN"), "COPY0\r\f");
}

TEST(Run, EmptyFileAndUnknownCommandsShowOnlyTheFrame) {
    Sandbox sb;
    for (const char* plot : {"", "E1,2\nG\nk5\n9\n\tD5,5\nd100,100\n\n   \n"}) {
        e2e::Result r;
        EXPECT_TRUE(frame_only(sb.screen_of(plot, &r))) << plot;
        EXPECT_EQ(r.out, end_prompt + "ce");
        EXPECT_EQ(r.err, "");
    }
}

// Several files are shown in turn, each from a fresh start: what the first
// leaves (pen place, colour, text size and direction, an unfinished line) is
// not seen by the next, whose screen is the one it shows alone. A file that
// cannot be opened gives its lines and the run goes on; the status is the
// worst of the files'.
TEST(Run, SeveralFilesAreShownInTurnEachFromAFreshStart) {
    Sandbox sb;
    const std::string second = "I200,100\nPAB\nD300,300,\n";
    const e2e::Image alone = sb.screen_of(second);
    sb.write("first.plt", "J3\nM1000,1000\nS9\nQ1\nD1200,1200\nPXY\n/\nJ5\nM1500,400\nD1600,");
    sb.write("second.plt", second);
    // A last line without its line feed and fields takes the earlier line's:
    // in a file of its own, there are none.
    sb.write("third.plt", "D");
    const auto r = sb.run({"first.plt", "missing.plt", "second.plt", "third.plt", "missing.plt"},
                          "\rcecece");
    EXPECT_EQ(r.status, 1);
    const std::string missing = "Cannot open file (missing.plt).\n";
    EXPECT_EQ(r.out, page_prompt + "\r\x1b[2J" + end_prompt + "ce" + missing + end_prompt + "ce" +
                         end_prompt + "ce" + missing);
    const std::string why = "plotview: missing.plt: No such file or directory\n";
    EXPECT_EQ(r.err, why + why);
    ASSERT_EQ(sb.shot_count(), 4);  // screen_of's, then one for each file shown
    EXPECT_EQ(sb.shot(2).at(245, 179), black);  // nothing of the first file's (1000, 1000)
    EXPECT_TRUE(sb.shot(2).rgb == alone.rgb);
    EXPECT_FALSE(sb.shot(1).rgb == alone.rgb);
    EXPECT_TRUE(frame_only(sb.shot(3)));
}

// The status is the worst of the files': a hard copy that failed (2) is
// worse than a file that could not be opened (1), whichever came first.
TEST(Run, SeveralFilesEndWithTheWorstStatus) {
    Sandbox sb;
    sb.write("plot.plt", "D100,100\n");
    std::filesystem::remove(sb.path("bin/gcopym"));  // no copier: the hard copy fails
    EXPECT_EQ(sb.run({"plot.plt", "missing.plt"}, "cee").status, 2);
    EXPECT_EQ(sb.run({"missing.plt", "plot.plt"}, "cee").status, 2);
    EXPECT_EQ(sb.run({"missing.plt", "plot.plt"}, "e").status, 1);
    EXPECT_EQ(sb.run({"plot.plt", "plot.plt"}, "ee").status, 0);
}

TEST(Run, LastLineWithoutLineFeedRuns) {
    Sandbox sb;
    const auto im = sb.screen_of("M100,100\r\nD100,100");
    EXPECT_EQ(im.at(49, 361), yellow);
}

TEST(Run, PageBreakPromptsClearsAndKeepsPenAndColour) {
    Sandbox sb;
    sb.write("plot.plt", "J3\nM100,100\nD200,200\n/\nI-100,-100\n");
    const auto r = sb.run({"plot.plt"}, "ab\rce");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, page_prompt + "ab\r" + "\x1b[2J" + end_prompt + "ce");
    ASSERT_EQ(sb.shot_count(), 1);
    const auto im = sb.shot(0);
    // Only the relative line from (200, 200) back to (100, 100), in cyan.
    EXPECT_EQ(im.at(49, 361), cyan);
    EXPECT_EQ(im.at(71, 341), cyan);
    int drawn = 0;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) drawn += !on_frame(x, y) && im.at(x, y) != black;
    EXPECT_EQ(drawn, 71 - 49 + 1);
}

TEST(Run, LineFeedFromAPipeCountsAsReturn) {
    Sandbox sb;
    sb.write("plot.plt", "/\n/\n");
    const auto r = sb.run({"plot.plt"}, "\n\ne");
    EXPECT_EQ(r.out, page_prompt + "\r\x1b[2J" + page_prompt + "\r\x1b[2J" + end_prompt + "e");
}

TEST(Run, ReadErrorIsReportedOnStderr) {
    // The process's own memory opens as a file, and reading it from offset 0
    // (never mapped) fails with EIO.
    Sandbox sb;
    const auto r = sb.run({"/proc/self/mem"}, "e");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, end_prompt + "e");
    EXPECT_EQ(r.err, "plotview: /proc/self/mem: read error: Input/output error\n");
}

TEST(Run, HelpAndVersion) {
    Sandbox sb;
    const auto help = sb.run({"--help"}, "");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: plotview [FILE]"), std::string::npos);
    const auto version = sb.run({"--version"}, "");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("plotview ", 0), 0u);
}

TEST(Printer, CommandDeviceReceivesTheBytes) {
    Sandbox sb;
    sb.write("plot.plt", "");
    const auto r = sb.run({"plot.plt"}, "ce", {"PLOTVIEW_PRN=|cat >> printed"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sb.read("printed"), "\r\f");
}

TEST(Printer, DefaultDeviceIsPrnInTheCurrentDirectory) {
    Sandbox sb;
    sb.write("plot.plt", "");
    sb.write("bin/gcopym", "#!/bin/sh\n");
    const auto r = sb.run({"plot.plt"}, "cce", {"PLOTVIEW_PRN="});
    EXPECT_EQ(sb.read("PRN"), "\r\f\r\f");
}

TEST(Printer, UnwritableDeviceIsReportedAndTheRunGoesOn) {
    Sandbox sb;
    sb.write("plot.plt", "");
    sb.write("bin/gcopym", "#!/bin/sh\n");
    const auto r = sb.run({"plot.plt"}, "cce", {"PLOTVIEW_PRN=" + sb.path("no/such/dir/prn")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, end_prompt + "cce");
    const std::string line = "plotview: printer " + sb.path("no/such/dir/prn") +
                             ": No such file or directory\n";
    EXPECT_EQ(r.err, line + line);
}

TEST(Screen, FrameAndMappingThroughTheSnapshot) {
    Sandbox sb;
    const auto im = sb.screen_of("");
    EXPECT_EQ(im.width, 640);
    EXPECT_EQ(im.height, 400);
    EXPECT_TRUE(frame_only(im));
}

TEST(Screen, EdgeCoordinatesLandOnTheirPixels) {
    Sandbox sb;
    // x 2625 is column 601, y 1890 row 0, x -125 column 0, y -90 row 400 (off).
    const auto im = sb.screen_of("C\nM2625,1890\nD2625,1890\nM-125,0\nD-125,0\nM1000000,1000\nD1000000,1000\n");
    EXPECT_EQ(im.at(601, 0), white);
    EXPECT_EQ(im.at(0, 381), white);
    EXPECT_EQ(im.at(21964 - 640 * 34, 183), black);  // 21964 is off the screen: nothing drawn
    EXPECT_EQ(e2e::count(im, white), 1820 + 2);  // the frame and the two points
}
