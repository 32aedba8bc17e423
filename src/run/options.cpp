// The command line, read as GNU programs read theirs: options anywhere before
// "--", long options by unique prefix with "=VALUE" or the next argument,
// short ones with their value attached or next.
#include "run/options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "convert/convert_names.h"

namespace pv {

// Turns the command line into one Options value, or into a usage error that carries its reason. A
// single pass over the arguments sorts them into file operands and options; long names are
// resolved through a table and short letters are mapped to the same names, so both forms meet in
// one routine that checks and stores the value. The first bad argument ends the pass. Checks that
// depend on the whole line, such as convert options without an output, wait until the pass is
// over, because options may come in any order.
const char usage_line[] =
    "usage: plotview [FILE]... | plotview -o OUT [-T FORMAT] [OPTION]... FILE... (see --help)\n";

// The limits quoted here (scale 1 to 16, pen width 0.05 to 5, the largest page number) are
// enforced by separate literals in apply and the list parsers, so a change to one needs the same
// change in the other.
const char help_text[] =
    "usage: plotview [FILE]...\n"
    "       plotview -o OUT [-T FORMAT] [--pen] [--paper SIZE] [OPTION]... FILE...\n"
    "Shows a pen-plotter command file on a 640 x 400 screen, or converts plot files\n"
    "to PNG, PDF, PostScript, SVG or sixel without a window, keys or prompts.\n"
    "\n"
    "Shown: without FILE the name is asked for. At the end: e exits, c makes a hard copy.\n"
    "  Several FILEs are shown in turn, each from a fresh start; e goes on to the next.\n"
    "  Exit status: 1 when FILE cannot be opened, 2 when a hard copy failed (the worst\n"
    "  of the FILEs).\n"
    "\n"
    "Convert mode:\n"
    "  -o, --output=OUT   write to OUT; - is standard output (one stream)\n"
    "  -T FORMAT          png, pdf, ps, svg or sixel; otherwise taken from OUT's\n"
    "                     extension (.six for sixel)\n"
    "      --pen          the pen view: the lines a pen plotter draws, as vectors,\n"
    "                     0.1 mm a plot unit (pdf, ps, svg; svg is always the pen view)\n"
    "      --paper SIZE   a4 (default) or letter, landscape (pdf, ps, svg)\n"
    "      --pages LIST   write only these pages, counted from 1 (up to 2147483647):\n"
    "                     3, 2-5, 7-, -4, or a list such as 1,3-4,9-; the others are\n"
    "                     drawn, not written; a PNG or SVG page is OUT-N by its number\n"
    "      --scale N      PNG: each screen pixel as an N x N block (1 to 16): 2 makes\n"
    "                     1280 x 800 pixels; not for PDF, PS or the pen view\n"
    "      --pen-width MM the pen view's pen width in mm (0.05 to 5, default 0.35),\n"
    "                     or W1,...,W8 for pens 1 to 8; lines, dots and text alike\n"
    "                     (the screen view has no pen widths: refused without --pen)\n"
    "  -j, --jobs=N       convert N files at once (default: one per processor); the\n"
    "                     files, messages and status are those of -j 1\n"
    "  Without --pen each page is the screen's 640 x 400 pixels: PNG as an 8-colour\n"
    "  image, PDF and PS as the hard copy's page. Every page break is taken as Return.\n"
    "  Several pages go into one PDF or PS, or into OUT-1.png, OUT-2.png ... (also SVG).\n"
    "  Sixel: every page at 1x, 640 x 402 (two background rows end the last sixel\n"
    "  band), one image after another in one stream, as a terminal is sent them\n"
    "  (-o - to show them in a sixel terminal; needs libchafa).\n"
    "  With several FILEs and a PDF or PS OUT (by -T or its extension), OUT is one\n"
    "  document of every page of every FILE, in the order given (-j too). When OUT\n"
    "  is an existing folder or ends in /, each FILE gives one output in it named\n"
    "  after it (the folder made if missing; PNG, SVG and sixel need one for several\n"
    "  FILEs); a name made twice in a run is refused. -T and an OUT extension that\n"
    "  name different formats are refused. A FILE named -x is given as ./-x or\n"
    "  after --. PNG, PDF, PS and SVG do not go to a terminal.\n"
    "  Exit status: 0 all converted, 1 a file could not be read or written or lacks\n"
    "  a page --pages names (the pages it has are written), 2 bad usage.\n"
    "  Examples: plotview --pages 2-3 -o out.png plot.plt  (out-2.png, out-3.png)\n"
    "            plotview --pen --pen-width 0.5 -o out.pdf plot.plt  (0.5 mm pens)\n"
    "            plotview --pen -o report.pdf *.plt  (one document)\n"
    "\n"
    "  -h, --help         this text\n"
    "      --version      the version\n"
    "\n"
    "Environment: PLOTVIEW_PRN printer device (path or |command, default ./PRN);\n"
    "PLOTVIEW_INKS screen or mono instead of the inks readable on white paper;\n"
    "SOURCE_DATE_EPOCH the creation date of the screen view's PDF and PS (seconds\n"
    "since 1970), so that two runs give the same bytes;\n"
    "PLOTVIEW_TERM the picture in a terminal without a window: auto (default: the\n"
    "terminal is asked), sixel, kitty, iterm, symbols (coloured Unicode) or off.\n"
    "Without a window the picture stands at the top of the terminal, the prompts below.\n";

namespace {

// takes_value decides whether parse takes a value, possibly using up the next argument, or refuses
// one given with "=".
struct LongOption {
    const char* name;
    bool takes_value;
};
// Names are matched by prefix, so a new entry can make a shortening ambiguous that used to work:
// "--pa" already fits both paper and pages. Each name also needs its branch in apply, or in parse
// as help and version have; apply accepts a name it has no branch for and does nothing.
constexpr LongOption long_options[] = {
    {"output", true}, {"pen", false},    {"paper", true},  {"pages", true},    {"scale", true},
    {"pen-width", true}, {"jobs", true}, {"help", false}, {"version", false}};

// Compared with the lower-cased value of -T. These are format names, not extensions: "sixel" is
// accepted here and "six" is not.
constexpr const char* formats[] = {"png", "pdf", "ps", "svg", "sixel"};

// A whole number in [lo, hi] (hi at most INT_MAX) written in decimal digits only.
bool whole_number(const std::string& s, long lo, long hi, long* n) {
    // Ten digits are enough for INT_MAX (2147483647) and cannot overflow the long long below, so
    // strtoll needs no errno check. Signs, blanks and an empty string are refused here too, since
    // strtoll would let them through.
    if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    const long long value = std::strtoll(s.c_str(), nullptr, 10);
    if (value < lo || value > hi) return false;
    *n = static_cast<long>(value);
    return true;
}

// The comma-separated items of a list ("a,,b" has an empty one).
std::vector<std::string> items_of(const std::string& list) {
    std::vector<std::string> items;
    std::size_t at = 0;
    // Each comma closes one item and the rest after the last comma is added below, so the result
    // is never empty: "" gives one empty item, and "1," gives "1" and an empty one. The callers
    // refuse empty items with their own messages.
    for (std::size_t comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1)
        items.push_back(list.substr(at, comma - at));
    items.push_back(list.substr(at));
    return items;
}

// "1,3-4,9-,-2": pages and ranges; false with the reason.
bool parse_pages(const std::string& list, std::vector<Options::PageRange>* out, std::string* why) {
    constexpr long most = INT_MAX;  // the largest page number
    // A repeated --pages replaces the earlier list instead of adding to it.
    out->clear();
    for (const std::string& item : items_of(list)) {
        const std::size_t dash = item.find('-');
        // A last of 0 stands for an open end, which page_selected relies on; typed page numbers
        // start at 1, so it cannot be mistaken for one. "3" becomes {3, 3}, "7-" becomes {7, 0}
        // and "-4" becomes {1, 4}.
        long first = 0, last = 0;
        bool ok;
        if (dash == std::string::npos) {
            ok = whole_number(item, 1, most, &first);
            last = first;
        } else {
            const std::string a = item.substr(0, dash), b = item.substr(dash + 1);
            // Either side of the dash may be missing, but not both, so "-" alone is refused. The
            // split is at the first dash: "1-2-3" leaves "2-3" as the second part, which fails the
            // digit test.
            ok = (!a.empty() || !b.empty()) && (a.empty() || whole_number(a, 1, most, &first)) &&
                 (b.empty() || whole_number(b, 1, most, &last));
            if (a.empty()) first = 1;
            // An open end must skip this test, because its last of 0 is below every first page.
            // "5-2" is caught here and gets its own message; "4-4" passes as a single page.
            if (ok && !b.empty() && last < first) {
                *why = "--pages " + list + ": " + item + " runs backwards";
                return false;
            }
        }
        if (!ok) {
            *why = "--pages " + list + ": '" + item +
                   "' is not a page or a range (such as 3, 2-5, 7- or -4)";
            return false;
        }
        // The casts lose nothing, as both numbers were held to INT_MAX.
        out->push_back({static_cast<int>(first), static_cast<int>(last)});
    }
    return true;
}

// "0.35" or "0.35,0.5,...": one width for all pens or eight; false with the reason.
bool parse_pen_widths(const std::string& list, std::vector<double>* out, std::string* why) {
    out->clear();
    for (const std::string& item : items_of(list)) {
        char* end = nullptr;
        errno = 0;
        // The character test comes before strtod because strtod would also accept signs,
        // exponents, hexadecimal, "inf" and "nan". An item that fails it becomes -1, which the
        // check below refuses.
        const double w = item.empty() || item.find_first_not_of("0123456789.") != std::string::npos
                             ? -1
                             : std::strtod(item.c_str(), &end);
        // end stays null when strtod was not called. Otherwise it must have reached the end of the
        // item: "1.2.3" stops at the second point and is refused.
        if (w < 0 || errno != 0 || (end && *end) || !(w >= 0.05 && w <= 5.0)) {
            *why = "--pen-width " + list + ": '" + item + "' is not a width from 0.05 to 5 mm";
            return false;
        }
        out->push_back(w);
    }
    // A single width is copied to all eight pens, so "0.5" gives eight times 0.5. After success
    // the list holds exactly eight entries; two or nine widths are refused below.
    if (out->size() == 1) out->resize(8, (*out)[0]);
    if (out->size() != 8) {
        *why = "--pen-width " + list + ": give one width, or eight (pens 1 to 8)";
        return false;
    }
    return true;
}

// Works on a copy of what has been read so far and overrides the action, so an error wins over an
// -o seen earlier.
Options fail(Options o, const std::string& why) {
    o.action = Options::Action::usage_error;
    o.error = why;
    return o;
}

// Applies one option with its value (null for a flag). False with a reason.
bool apply(Options* o, const std::string& name, const char* value, std::string* why) {
    // Giving an output is what selects the convert mode; the closing checks in parse look at this
    // action. The value is not null here, as parse fetches one for each option that takes it.
    if (name == "output") {
        o->output = value;
        o->action = Options::Action::convert;
    } else if (name == "T") {
        // Case does not matter, so "-T PDF" is stored as "pdf", while the message below quotes the
        // value as typed.
        const std::string v = conv::lower_ascii(value);
        bool known = false;
        for (const char* f : formats) known |= v == f;
        if (!known) {
            *why = std::string("-T ") + value + ": not a format (png, pdf, ps, svg or sixel)";
            return false;
        }
        o->format = v;
    } else if (name == "jobs") {
        long n = 0;
        // The range starts at 1, so a stored count is never 0 and parse can read a nonzero value
        // as "-j was given". The scale below follows the same rule.
        if (!whole_number(value, 1, 1024, &n)) {
            *why = std::string("-j ") + value + ": not a number of jobs (1 to 1024)";
            return false;
        }
        o->jobs = static_cast<int>(n);
    } else if (name == "scale") {
        long n = 0;
        if (!whole_number(value, 1, 16, &n)) {
            *why = std::string("--scale ") + value + ": not a whole scale from 1 to 16";
            return false;
        }
        o->scale = static_cast<int>(n);
    } else if (name == "pages") {
        if (!parse_pages(value, &o->pages, why)) return false;
    } else if (name == "pen-width") {
        if (!parse_pen_widths(value, &o->pen_widths, why)) return false;
    } else if (name == "pen") {
        o->pen = true;
    } else if (name == "paper") {
        const std::string v = conv::lower_ascii(value);
        if (v != "a4" && v != "letter") {
            *why = std::string("--paper ") + value + ": not a paper size (a4 or letter)";
            return false;
        }
        o->paper = v;
        // Kept apart from the size so that parse can tell an explicit "--paper a4" from no
        // --paper, and refuse it without -o.
        o->paper_given = true;
    }
    return true;
}

// Reads the arguments: options and file operands in any order.
Options parse(int argc, char** argv) {
    Options o;
    bool help = false, version = false, options_done = false;
    std::string why;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The length test lets "-" and an empty argument through as files. After "--" everything
        // is a file, even "-x" or a second "--", because this test comes before the one for "--".
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            o.files.push_back(arg);  // a lone "-" is a file too
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        if (arg[1] == '-') {
            // std::find rather than find: g++ 12 with LTO takes the inlined
            // memchr's bound for one past the largest object (-Wstringop-overread).
            const auto eq_at = std::find(arg.begin() + 2, arg.end(), '=');
            const std::size_t eq = eq_at == arg.end() ? std::string::npos : static_cast<std::size_t>(eq_at - arg.begin());
            // eq counts from the start of the argument, dashes included: in "--scale=2" it is 7,
            // so the key is the 5 characters from position 2.
            const std::string key = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            const LongOption* found = nullptr;
            int matches = 0;
            for (const LongOption& l : long_options) {
                // An exact name ends the search and discards prefix matches counted so far.
                // Without this "--pen" would be ambiguous, being also the start of "pen-width".
                if (key == l.name) {
                    found = &l;
                    matches = 1;
                    break;
                }
                // An empty key, as in "--=x", would be a prefix of every name; skipping it leaves
                // no match, so it is reported as unknown.
                if (!key.empty() && std::strncmp(l.name, key.c_str(), key.size()) == 0) {
                    found = &l;
                    ++matches;
                }
            }
            if (matches == 0) return fail(o, "unknown option '" + arg + "'");
            if (matches > 1) return fail(o, "option '" + arg + "' is ambiguous");
            const char* value = nullptr;
            if (found->takes_value) {
                // The value points into argv, which outlives the parse. The next argument is taken
                // whatever it looks like, so "--output -" works, and "--output --pen" names the
                // output "--pen".
                if (eq != std::string::npos) value = argv[i] + eq + 1;
                else if (i + 1 < argc) value = argv[++i];
                else return fail(o, "option '--" + std::string(found->name) + "' needs a value");
            } else if (eq != std::string::npos) {
                return fail(o, "option '--" + std::string(found->name) + "' takes no value");
            }
            // Help and version are only noted here and acted on after the loop, so a bad option
            // later on the line still gives a usage error.
            if (std::strcmp(found->name, "help") == 0) help = true;
            else if (std::strcmp(found->name, "version") == 0) version = true;
            else if (!apply(&o, found->name, value, &why)) return fail(o, why);
            continue;
        }
        const char letter = arg[1];
        // Short flags are not bundled: "-hx" falls through to the unknown option error.
        if (letter == 'h' && arg.size() == 2) {
            help = true;
        } else if (letter == 'o' || letter == 'T' || letter == 'j') {
            const char* value = nullptr;
            // The attached value starts right after the letter, with no "=" removed: "-j4" gives
            // "4" and "-oout.png" gives "out.png", but "-j=4" gives "=4" and is refused.
            if (arg.size() > 2) value = argv[i] + 2;
            else if (i + 1 < argc) value = argv[++i];
            else return fail(o, std::string("option '-") + letter + "' needs a value");
            const char* name = letter == 'o' ? "output" : letter == 'T' ? "T" : "jobs";
            if (!apply(&o, name, value, &why)) return fail(o, why);
        } else {
            return fail(o, "unknown option '" + arg + "'");
        }
    }
    // Help comes before version, and both come before the checks on the whole line, so "--help
    // --pen" shows the help although there is no -o. The order matters: these two replace an
    // action of convert set by -o.
    if (help) o.action = Options::Action::help;
    else if (version) o.action = Options::Action::version;
    else if (o.action == Options::Action::run &&
             (o.pen || !o.format.empty() || o.paper_given || o.jobs || !o.pages.empty() ||
              o.scale || !o.pen_widths.empty()))
        return fail(o, "-T, --pen, --paper, --pages, --scale, --pen-width and -j belong to the "
                       "convert mode: give -o OUT");
    else if (o.action == Options::Action::convert && o.files.empty())
        return fail(o, "-o " + o.output + ": no FILE to convert");
    return o;
}

}  // namespace

// An empty list selects every page, and a last of 0 has no upper limit: with {2, 3} and {7, 0},
// pages 2, 3, 7 and 50 are selected and page 5 is not. Ranges may overlap or stand in any order,
// since one hit is enough.
bool page_selected(const std::vector<Options::PageRange>& pages, int n) {
    if (pages.empty()) return true;
    for (const Options::PageRange& r : pages)
        if (n >= r.first && (r.last == 0 || n <= r.last)) return true;
    return false;
}

// The whole line is read, in the convert mode and when shown: the viewer
// shows every FILE in turn.
Options parse_options(int argc, char** argv) { return parse(argc, argv); }

}  // namespace pv
