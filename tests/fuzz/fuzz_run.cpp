// Fuzz target: arbitrary bytes run as a command file, in process, through the
// reader, the command table, every handler and the graphics layer. Each input
// starts from the program-start state. The page-break wait is answered at once
// by a key source that always gives Return, so "/" neither blocks nor exits.
// Every input also goes through both reader layers, which must see every line
// alike and draw the same screen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../support/fresh_run.h"
#include "../support/reader_layers.h"
#include "commands/plot_state.h"
#include "host/console.h"
#include "gfx/graphics.h"
#include "run/reader/reader.h"
#include "run/run_driver.h"
#include "run/run_lines.h"
#include "screen/screen.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Keep the page-break prompts out of the fuzzer's report (it writes to
    // stderr). No presenter is installed, so no window opens.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fresh::start();
    con::set_key_source(&layers::instant_return);
    pv::open_source(data, size);
    // A block of memory has no read error; a false here is a reader fault.
    if (!pv::run_lines()) std::abort();
    con::set_key_source(nullptr);

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (layers::first_difference(bytes) >= 0) {
        std::fputs("fuzz_run: the reader layers differ\n", stderr);
        std::abort();
    }
    for (const int most : {1, 5, 64})
        if (layers::first_run_difference(bytes, most) >= 0) {
            std::fputs("fuzz_run: a run of pair lines is read unlike the plain layer\n", stderr);
            std::abort();
        }
    if (!layers::same_screens(bytes)) {
        std::fputs("fuzz_run: the reader layers draw different screens\n", stderr);
        std::abort();
    }
    return 0;
}
