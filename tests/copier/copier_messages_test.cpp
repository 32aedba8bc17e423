// The copier's own lines: --help and --version that cannot be written fail
// with the reason, and a copier that fails on its own says so once, with no
// second line from plotview.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "pages.h"

namespace fs = std::filesystem;
using e2e::Sandbox;
using pages::shell;

namespace {

TEST(CopierMessages, HelpAndVersionIntoAFullDevice) {
    Sandbox sb;
    for (const char* arg : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(arg);
        const int status = shell("'" GCOPYM_BIN "' " + std::string(arg) + " >/dev/full 2>'" +
                                 sb.path("err.txt") + "'");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(sb.read("err.txt"), "gcopym: standard output: No space left on device\n");
        EXPECT_EQ(shell("'" GCOPYM_BIN "' " + std::string(arg) + " >/dev/null"), 0);
    }
}

// Bad inks reach the copier only (plotview's own run does not use them):
// its one line per copy, and the run's status says a copy failed.
TEST(CopierMessages, CopierFailingOnItsOwnGivesOneLine) {
    Sandbox sb;
    fs::remove(sb.path("bin/gcopym"));
    fs::create_symlink(GCOPYM_BIN, sb.path("bin/gcopym"));
    sb.write("plot.plt", "M100,100\nD200,200\n");
    const auto r = sb.run({"plot.plt"}, "cce", {"PLOTVIEW_INKS=grey\x1b[2J"});
    EXPECT_EQ(r.status, 2);
    const std::string line =
        "gcopym: PLOTVIEW_INKS=grey\\x1b[2J: not an ink set (screen, mono, or unset for printing inks)\n";
    EXPECT_EQ(r.err, line + line);
    EXPECT_EQ(sb.read("PRN"), "\r\f\r\f");
}

}  // namespace
