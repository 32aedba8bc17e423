// The command line as GNU programs read theirs, and the interactive run's
// rule that only its first argument counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/options.h"

using pv::Options;
using Action = Options::Action;

namespace {

// Runs the real parser on an argv built as the system builds one. The program name goes in before
// the pointers are taken, since inserting later could move the strings and leave the pointers
// dangling. The list is taken by value because argv needs writable characters. Both vectors are
// gone when this returns, while the tests still read the Options.
Options parse(std::vector<std::string> args) {
    args.insert(args.begin(), "plotview");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // argv ends with a null pointer that argc does not count: for one argument, argc is 2 and argv
    // has three entries.
    argv.push_back(nullptr);
    return pv::parse_options(static_cast<int>(args.size()), argv.data());
}

}  // namespace

// Command lines that parse without an error, each with every field it should give. Format stays
// empty unless -T is given, even where the output name ends in .pdf, and paper is a4 unless
// --paper says otherwise.
TEST(Options, Table) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string output, format, paper;
        bool pen;
        // The operands in the order given. After "--" everything is a file, so the last row
        // expects "-o" and "--pen" here.
        std::vector<std::string> files;
    } cases[] = {
        {{}, Action::run, "", "", "a4", false, {}},
        {{"plot.plt"}, Action::run, "", "", "a4", false, {"plot.plt"}},
        // The viewer shows every file; options may follow them.
        {{"plot.plt", "missing.plt"}, Action::run, "", "", "a4", false, {"plot.plt", "missing.plt"}},
        {{"plot.plt", "missing.plt", "--help"}, Action::help, "", "", "a4", false,
         {"plot.plt", "missing.plt"}},
        {{"a.plt", "--", "-b.plt"}, Action::run, "", "", "a4", false, {"a.plt", "-b.plt"}},
        {{"-"}, Action::run, "", "", "a4", false, {"-"}},
        {{"--", "-name"}, Action::run, "", "", "a4", false, {"-name"}},
        {{"./-name"}, Action::run, "", "", "a4", false, {"./-name"}},
        {{"-h"}, Action::help, "", "", "a4", false, {}},
        {{"--help"}, Action::help, "", "", "a4", false, {}},
        {{"--he"}, Action::help, "", "", "a4", false, {}},
        {{"--version"}, Action::version, "", "", "a4", false, {}},
        // The convert mode, with options before, between and after files.
        {{"-o", "out.pdf", "a.plt"}, Action::convert, "out.pdf", "", "a4", false, {"a.plt"}},
        {{"-oout.pdf", "a.plt"}, Action::convert, "out.pdf", "", "a4", false, {"a.plt"}},
        {{"--output=out.pdf", "a.plt"}, Action::convert, "out.pdf", "", "a4", false, {"a.plt"}},
        {{"--output", "out.pdf", "a.plt"}, Action::convert, "out.pdf", "", "a4", false, {"a.plt"}},
        {{"--out=o", "a.plt"}, Action::convert, "o", "", "a4", false, {"a.plt"}},
        {{"a.plt", "-o", "out.svg", "b.plt"}, Action::convert, "out.svg", "", "a4", false,
         {"a.plt", "b.plt"}},
        {{"-T", "png", "-o", "pngs/", "a.plt", "b.plt"}, Action::convert, "pngs/", "png", "a4",
         false, {"a.plt", "b.plt"}},
        {{"-Tps", "--pen", "--paper=letter", "-o", "-", "-"}, Action::convert, "-", "ps", "letter",
         true, {"-"}},
        {{"--pen", "--paper", "a4", "-o", "x.pdf", "--", "-o", "--pen"}, Action::convert, "x.pdf",
         "", "a4", true, {"-o", "--pen"}},
    };
    // The arguments joined by spaces label a failure, as the rows have no names of their own.
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const Options o = parse(c.args);
        // The parser's error text is printed on a mismatch, to show why a row was refused.
        EXPECT_EQ(o.action, c.action) << o.error;
        EXPECT_EQ(o.output, c.output);
        EXPECT_EQ(o.format, c.format);
        EXPECT_EQ(o.paper, c.paper);
        EXPECT_EQ(o.pen, c.pen);
        EXPECT_EQ(o.files, c.files);
    }
}

