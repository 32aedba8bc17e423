// Fuzz target: arbitrary bytes run as a command file, in process, through the
// reader, the command table, every handler and the graphics layer. Each input
// starts from the program-start state. The page-break wait is answered at once
// by a key source that always gives Return, so "/" neither blocks nor exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../support/fresh_run.h"
#include "commands/plot_state.h"
#include "host/console.h"
#include "gfx/graphics.h"
#include "run/reader.h"
#include "run/run_driver.h"
#include "screen/screen.h"

namespace {

int return_key(bool* closed) {
    *closed = false;
    return 13;
}
const con::KeySource instant_return{return_key, nullptr};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Keep the page-break prompts out of the fuzzer's report (it writes to
    // stderr). No presenter is installed, so no window opens.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fresh::start();
    con::set_key_source(&instant_return);
    pv::open_source(data, size);
    // A block of memory has no read error; a false here is a reader fault.
    if (!pv::run_lines()) std::abort();
    return 0;
}
