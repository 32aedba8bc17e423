// The engine's main loop over the command file's lines.
#include "run/run_lines.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "run/command_table.h"
#include "run/reader/reader.h"

namespace pv {

namespace {
bool stop_requested = false;
}  // namespace

void stop_drawing() { stop_requested = true; }
void clear_stop() { stop_requested = false; }
bool drawing_stopped() { return stop_requested; }

bool run_lines(void (*tick)()) {
    PlotPoint run[64];
    constexpr std::uint32_t tick_every = 0x10000;
    for (std::uint32_t n = 1;; ++n) {
        const ReadResult r = read_next();  // read_line, get_cmd and get_arg in one pass
        if (r != ReadResult::line) return r == ReadResult::end;
        const signed char c = comand;
        const Handler h = find_handler(c);
        if (h) h();
        if (stop_requested) return true;
        if (tick && n % tick_every == 0) tick();
        // The lines after it that repeat its command with two numbers each,
        // as a curve's do, are read and handled in runs: the same work with
        // no call for each line. A run ends where tick comes.
        const RunHandler rh = h ? find_run_handler(c) : nullptr;
        if (!rh) continue;
        while (const int k = read_pairs(c, run, static_cast<int>(std::min<std::uint32_t>(
                                                   std::size(run), tick_every - n % tick_every)))) {
            rh(run, k);
            n += static_cast<std::uint32_t>(k);
            if (stop_requested) return true;
            if (tick && n % tick_every == 0) tick();
        }
    }
}

}  // namespace pv
