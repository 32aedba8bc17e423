// The command table: the one place where a command byte is bound to its
// handler.
#pragma once
#include "screen/plot_point.h"

namespace pv {

using Handler = void (*)();
using RunHandler = void (*)(const PlotPoint* xy, int n);

// The handler of a command byte, or null for a byte that selects nothing.
Handler find_handler(signed char command);
// The handler of a run of the command's lines of two numbers each (what its
// handler does for each of them, in turn), or null for a command without one.
RunHandler find_run_handler(signed char command);

}  // namespace pv
