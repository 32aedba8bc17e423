// Libraries loaded at run time that are missing or broken, through the real
// programs: cairo for the screen view's PDF and for the hard copy (gcopym),
// chafa for sixel. Each gives one line naming the Debian package, never the
// dynamic loader's own text, and leaves no output behind. A missing library
// is simulated with the loader's test hook PLOTVIEW_TEST_MISSING_LIBS
// (src/host/dynlib.h); a broken one is a file under its soname found first
// through LD_LIBRARY_PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace fs = std::filesystem;
using e2e::Sandbox;

namespace {

struct LibraryCase {
    const char* name;
    std::vector<std::string> args;  // plotview's
    std::string keys;
    const char* soname;
    bool broken;          // a file that is no library, instead of none
    std::string line;     // the one line on stderr
    const char* output;   // the file that gets no page (the printer: no more than its eject)
};

}  // namespace

TEST(MissingLibrary, OneLineNamesTheDebianPackage) {
    const std::string cairo_missing = "cairo: libcairo.so.2 is not installed (Debian package libcairo2)\n";
    const std::vector<LibraryCase> cases = {
        {"pdf", {"-o", "out.pdf", "plot.plt"}, "", "libcairo.so.2", false, "plotview: " + cairo_missing, "out.pdf"},
        {"hard copy", {"plot.plt"}, "ce", "libcairo.so.2", false, "gcopym: " + cairo_missing, "PRN"},
        {"sixel", {"-o", "out.six", "plot.plt"}, "", "libchafa.so.0", false,
         "plotview: chafa: libchafa.so.0 is not installed (Debian package libchafa0)\n", "out.six"},
        {"broken pdf", {"-o", "out.pdf", "plot.plt"}, "", "libcairo.so.2", true,
         "plotview: cairo: libcairo.so.2 cannot be loaded (file too short): reinstall the Debian package "
         "libcairo2\n",
         "out.pdf"},
        {"broken sixel", {"-o", "out.six", "plot.plt"}, "", "libchafa.so.0", true,
         "plotview: chafa: libchafa.so.0 cannot be loaded (file too short): reinstall the Debian package "
         "libchafa0\n",
         "out.six"},
    };
    for (const LibraryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox sb;
        fs::remove(sb.path("bin/gcopym"));
        fs::create_symlink(GCOPYM_BIN, sb.path("bin/gcopym"));
        sb.write("plot.plt", "M100,100\nD200,200\n");
        std::vector<std::string> env = {"PLOTVIEW_PRN=" + sb.path("PRN")};
        if (c.broken) {
            fs::create_directories(sb.path("lib"));
            sb.write(std::string("lib/") + c.soname, "");
            env.push_back("LD_LIBRARY_PATH=" + sb.path("lib"));
        } else {
            env.push_back(std::string("PLOTVIEW_TEST_MISSING_LIBS=libnothing.so.1:") + c.soname);
        }
        const auto r = sb.run(c.args, c.keys, env);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.err, c.line);
        EXPECT_TRUE(!sb.exists(c.output) || sb.read(c.output) == "\r\f") << sb.read(c.output);
        // The same run with the library there makes its page.
        const auto fine = sb.run(c.args, c.keys, {"PLOTVIEW_PRN=" + sb.path("PRN")});
        EXPECT_EQ(fine.status, 0) << fine.err;
        EXPECT_GT(sb.read(c.output).size(), 100u);
    }
}
