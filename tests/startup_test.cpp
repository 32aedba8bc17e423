// Graphics start-up failures: each gives its message, reads one key, and
// reports failure.
#include <gtest/gtest.h>

#include "host/console.h"
#include "gfx/graphics.h"
#include "run/console_hook.h"
#include "screen/screen.h"

namespace {

int keys_read = 0;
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
