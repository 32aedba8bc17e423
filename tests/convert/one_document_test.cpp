// Several FILEs into one PDF or PostScript document, through the real
// program: every page of every file in the order given, under -j 1 and -j 8,
// in the screen view and the pen view; each page compared, as Ghostscript
// renders it, with the same page of the file converted alone. poppler's
// pdfinfo counts the pages and reads the title.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pages.h"

using e2e::Image;
using e2e::Sandbox;
using namespace pages;

namespace {

constexpr int low_dpi = 30;  // enough to tell the pages apart

// A file of `pages` pages; page k of file f draws a line in pen k + 1 at
// a height of its own, so that no two pages of the run look alike.
std::string plot_of(int f, int pages) {
    std::string plot;
    for (int k = 0; k < pages; ++k) {
        if (k > 0) plot += "/\n";
        const std::string x = std::to_string(200 + 250 * f), y = std::to_string(150 + 300 * k);
        plot += "J" + std::to_string(k + 1) + "\nM" + x + "," + y + "\nD" + x + ",1700\nD2400," + y + "\n";
    }
    return plot;
}

// pdfinfo's "Pages:" and "Title:" of a PDF in the sandbox.
std::string pdfinfo_field(const Sandbox& sb, const std::string& file, const std::string& field) {
    if (shell("cd '" + sb.dir() + "' && pdfinfo '" + file + "' >pdfinfo.txt 2>&1") != 0) return "(pdfinfo failed)";
    std::istringstream in(sb.read("pdfinfo.txt"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) return line.substr(line.find_first_not_of(' ', field.size() + 1));
    return "";
}

// The pages the files give converted one by one, in order.
std::vector<Image> pages_one_by_one(const Sandbox& sb, const std::vector<std::string>& view,
                                    const std::string& ext, const std::vector<std::string>& files) {
    std::vector<Image> all;
    for (const std::string& f : files) {
        std::vector<std::string> args = view;
        args.insert(args.end(), {"-o", "ref." + ext, f});
        EXPECT_EQ(sb.run(args, "").status, 0) << f;
        for (Image& page : render(sb, "ref." + ext, low_dpi)) all.push_back(std::move(page));
    }
    return all;
}

}  // namespace

TEST(OneDocument, EveryPageOfEveryFileInTheOrderGiven) {
    Sandbox sb;
    const int pages[] = {1, 3, 2, 1};
    // Given in an order that is neither the names' nor the sizes'.
    const std::vector<std::string> files = {"c.plt", "a.plt", "d.plt", "b.plt"};
    for (int f = 0; f < 4; ++f) sb.write(files[f], plot_of(f, pages[f]));
    for (const char* ext : {"pdf", "ps"})
        for (const bool pen : {false, true}) {
            const std::vector<std::string> view = pen ? std::vector<std::string>{"--pen"} : std::vector<std::string>{};
            const std::vector<Image> expected = pages_one_by_one(sb, view, ext, files);
            ASSERT_EQ(expected.size(), 7u);
            for (std::size_t p = 1; p < expected.size(); ++p)
                ASSERT_FALSE(expected[p].rgb == expected[p - 1].rgb) << "pages alike: the test tells nothing";
            for (const char* jobs : {"1", "8"}) {
                SCOPED_TRACE(std::string(ext) + (pen ? " pen view" : " screen view") + " -j " + jobs);
                const std::string out = std::string("report.") + ext;
                std::vector<std::string> args = view;
                args.insert(args.end(), {"-j", jobs, "-o", out});
                args.insert(args.end(), files.begin(), files.end());
                const auto r = sb.run(args, "");
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(r.err, "");
                if (std::string(ext) == "pdf") {
                    EXPECT_EQ(pdfinfo_field(sb, out, "Pages"), "7");
                    EXPECT_EQ(pdfinfo_field(sb, out, "Title"), "report.pdf");
                } else {
                    EXPECT_NE(sb.read(out).find("\n%%Title: report.ps\n"), std::string::npos);
                }
                const std::vector<Image> got = render(sb, out, low_dpi);
                ASSERT_EQ(got.size(), expected.size());
                for (std::size_t p = 0; p < got.size(); ++p) EXPECT_TRUE(got[p].rgb == expected[p].rgb) << "page " << p + 1;
            }
        }
}

// As a user types it: a shell's glob, the pen view, one PDF.
TEST(OneDocument, PenReportFromAGlob) {
    Sandbox sb;
    for (int f = 0; f < 3; ++f) sb.write("p" + std::to_string(f) + ".plt", plot_of(f, f + 1));
    ASSERT_EQ(shell("cd '" + sb.dir() + "' && '" PLOTVIEW_BIN "' --pen -o report.pdf *.plt 2>err.txt"), 0)
        << sb.read("err.txt");
    EXPECT_EQ(sb.read("err.txt"), "");
    EXPECT_EQ(pdfinfo_field(sb, "report.pdf", "Pages"), "6");
    const std::vector<Image> expected = pages_one_by_one(sb, {"--pen"}, "pdf", {"p0.plt", "p1.plt", "p2.plt"});
    const std::vector<Image> got = render(sb, "report.pdf", low_dpi);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t p = 0; p < got.size(); ++p) EXPECT_TRUE(got[p].rgb == expected[p].rgb) << "page " << p + 1;
}

// A file that cannot be read is named and left out; the others' pages are
// the document, and the status says one failed. With no page at all,
// nothing is written.
TEST(OneDocument, AFileThatCannotBeReadIsLeftOut) {
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        Sandbox sb;
        sb.write("a.plt", plot_of(0, 2));
        sb.write("b.plt", plot_of(1, 1));
        const auto r = sb.run({"-j", jobs, "-o", "all.pdf", "a.plt", "gone.plt", "b.plt"}, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "plotview: gone.plt: No such file or directory\n");
        EXPECT_EQ(pdfinfo_field(sb, "all.pdf", "Pages"), "3");
        const auto none = sb.run({"-j", jobs, "--pages", "5", "-o", "none.pdf", "a.plt", "b.plt"}, "");
        EXPECT_EQ(none.status, 1);
        EXPECT_FALSE(sb.exists("none.pdf"));
    }
}

// On standard output the document is titled after its inputs, not "-".
TEST(OneDocument, StandardOutputTitledAfterTheInputs) {
    Sandbox sb;
    sb.write("a.plt", plot_of(0, 1));
    sb.write("b.plt", plot_of(1, 1));
    sb.write("c.plt", plot_of(2, 1));
    struct Case {
        std::vector<std::string> files;
        const char* title;
    } cases[] = {{{"a.plt"}, "a.plt"}, {{"a.plt", "b.plt"}, "a.plt and 1 other"},
                 {{"b.plt", "a.plt", "c.plt"}, "b.plt and 2 others"}, {{"-"}, "standard input"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::string command = "cd '" + sb.dir() + "' && '" PLOTVIEW_BIN "' -T pdf -o -";
        for (const std::string& f : c.files) command += " " + f;
        ASSERT_EQ(shell(command + " <a.plt >stream.pdf"), 0);
        EXPECT_EQ(pdfinfo_field(sb, "stream.pdf", "Title"), c.title);
    }
}