// Command lines that must be refused. Long options may be shortened while they stay unique: "--he"
// and "--out" pass in the table above, but "--p" fits --pen, --paper and --pages alike.
TEST(Options, UsageErrorsSayWhatWasWrong) {
    struct Case {
        std::vector<std::string> args;
        // A fragment of the message, so the words around it may change without breaking the row.
        const char* says;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x", "plot.plt"}, "unknown option '-x'"},
        {{"--p", "-o", "x.pdf", "a.plt"}, "option '--p' is ambiguous"},
        {{"-o"}, "option '-o' needs a value"},
        {{"a.plt", "--output"}, "option '--output' needs a value"},
        {{"--pen=yes", "-o", "x.pdf", "a.plt"}, "option '--pen' takes no value"},
        {{"-T", "jpg", "-o", "x", "a.plt"}, "-T jpg: not a format"},
        {{"--paper", "a3", "-o", "x.pdf", "a.plt"}, "--paper a3: not a paper size"},
        {{"-o", "x.pdf"}, "no FILE to convert"},
        {{"--pen", "a.plt"}, "give -o OUT"},
        {{"a.plt", "--bogus", "-o", "x.pdf"}, "unknown option '--bogus'"},
        {{"plot.plt", "--bogus"}, "unknown option '--bogus'"},
        {{"a.plt", "-o", "x.pdf", "--bogus"}, "unknown option '--bogus'"},
        {{"--pages", "0", "-o", "x.pdf", "a.plt"}, "'0' is not a page or a range"},
        {{"--pages", "5-2", "-o", "x.pdf", "a.plt"}, "5-2 runs backwards"},
        {{"--pages", "1,,3", "-o", "x.pdf", "a.plt"}, "'' is not a page"},
        {{"--pages", "-", "-o", "x.pdf", "a.plt"}, "'-' is not a page"},
        {{"--pages", "2-x", "-o", "x.pdf", "a.plt"}, "'2-x' is not a page"},
        {{"--pages=3", "a.plt"}, "give -o OUT"},
        {{"--scale", "17", "-o", "x.png", "a.plt"}, "--scale 17: not a whole scale"},
        {{"--scale", "2x", "-o", "x.png", "a.plt"}, "--scale 2x: not a whole scale"},
        {{"-j", "0", "-o", "d/", "a.plt"}, "-j 0: not a number of jobs"},
        {{"--jobs=-3", "-o", "d/", "a.plt"}, "-j -3: not a number of jobs"},
        {{"--pen-width", "6", "-o", "x.pdf", "a.plt"}, "'6' is not a width"},
        {{"--pen-width", "0.3,0.5", "-o", "x.pdf", "a.plt"}, "one width, or eight"},
        {{"--pen-width", "nan", "-o", "x.pdf", "a.plt"}, "'nan' is not a width"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const Options o = parse(c.args);
        // A wrong action ends the whole test here, so the rows after it are not tried.
        ASSERT_EQ(o.action, Action::usage_error);
        EXPECT_NE(o.error.find(c.says), std::string::npos) << o.error;
    }
}

TEST(Options, ConvertValues) {
    // "-j4" has its value attached, "PDF" is in capitals, and the page list mixes a single page, a
    // closed range and both kinds of open range.
    const Options o = parse({"-T", "PDF", "-j4", "--pages", "1,3-4,9-,-2", "--scale=3",
                             "--pen-width", "0.25", "-o", "x", "a.plt"});
    ASSERT_EQ(o.action, Action::convert) << o.error;
    EXPECT_EQ(o.format, "pdf");
    EXPECT_EQ(o.jobs, 4);
    EXPECT_EQ(o.scale, 3);
    // A single width is spread over all eight pens.
    EXPECT_EQ(o.pen_widths, std::vector<double>(8, 0.25));
    // For pages 1 to 10: "-2" takes 1 and 2, "3-4" takes 3 and 4, "9-" takes 9 and on, so 5 to 8
    // are left out. Page n is at want[n - 1].
    const bool want[] = {true, true, true, true, false, false, false, false, true, true};
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(pv::page_selected(o.pages, n), want[n - 1]) << n;
    // An empty selection, as when --pages is not given, means every page.
    EXPECT_TRUE(pv::page_selected({}, 7));

    // Eight widths go to the pens in order. The last, 5, is accepted, while 6 is refused in the
    // test above.
    const Options each = parse({"--pen-width=0.1,0.2,0.3,0.4,0.5,0.6,0.7,5", "-o", "x.pdf", "a"});
    ASSERT_EQ(each.action, Action::convert) << each.error;
    EXPECT_EQ(each.pen_widths, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 5}));
    EXPECT_EQ(parse({"-T", "sixel", "-o", "-", "a"}).format, "sixel");
}
