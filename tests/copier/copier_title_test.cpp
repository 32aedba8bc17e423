// The hard copy's title: the real gcopym, run by build/plotview, names the
// PostScript page after the plot file (without its folders), which print
// queues take as the job's name; run by hand, a general title.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "pages.h"

namespace fs = std::filesystem;
using e2e::Sandbox;

TEST(CopierTitle, ThePageIsNamedAfterThePlotFile) {
    Sandbox sb;
    fs::remove(sb.path("bin/gcopym"));
    fs::create_symlink(GCOPYM_BIN, sb.path("bin/gcopym"));
    fs::create_directories(sb.path("charts"));
    sb.write("charts/rain (1987).plt", "M100,100\nD200,200\n");
    const auto r = sb.run({"charts/rain (1987).plt"}, "ce", {"PLOTVIEW_PRN=" + sb.path("job.ps")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string job = sb.read("job.ps");
    EXPECT_NE(job.find("\n%%Title: rain (1987).plt\n"), std::string::npos) << job.substr(0, 300);
    EXPECT_EQ(job.find("plotview screen copy"), std::string::npos);

    // By hand, with a snapshot of its own and no title given.
    ASSERT_EQ(pages::shell("cd '" + sb.dir() + "' && '" PLOTVIEW_BIN "' -T png -o shot.png 'charts/rain (1987).plt' && "
                           "env -u PLOTVIEW_TITLE -u PLOTVIEW_PRN_FD PLOTVIEW_SCREEN=shot.png PLOTVIEW_PRN=hand.ps '" GCOPYM_BIN "'"),
              0);
    EXPECT_NE(sb.read("hand.ps").find("\n%%Title: plotview screen copy\n"), std::string::npos);
}
