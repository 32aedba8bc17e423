// The command line: GNU-style options (short and long, "--" ends them, a lone
// "-" is a file operand) for the interactive run and the convert mode.
// Relies on the standard library only; limits: no option clusters besides -oOUT / -TFMT.
#pragma once
#include <string>
#include <vector>

namespace pv {

struct Options {
    enum class Action { run, convert, help, version, usage_error };
    Action action = Action::run;
    std::string error;    // for usage_error: what was wrong, one line without "plotview: "
    std::string output;   // -o OUT, --output=OUT
    std::string format;   // -T png|pdf|ps|svg, empty when not given
    bool pen = false;     // --pen
    std::string paper = "a4";  // --paper a4|letter, in lower case
    bool paper_given = false;
    // -j N, --jobs=N: conversions at once; 0 means one per processor.
    int jobs = 0;
    // --pages LIST: the pages to write, counted from 1; empty means all.
    struct PageRange { int first, last; };  // last 0: to the end
    std::vector<PageRange> pages;
    int scale = 0;        // --scale N (1..16); 0 when not given
    // --pen-width: millimetres for pens 1 to 8; empty when not given.
    std::vector<double> pen_widths;
    std::vector<std::string> files;
};

Options parse_options(int argc, char** argv);

// True when page n (from 1) is among the pages (all when none are listed).
bool page_selected(const std::vector<Options::PageRange>& pages, int n);

// The one-line usage summary and the --help text.
extern const char usage_line[];
extern const char help_text[];

}  // namespace pv
