// --pages and --pen-width in the convert mode, one row a case: the status,
// standard error, the files made, and which pages each holds (pdfinfo's
// count, and each page's picture against the same page of a run without
// --pages: Ghostscript for PDF and PS, the PNG's pixels, rsvg-convert).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pages.h"

namespace fs = std::filesystem;
using e2e::Image;
using e2e::Sandbox;
using namespace pages;

namespace {

// Page k of five.plt draws a line at y 300k in pen k, so that no two pages look alike.
std::string five_pages() {
    std::string plot;
    for (int k = 1; k <= 5; ++k) {
        if (k > 1) plot += "/\n";
        const std::string y = std::to_string(300 * k);
        plot.append("J").append(std::to_string(k)).append("\nM100,").append(y);
        plot.append("\nD2400,").append(y).append("\n");
    }
    return plot;
}

std::vector<std::string> made_files(const Sandbox& sb) {
    std::vector<std::string> made;
    for (const auto& e : fs::recursive_directory_iterator(sb.dir())) {
        const std::string rel = fs::relative(e.path(), sb.dir());
        if (rel.ends_with(".plt") || rel[0] == '.' || rel.rfind("bin", 0) == 0 || rel.rfind("shots", 0) == 0 ||
            rel.rfind("tmp", 0) == 0 || rel.rfind("ref", 0) == 0 || rel.rfind("render", 0) == 0 ||
            rel == "PRN")
            continue;
        made.push_back(rel);
    }
    std::sort(made.begin(), made.end());
    return made;
}

// The pictures of a file's pages as a reader shows them.
std::vector<Image> pictures(const Sandbox& sb, const std::string& file) {
    if (file.ends_with(".png")) return {e2e::read_png(sb.path(file))};
    if (file.ends_with(".svg")) return {render_svg(sb, file, 30)};
    return render(sb, file, 30);
}

}  // namespace

