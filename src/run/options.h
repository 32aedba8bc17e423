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
    std::string paper = "a4";  // --paper a4|letter
    std::vector<std::string> files;
};

Options parse_options(int argc, char** argv);

// The one-line usage summary and the --help text.
extern const char usage_line[];
extern const char help_text[];

}  // namespace pv
