// The convert mode's refusals and empty results, one row a case: names that
// clash once numbered, standard output when no page was made, binary output
// to a terminal, standard input twice, ink sets, a reader that goes away.
// Relies on build/plotview, the sandbox, the pty runner, pdfinfo and gs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../robust/pty_run.h"
#include "e2e_support.h"
#include "pages.h"

namespace fs = std::filesystem;
using e2e::Sandbox;

namespace {

const char* one_page = "M100,100\nD2400,1700\n";
const char* two_pages = "M100,100\nD1200,900\n/\nJ3\nD2400,1700\n";

void write_inputs(const Sandbox& sb) {
    sb.write("one.plt", one_page);
    sb.write("two.plt", two_pages);
    sb.write("g-1.plt", "J2\nD500,500\n");
    sb.write("g.plt", two_pages);
    fs::create_directories(sb.path("sub"));
    sb.write("sub/one.plt", "J4\nD100,1700\n");
}

// Files made under out, sorted.
std::vector<std::string> made_in(const Sandbox& sb, const std::string& out) {
    std::vector<std::string> names;
    if (!fs::exists(sb.path(out))) return names;
    for (const auto& e : fs::recursive_directory_iterator(sb.path(out)))
        names.push_back(fs::relative(e.path(), sb.path(out)));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(ConvertRefusals, CasesTable) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> made;  // under out/
        std::string err;
        std::string env = "PLOTVIEW_INKS=";
    } cases[] = {
        {"a numbered page onto an earlier file's name", {"-T", "png", "-o", "out/", "g-1.plt", "g.plt"}, 1,
         {"g-1.png"}, "plotview: g.plt: not converted: out/g-1.png is made from an earlier file\n"},
        {"a file's name onto an earlier file's numbered page",
         {"-T", "svg", "-o", "out/", "g.plt", "g-1.plt", "one.plt"}, 1, {"g-1.svg", "g-2.svg", "one.svg"},
         "plotview: g-1.plt: not converted: out/g-1.svg is made from an earlier file\n"},
        {"one page each: no clash", {"-T", "png", "-o", "out/", "g-1.plt", "one.plt"}, 0,
         {"g-1.png", "one.png"}, ""},
        {"one name from two folders, then the run goes on",
         {"-T", "pdf", "-o", "out/", "one.plt", "sub/one.plt", "two.plt"}, 1, {"one.pdf", "two.pdf"},
         "plotview: sub/one.plt: not converted: out/one.pdf is made from an earlier file\n"},
        {"a missing file takes no name", {"-T", "png", "-o", "out/", "sub/gone.plt", "sub/one.plt"}, 1,
         {"one.png"}, "plotview: sub/gone.plt: No such file or directory\n"},
        {"standard input twice", {"-T", "pdf", "-o", "out/", "-", "one.plt", "-"}, 2, {},
         "plotview: -: standard input is given twice; it can be read once\n"},
        {"a bad ink set does not concern PNG", {"-T", "png", "-o", "out/", "one.plt", "two.plt"}, 0,
         {"one.png", "two-1.png", "two-2.png"}, "", "PLOTVIEW_INKS=grey"},
        {"a bad ink set refuses the pen view", {"-T", "svg", "-o", "out/", "one.plt", "two.plt"}, 2, {},
         "plotview: PLOTVIEW_INKS=grey: not an ink set (screen, mono, or unset for printing inks)\n",
         "PLOTVIEW_INKS=grey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        write_inputs(sb);
        const auto r = sb.run(c.args, "", {c.env});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(made_in(sb, "out"), c.made);
        // The clash leaves the earlier file's picture, not the later one's.
        if (c.made == std::vector<std::string>{"g-1.png"}) {
            EXPECT_EQ(e2e::read_png(sb.path("out/g-1.png")).rgb, sb.screen_of("J2\nD500,500\n").rgb);
        }
        // The same under one job as under several.
        std::vector<std::string> one_job = {"-j", "1"};
        one_job.insert(one_job.end(), c.args.begin(), c.args.end());
        for (auto& a : one_job)
            if (a == "out/") a = "out1/";
        const auto s = sb.run(one_job, "", {c.env});
        EXPECT_EQ(s.status, c.status);
        std::string err = s.err;
        for (std::size_t at; (at = err.find("out1/")) != std::string::npos;) err.replace(at, 5, "out/");
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(made_in(sb, "out1"), c.made);
    }
}

// Standard output gets nothing when no page was made (no blank sheet, no
// empty document), and a document of the pages that were made otherwise.
// Several images cannot go there: refused before anything is drawn.
TEST(ConvertRefusals, StandardOutputWhenNoPageIsMade) {
    struct Case {
        std::vector<std::string> args;
        int status;
        int pages;  // in the PDF or PostScript on standard output; 0: nothing there
        std::string err;
        std::string stdin_bytes = "";
    } cases[] = {
        {{"-T", "pdf", "-o", "-", "gone.plt"}, 1, 0, "plotview: gone.plt: No such file or directory\n"},
        {{"-T", "ps", "-o", "-", "gone.plt"}, 1, 0, "plotview: gone.plt: No such file or directory\n"},
        {{"-T", "ps", "--pen", "-o", "-", "gone.plt", "sub"}, 1, 0,
         "plotview: gone.plt: No such file or directory\nplotview: sub: Is a directory\n"},
        {{"-T", "pdf", "-o", "-", "gone.plt", "two.plt"}, 1, 2,
         "plotview: gone.plt: No such file or directory\n"},
        {{"-T", "png", "-o", "-", "gone.plt"}, 1, 0, "plotview: gone.plt: No such file or directory\n"},
        {{"-T", "png", "-o", "-", "two.plt"}, 2, 0,
         "plotview: standard output: a file of several pages makes several png files; name OUT, or "
         "use -T pdf or -T ps\n"},
        {{"-T", "svg", "-o", "-", "-"}, 2, 0,  // found at the second page: read once
         "plotview: standard output: a file of several pages makes several svg files; name OUT, or "
         "use -T pdf or -T ps\n",
         two_pages},
        {{"-T", "svg", "-o", "-", "one.plt", "two.plt"}, 2, 0,
         "plotview: -o -: several files make several svg files; name a folder, or use -T pdf or -T ps\n"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        Sandbox sb;
        write_inputs(sb);
        const auto r = sb.run(c.args, c.stdin_bytes);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        if (c.pages == 0) {
            EXPECT_EQ(r.out.size(), 0u);
            continue;
        }
        const std::string name = c.args[1] == "pdf" ? "got.pdf" : "got.ps";
        sb.write(name, r.out);
        EXPECT_EQ(pages::render(sb, name).size(), static_cast<std::size_t>(c.pages));
    }
}

// PNG, PDF, PostScript and SVG bytes are not written to a terminal: one line
// with the way out, status 2, and nothing on the terminal.
TEST(ConvertRefusals, BinaryOutputToATerminal) {
    for (const char* format : {"png", "pdf", "ps", "svg"}) {
        SCOPED_TRACE(format);
        Sandbox sb;
        write_inputs(sb);
        robust::PtyRun run(sb, {"-T", format, "-o", "-", "one.plt"}, robust::Tty::stdin_only);
        const int status = run.wait_exit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        EXPECT_EQ(run.out, "");
        const std::string name = std::string(format) == "png"   ? "PNG"
                                 : std::string(format) == "pdf" ? "PDF"
                                 : std::string(format) == "ps"  ? "PostScript"
                                                                : "SVG";
        EXPECT_EQ(run.err(), "plotview: -o -: standard output is a terminal; " + name +
                                 " is not written to it: give -o FILE, or -T sixel for a picture on "
                                 "the terminal\n");
    }
    // A sixel picture is for a terminal.
    Sandbox sb;
    write_inputs(sb);
    robust::PtyRun run(sb, {"-T", "sixel", "-o", "-", "one.plt"}, robust::Tty::stdin_only);
    const int status = run.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << run.err();
    EXPECT_NE(run.out.find("\x1bP"), std::string::npos);
    EXPECT_EQ(run.err(), "");
}

// A reader that goes away ends the run at once, quietly, by SIGPIPE, also
// when SIGPIPE was ignored at start; nothing is said, and plotview does not
// go on to the file after (a FIFO nobody writes, where it would wait).
TEST(ConvertRefusals, ReaderThatGoesAwayEndsTheRunBySigpipe) {
    for (const char* start : {"", "trap '' PIPE; "}) {
        SCOPED_TRACE(start);
        Sandbox sb;
        std::string many;
        for (int i = 0; i < 400; ++i) {
            many.append("J").append(std::to_string(1 + i % 7)).append("\nM");
            many.append(std::to_string(i * 6)).append(",0\nD2500,").append(std::to_string(i * 4));
            many.append("\n/\n");
        }
        sb.write("many.plt", many);
        const std::string cmd = "cd '" + sb.dir() + "' && mkfifo never.fifo && (" + start + "'" +
                                PLOTVIEW_BIN + "' -T pdf -o - many.plt never.fifo 2>err.txt; echo $? >st.txt) | head -c 100 >/dev/null";
        ASSERT_EQ(pages::shell(cmd), 0);
        EXPECT_EQ(sb.read("st.txt"), std::to_string(128 + SIGPIPE) + "\n");
        EXPECT_EQ(sb.read("err.txt"), "");
    }
}

// A file whose conversion fails for a reason of its own (its name, not UTF-8,
// is the PDF's title) is named in any message, and the run goes on with the
// next file, under one job and under several.
TEST(ConvertRefusals, AFileThatFailsIsNamedAndTheRunGoesOn) {
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        Sandbox sb;
        sb.write("a.plt", one_page);
        sb.write("caf\xe9.plt", two_pages);
        sb.write("z.plt", one_page);
        const auto r = sb.run({"-j", jobs, "-T", "pdf", "-o", "out/", "a.plt", "caf\xe9.plt", "z.plt"}, "");
        EXPECT_TRUE(sb.exists("out/a.pdf"));
        EXPECT_TRUE(sb.exists("out/z.pdf")) << r.err;
        EXPECT_EQ(r.status, r.err.empty() ? 0 : 1);
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = r.err.find('\n', at)) != std::string::npos; ++at) ++lines;
        EXPECT_LE(lines, 1u) << r.err;
        if (!r.err.empty()) {
            EXPECT_NE(r.err.find("caf\xe9"), std::string::npos) << r.err;
        }
    }
}