TEST(PageOptions, CasesTable) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string err;
        // Each file made and the pages of five.plt (or one.plt as page 1) it holds.
        std::vector<std::pair<std::string, std::vector<int>>> made;
    } cases[] = {
        {"one page of a PDF", {"--pages", "3", "-o", "out.pdf", "five.plt"}, 0, "", {{"out.pdf", {3}}}},
        {"a list of pages and ranges", {"--pages", "4-,1", "-o", "out.pdf", "five.plt"}, 0, "",
         {{"out.pdf", {1, 4, 5}}}},
        {"from the start", {"--pages", "-2", "--pen", "-o", "out.ps", "five.plt"}, 0, "",
         {{"out.ps", {1, 2}}}},
        {"PNG keeps the page's number", {"--pages", "3", "-o", "out.png", "five.plt"}, 0, "",
         {{"out-3.png", {3}}}},
        {"PNG, several", {"--pages", "2,4", "-o", "out.png", "five.plt"}, 0, "",
         {{"out-2.png", {2}}, {"out-4.png", {4}}}},
        {"a selected page of a file of one", {"--pages", "1", "-o", "one.png", "one.plt"}, 0, "",
         {{"one-1.png", {1}}}},
        {"SVG keeps the page's number", {"--pages", "5", "-o", "out.svg", "five.plt"}, 0, "",
         {{"out-5.svg", {5}}}},
        {"a page beyond the last", {"--pages", "4-7", "-o", "out.pdf", "five.plt"}, 1,
         "plotview: five.plt: no page 6; it has 5 pages\n", {{"out.pdf", {4, 5}}}},
        {"an open end beyond the last", {"--pages", "2,9-", "-o", "out.png", "five.plt"}, 1,
         "plotview: five.plt: no page 9; it has 5 pages\n", {{"out-2.png", {2}}}},
        {"no selected page exists", {"--pages", "8", "-o", "out.pdf", "five.plt"}, 1,
         "plotview: five.plt: no page 8; it has 5 pages\n", {}},
        {"several files, each counted on its own",
         {"--pages", "2", "-T", "pdf", "-o", "dir/", "five.plt", "one.plt"}, 1,
         "plotview: one.plt: no page 2; it has 1 page\n", {{"dir/five.pdf", {2}}}},
        {"pen widths in the pen view", {"--pen-width", "0.5", "--pen", "-o", "out.pdf", "one.plt"}, 0,
         "", {{"out.pdf", {-1}}}},
        {"pen widths in SVG", {"--pen-width=1,2,3,4,5,0.05,0.1,0.2", "-o", "out.svg", "one.plt"}, 0,
         "", {{"out.svg", {-1}}}},
        {"pen widths without the pen view", {"--pen-width", "0.5", "-o", "out.pdf", "one.plt"}, 2,
         "plotview: --pen-width: the screen view has no pen widths; give --pen (pdf, ps) or -T svg\n",
         {}},
        {"pen widths in PNG", {"--pen-width", "0.5", "-o", "out.png", "one.plt"}, 2,
         "plotview: --pen-width: the screen view has no pen widths; give --pen (pdf, ps) or -T svg\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        sb.write("five.plt", five_pages());
        sb.write("one.plt", "M100,100\nD2400,1700\n");
        const auto r = sb.run(c.args, "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        std::vector<std::string> want;
        for (const auto& m : c.made) {
            want.push_back(m.first);
            if (m.first.find('/') != std::string::npos) want.push_back(fs::path(m.first).parent_path());
        }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(made_files(sb), want);
        for (const auto& [file, held] : c.made) {
            SCOPED_TRACE(file);
            if (!sb.exists(file)) continue;
            if (file.ends_with(".pdf")) {
                ASSERT_EQ(shell("cd '" + sb.dir() + "' && pdfinfo '" + file + "' >info.txt 2>&1"), 0);
                EXPECT_NE(sb.read("info.txt").find("Pages:           " + std::to_string(held.size()) + "\n"),
                          std::string::npos);
            }
            if (held[0] < 0) continue;  // widths: the readers' measures are PenStream's
            const std::vector<Image> got = pictures(sb, file);
            ASSERT_EQ(got.size(), held.size());
            if (file.ends_with(".png")) {
                EXPECT_EQ(got[0].width, 640);
                EXPECT_EQ(got[0].height, 400);
            }
            // The same pages of a run of the whole file, in the same view and format.
            const std::string ext = fs::path(file).extension();
            const std::string source = fs::path(file).stem().string().starts_with("one") ? "one.plt" : "five.plt";
            std::vector<std::string> args = {"-o", "ref" + ext, source};
            for (const auto& a : c.args)
                if (a == "--pen") args.insert(args.begin(), a);
            ASSERT_EQ(sb.run(args, "").status, 0);
            const int pages_of_source = source == "one.plt" ? 1 : 5;
            for (std::size_t i = 0; i < held.size(); ++i) {
                const std::string ref = ext == ".pdf" || ext == ".ps" || pages_of_source == 1
                                            ? "ref" + ext
                                            : "ref-" + std::to_string(held[i]) + ext;
                const std::vector<Image> whole = pictures(sb, ref);
                const Image& want_page = ext == ".pdf" || ext == ".ps" ? whole.at(held[i] - 1) : whole.at(0);
                EXPECT_TRUE(got[i].rgb == want_page.rgb) << "page " << held[i];
            }
        }
    }
}

// The screen view's PNG of a selected page is the screen as that page
// ended: the pages before it drawn (the pen colour carries over) but not
// written.
TEST(PageOptions, UnselectedPagesAreDrawnNotWritten) {
    Sandbox sb;
    sb.write("carry.plt", "J3\nM100,100\nD500,500\n/\nD900,900\n");  // page 2 draws in pen 3
    ASSERT_EQ(sb.run({"--pages", "2", "-o", "p.png", "carry.plt"}, "").status, 0);
    ASSERT_EQ(sb.run({"-o", "all.png", "carry.plt"}, "").status, 0);
    EXPECT_FALSE(sb.exists("p-1.png"));
    EXPECT_TRUE(e2e::read_png(sb.path("p-2.png")).rgb == e2e::read_png(sb.path("all-2.png")).rgb);
}
