// Where a hard copy went, on a terminal: after each copy one line on
// standard error names the printer device ("written to ./PRN", "sent to
// |command"); a failed copy gives its fault instead, and standard error that
// is no terminal (a script's log) gets no such line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "pty_run.h"
#include "robust_support.h"

using robust::PtyOptions;
using robust::PtyRun;
using robust::Tty;

namespace {

struct Device {
    std::string env;   // PLOTVIEW_PRN=... (PLOTVIEW_PRN alone: unset)
    std::string line;  // said after each copy
};

// A copier that writes into the device it is handed and notes the title
// plotview gives the page.
void install_copier(const e2e::Sandbox& sb) {
    sb.write("bin/gcopym", "#!/bin/sh\nprintf '%s\\n' \"$PLOTVIEW_TITLE\" >> \"$SANDBOX/titles\"\n"
                           "printf COPY >&\"$PLOTVIEW_PRN_FD\"\n");
    std::filesystem::permissions(sb.path("bin/gcopym"), std::filesystem::perms::owner_all);
}

}  // namespace

TEST(HardCopyWhere, OneLineAfterEachCopyOnATerminal) {
    e2e::Sandbox sb;
    install_copier(sb);
    const std::vector<Device> devices = {
        {"PLOTVIEW_PRN", "plotview: hard copy written to ./PRN"},
        {"PLOTVIEW_PRN=" + sb.path("dev.ps"), "plotview: hard copy written to " + sb.path("dev.ps")},
        {"PLOTVIEW_PRN=|cat >> piped.ps", "plotview: hard copy sent to |cat >> piped.ps"},
    };
    sb.write("plot.plt", "M100,100\nD200,200\n");
    for (const Device& d : devices) {
        SCOPED_TRACE(d.env);
        PtyOptions options;
        options.env = {d.env};
        options.errors_on_pty = true;
        PtyRun run(sb, {"plot.plt"}, Tty::controlling, options);
        ASSERT_TRUE(run.read_until(robust::end_prompt)) << run.out;
        for (int copy = 0; copy < 2; ++copy) {
            run.type("c");
            ASSERT_TRUE(run.read_until("c\r\n" + d.line + "\r\n")) << run.out;
        }
        run.type("e");
        const int status = run.wait_exit();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(run.out.find(d.line + "\r\n" + d.line), std::string::npos) << "one line a copy";
    }
    EXPECT_EQ(sb.read("PRN"), "COPY\r\fCOPY\r\f");
    EXPECT_EQ(sb.read("piped.ps"), "COPY\r\fCOPY\r\f");
    EXPECT_EQ(sb.read("titles"), "plot.plt\nplot.plt\nplot.plt\nplot.plt\nplot.plt\nplot.plt\n");
}

TEST(HardCopyWhere, AFailedCopyOrALogGetsNoSuchLine) {
    e2e::Sandbox sb;
    install_copier(sb);
    std::filesystem::create_directories(sb.path("charts"));
    sb.write("charts/rain 1987.plt", "M100,100\nD200,200\n");
    sb.write("plot.plt", "M100,100\nD200,200\n");
    PtyOptions options;
    options.env = {"PLOTVIEW_PRN=|exit 3"};
    options.errors_on_pty = true;
    PtyRun failing(sb, {"plot.plt"}, Tty::controlling, options);
    ASSERT_TRUE(failing.read_until(robust::end_prompt)) << failing.out;
    failing.type("c");
    ASSERT_TRUE(failing.read_until("plotview: printer |exit 3: command exited with status 3")) << failing.out;
    failing.type("e");
    ASSERT_NE(failing.wait_exit(), -1);
    EXPECT_EQ(failing.out.find("hard copy sent"), std::string::npos) << failing.out;

    const auto logged = sb.run({"charts/rain 1987.plt"}, "cce", {"PLOTVIEW_PRN=" + sb.path("log.ps")});
    EXPECT_EQ(logged.status, 0);
    EXPECT_EQ(logged.err, "");
    EXPECT_EQ(sb.read("log.ps"), "COPY\r\fCOPY\r\f");
    EXPECT_EQ(sb.read("titles"), "plot.plt\nrain 1987.plt\nrain 1987.plt\n");
}
