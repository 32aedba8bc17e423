// The command line, read as GNU programs read theirs: options anywhere before
// "--", long options by unique prefix with "=VALUE" or the next argument,
// short ones with their value attached or next.
#include "run/options.h"

#include <cstring>

namespace pv {

const char usage_line[] =
    "usage: plotview [FILE] | plotview -o OUT [-T png|pdf|ps|svg] [--pen] [--paper a4|letter] "
    "FILE...\n";

const char help_text[] =
    "usage: plotview [FILE]\n"
    "       plotview -o OUT [-T FORMAT] [--pen] [--paper SIZE] FILE...\n"
    "Shows a pen-plotter command file on a 640 x 400 screen, or converts plot files\n"
    "to PNG, PDF, PostScript or SVG without a window, keys or prompts.\n"
    "\n"
    "Shown: without FILE the name is asked for. At the end: e exits, c makes a hard copy.\n"
    "  Exit status: 1 when FILE cannot be opened, 2 when a hard copy failed.\n"
    "\n"
    "Convert mode:\n"
    "  -o, --output=OUT   write to OUT; - is standard output (one stream)\n"
    "  -T FORMAT          png, pdf, ps or svg; otherwise taken from OUT's extension\n"
    "      --pen          the pen view: the lines a pen plotter draws, as vectors,\n"
    "                     0.1 mm a plot unit (pdf, ps, svg; svg is always the pen view)\n"
    "      --paper SIZE   a4 (default) or letter, landscape\n"
    "  Without --pen each page is the screen's 640 x 400 pixels: PNG as an 8-colour\n"
    "  image, PDF and PS as the hard copy's page. Every page break is taken as Return.\n"
    "  Several pages go into one PDF or PS, or into OUT-1.png, OUT-2.png ... (also SVG).\n"
    "  With several FILEs, OUT is a folder (made if missing) and each FILE gives one\n"
    "  output named after it. A FILE named -x is given as ./-x or after --.\n"
    "  Exit status: 0 all converted, 1 a file could not be read or written, 2 bad usage.\n"
    "\n"
    "  -h, --help         this text\n"
    "      --version      the version\n"
    "\n"
    "Environment: PLOTVIEW_PRN printer device (path or |command, default ./PRN);\n"
    "PLOTVIEW_INKS screen or mono instead of the inks readable on white paper.\n";

namespace {

struct LongOption {
    const char* name;
    bool takes_value;
};
constexpr LongOption long_options[] = {{"output", true}, {"pen", false}, {"paper", true},
                                       {"help", false},  {"version", false}};

Options fail(Options o, const std::string& why) {
    o.action = Options::Action::usage_error;
    o.error = why;
    return o;
}

// Applies one option with its value (null for a flag). False with a reason.
bool apply(Options* o, const std::string& name, const char* value, std::string* why) {
    if (name == "output") {
        o->output = value;
        o->action = Options::Action::convert;
    } else if (name == "T") {
        const std::string v = value;
        if (v != "png" && v != "pdf" && v != "ps" && v != "svg") {
            *why = "-T " + v + ": not a format (png, pdf, ps or svg)";
            return false;
        }
        o->format = v;
    } else if (name == "pen") {
        o->pen = true;
    } else if (name == "paper") {
        const std::string v = value;
        if (v != "a4" && v != "letter") {
            *why = "--paper " + v + ": not a paper size (a4 or letter)";
            return false;
        }
        o->paper = v;
    }
    return true;
}

// Reads the arguments; with first_only, stops after the first file operand.
Options parse(int argc, char** argv, bool first_only) {
    Options o;
    bool help = false, version = false, options_done = false;
    std::string why;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            o.files.push_back(arg);  // a lone "-" is a file too
            if (first_only) break;
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        if (arg[1] == '-') {
            const std::size_t eq = arg.find('=');
            const std::string key = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            const LongOption* found = nullptr;
            int matches = 0;
            for (const LongOption& l : long_options) {
                if (key == l.name) {
                    found = &l;
                    matches = 1;
                    break;
                }
                if (!key.empty() && std::strncmp(l.name, key.c_str(), key.size()) == 0) {
                    found = &l;
                    ++matches;
                }
            }
            if (matches == 0) return fail(o, "unknown option '" + arg + "'");
            if (matches > 1) return fail(o, "option '" + arg + "' is ambiguous");
            const char* value = nullptr;
            if (found->takes_value) {
                if (eq != std::string::npos) value = argv[i] + eq + 1;
                else if (i + 1 < argc) value = argv[++i];
                else return fail(o, "option '--" + std::string(found->name) + "' needs a value");
            } else if (eq != std::string::npos) {
                return fail(o, "option '--" + std::string(found->name) + "' takes no value");
            }
            if (std::strcmp(found->name, "help") == 0) help = true;
            else if (std::strcmp(found->name, "version") == 0) version = true;
            else if (!apply(&o, found->name, value, &why)) return fail(o, why);
            continue;
        }
        const char letter = arg[1];
        if (letter == 'h' && arg.size() == 2) {
            help = true;
        } else if (letter == 'o' || letter == 'T') {
            const char* value = nullptr;
            if (arg.size() > 2) value = argv[i] + 2;
            else if (i + 1 < argc) value = argv[++i];
            else return fail(o, std::string("option '-") + letter + "' needs a value");
            if (!apply(&o, letter == 'o' ? "output" : "T", value, &why)) return fail(o, why);
        } else {
            return fail(o, "unknown option '" + arg + "'");
        }
    }
    if (help) o.action = Options::Action::help;
    else if (version) o.action = Options::Action::version;
    else if (o.action == Options::Action::run && (o.pen || !o.format.empty() || o.paper != "a4"))
        return fail(o, "-T, --pen and --paper belong to the convert mode: give -o OUT");
    else if (o.action == Options::Action::convert && o.files.empty())
        return fail(o, "-o " + o.output + ": no FILE to convert");
    return o;
}

}  // namespace

// With -o anywhere the whole line is read; without it the run reads only up
// to its file, as it always has: further arguments are ignored.
Options parse_options(int argc, char** argv) {
    bool convert = false;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        convert |= std::strncmp(argv[i], "-o", 2) == 0 || std::strncmp(argv[i], "--o", 3) == 0;
    return parse(argc, argv, !convert);
}

}  // namespace pv
