// One command file of the convert mode: run from a fresh start, with a page
// recorder in place of the page-break prompt, into its pages.
// Relies on the run driver, the reader and the convert mode's outputs.
#pragma once
#include <cstdio>
#include <string>

#include "convert/convert_pages.h"

namespace pv::conv {

// How a file's run went; each failure has been reported.
struct FileResult {
    bool read = false;    // read to its end
    bool output = false;  // its output took every selected page
    bool pages = false;   // it had every page the selection names
    bool ok() const { return read && output && pages; }
};

// Runs the open command file from a fresh start into the pages.
FileResult run_file(std::FILE* f, const std::string& name, const Job& job, Pages* into);

}  // namespace pv::conv
