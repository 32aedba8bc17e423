// Graphics start-up failures: each gives its message, reads one key, and
// reports failure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/console.h"
#include "gfx/graphics.h"
#include "run/console_hook.h"
#include "run/run_driver.h"
#include "screen/screen.h"

namespace {

int keys_read = 0;
// Stands in for the keyboard: it returns at once and counts its calls, so that the test can tell
// one key read from none or two.
int one_key(bool*) {
    ++keys_read;
    return 'k';
}
const con::KeySource key_source{one_key, nullptr};

}  // namespace

TEST(InitGraph, FailuresGiveTheirMessageAndReadOneKey) {
    struct Case {
        gfx::StartFault fault;
        const char* message;
    } cases[] = {{gfx::StartFault::driver, "PC98_driver ERROR \n"},
                 {gfx::StartFault::font, "small_font ERROR \n"},
                 {gfx::StartFault::start, "*** Cannot find graphic driver.\n"}};
    pv::set_console_hook(pv::program_console());
    con::set_key_source(&key_source);
    for (const auto& c : cases) {
        gfx::fail_start(c.fault);
        keys_read = 0;
        testing::internal::CaptureStdout();
        const auto result = pv::init_graph();
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(keys_read, 1);
    }
    gfx::fail_start(gfx::StartFault::none);
    testing::internal::CaptureStdout();
    EXPECT_EQ(pv::init_graph(), 1);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    con::set_key_source(nullptr);
    pv::set_console_hook(nullptr);
}

// A start-up that fails ends the run with status 1 after its message and
// the key it waits for, before the file is read.
TEST(InitGraphDeathTest, FailedStartUpEndsTheRunWithStatusOne) {
    // Forked without a new exec, so that the child writes into the folder
    // made here (each test runs in a process of its own, with no thread).
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string dir = testing::TempDir() + "plotview-startup-XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir.data())) << dir;
    const std::string keys = dir + "/keys", out = dir + "/out", plot = dir + "/startup.plt";
    for (const auto& [path, text] : {std::pair{keys, std::string("k")}, std::pair{plot, std::string("M0,0\nD2500,1800\n")}}) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    std::string arg0 = "plotview", arg1 = plot;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    EXPECT_EXIT(
        {
            if (!std::freopen(keys.c_str(), "r", stdin) || !std::freopen(out.c_str(), "w", stdout)) std::_Exit(9);
            gfx::fail_start(gfx::StartFault::start);
            pv::run_main(2, argv);
            std::_Exit(8);  // run_main returned instead of ending the run
        },
        testing::ExitedWithCode(1), "");
    std::FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_TRUE(f);
    char buf[256] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "*** Cannot find graphic driver.\n");
    for (const std::string& path : {keys, out, plot}) std::remove(path.c_str());
    ::rmdir(dir.c_str());
}
