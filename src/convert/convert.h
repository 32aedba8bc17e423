// The convert mode: every page of each command file to PNG, PDF, PostScript
// or SVG, without a window, keys, prompts or console output.
#pragma once
#include "run/options.h"

namespace pv {

// Returns the exit status: 0 when every file was converted, 1 when a file
// could not be read or an output written, 2 for a usage the mode cannot serve.
int convert_main(const Options& options);

}  // namespace pv
