// What OUT names in the convert mode: standard output, a folder, one file
// for one FILE, or one document of every FILE; and the format, from -T or
// OUT's extension. Relies on the convert mode's names and the output
// files' folder test; limits: decided before any file is read.
#pragma once
#include <string>

#include "convert/convert_names.h"
#include "run/options.h"

namespace pv::conv {

struct OutPlan {
    Kind kind = Kind::png;
    bool to_stdout = false;     // OUT is -: one stream
    bool into_folder = false;   // OUT is an existing folder or ends in /
    bool one_document = false;  // several FILEs into one PDF or PostScript file
    std::string title;          // the document's title when OUT names none
};

// Fills *plan from the options; 0, or 2 when the usage is refused (reported).
int plan_output(const Options& o, OutPlan* plan);

}  // namespace pv::conv
