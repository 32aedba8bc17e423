// One command file of the convert mode: run from a fresh start, with a page
// recorder in place of the page-break prompt, into its pages.
// Relies on the run driver, the reader and the convert mode's outputs.
#pragma once
#include <cstdio>
#include <string>

#include "run/convert_pages.h"

namespace pv::conv {

// Runs the open command file from a fresh start into the pages. False when
// the file could not be read to its end or an output failed; *output_ok
// false when it was an output.
bool run_file(std::FILE* f, const std::string& name, const Job& job, Pages* into,
              bool* output_ok);

}  // namespace pv::conv
