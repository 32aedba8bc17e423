// The convert mode end to end: build/plotview -o OUT run as a user would, the
// outputs read back by libpng, Ghostscript and poppler, the screen view
// compared with the screen the interactive run shows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "pages.h"

extern char** environ;

namespace fs = std::filesystem;
using e2e::Image;
using e2e::Sandbox;
using namespace pages;

namespace {

// Lines in every pen colour, inside the frame.
const char* colour_plot =
    "J1\nM200,200\nD2300,200,2300,1600,200,1600,200,200\n"
    "J2\nM300,300\nD2200,1500\nJ3\nM300,1500\nD2200,300\nJ4\nM1250,250\nD1250,1550\n"
    "J5\nM250,900\nD2250,900\nJ6\nM400,400\nD600,1200\nJ7\nM2000,400\nD1800,1200\nN\n";
// Two pages: a yellow diagonal, then (the pen carried over) a cyan line on.
const char* two_pages = "M100,100\nD1200,900\n/\nJ3\nD2400,1700\n";
// Three pages.
const char* three_pages = "M100,100\nD500,500\n/\nD900,900\n/\nD1300,1300\n";

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Pages of a PDF, as pdfinfo counts them, and its first page's size.
struct PdfInfo {
    int pages = -1;
    std::string size;
};
PdfInfo pdf_info(const Sandbox& sb, const std::string& file) {
    PdfInfo info;
    if (shell("cd '" + sb.dir() + "' && pdfinfo '" + file + "' >pdfinfo.txt 2>&1") != 0) return info;
    std::istringstream in(sb.read("pdfinfo.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Pages:", 0) == 0) info.pages = std::stoi(line.substr(6));
        if (line.rfind("Page size:", 0) == 0) info.size = line.substr(line.find_first_not_of(' ', 10));
    }
    return info;
}

// The files in the sandbox's folder dir (names only), sorted.
std::vector<std::string> listing(const Sandbox& sb, const std::string& dir = ".") {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(sb.path(dir))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool no_temporary_left(const Sandbox& sb, const std::string& dir = ".") {
    for (const auto& n : listing(sb, dir))
        if (n.find(".part-") != std::string::npos) return false;
    return true;
}

}  // namespace

// The screen view in PNG is the screen itself, an 8-colour palette image; in
// PDF and PostScript it is the hard copy's page, pixel for pixel.
TEST(Convert, ScreenViewIsTheScreen) {
    Sandbox sb;
    const Image screen = sb.screen_of(colour_plot);
    const auto r = sb.run({"-o", "out.png", "plot.plt"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(sb.exists("out.png"));
    EXPECT_EQ(e2e::read_png(sb.path("out.png")).rgb, screen.rgb);
    const std::string png = sb.read("out.png");
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[25], 3) << "colour type: palette";
    const std::size_t plte = png.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    const std::uint32_t plte_len = static_cast<unsigned char>(png[plte - 1]);
    EXPECT_EQ(plte_len, 24u) << "eight palette entries";

    for (const char* out : {"out.pdf", "out.ps"}) {
        SCOPED_TRACE(out);
        for (const bool exact : {true, false}) {
            fs::remove(sb.path(out));
            const auto c = sb.run({"-o", out, "plot.plt"}, "",
                                  {exact ? "PLOTVIEW_INKS=screen" : "PLOTVIEW_INKS="});
            EXPECT_EQ(c.status, 0);
            EXPECT_EQ(c.err, "");
            const std::vector<Image> pages = render(sb, out);
            ASSERT_EQ(pages.size(), 1u);
            const Placement p = place(pages[0], 27, 17, 573, 381);
            const InkMap inks =
                exact ? exact_inks : inks_on_page(pages[0], screen, p.left, p.top, p.scale);
            if (!exact) expect_printing_inks(inks);
            expect_page_shows(pages[0], screen, p, inks);
        }
    }
}

// The examples as a new user converts them.
TEST(Convert, ExamplesAsTheReadmeShowsThem) {
    Sandbox sb;
    sb.write("graph.plt", slurp(EXAMPLES_DIR "/graph.plt"));
    sb.write("chart.plt", slurp(EXAMPLES_DIR "/chart.plt"));
    auto r = sb.run({"-o", "out.pdf", "graph.plt"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const PdfInfo info = pdf_info(sb, "out.pdf");
    EXPECT_EQ(info.pages, 2);
    EXPECT_EQ(info.size, "842 x 595 pts (A4)");

    r = sb.run({"-T", "png", "-o", "pngs/", "chart.plt", "graph.plt"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The two-page example gives its pages numbered; each is the screen the
    // README shows for it.
    EXPECT_EQ(listing(sb, "pngs"),
              (std::vector<std::string>{"chart.png", "graph-1.png", "graph-2.png"}));
    for (const char* png : {"chart.png", "graph-1.png", "graph-2.png"})
        EXPECT_EQ(e2e::read_png(sb.path(std::string("pngs/") + png)).rgb,
                  e2e::read_png(std::string(SOURCE_DIR "/docs/images/") + png).rgb)
            << png;

    r = sb.run({"--pen", "-o", "plot.svg", "chart.plt"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string svg = sb.read("plot.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_EQ(shell("cd '" + sb.dir() + "' && rsvg-convert plot.svg -o plot.png 2>rsvg.err"), 0)
        << sb.read("rsvg.err");
    EXPECT_EQ(sb.read("rsvg.err"), "");
}

// Naming, page counts and exit statuses, one row a case.
TEST(Convert, CasesTable) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> made;  // files made besides the inputs, sorted
        std::string err;                // exact stderr
    } cases[] = {
        {"one page, one file", {"-o", "one.png", "one.plt"}, 0, {"one.png"}, ""},
        {"several pages, numbered PNGs", {"-o", "out.png", "three.plt"}, 0,
         {"out-1.png", "out-2.png", "out-3.png"}, ""},
        {"several pages, numbered SVGs", {"-o", "out.svg", "two.plt"}, 0,
         {"out-1.svg", "out-2.svg"}, ""},
        {"several pages, one PDF", {"-o", "out.pdf", "three.plt"}, 0, {"out.pdf"}, ""},
        {"extension in capitals", {"-o", "OUT.PDF", "one.plt"}, 0, {"OUT.PDF"}, ""},
        {"numbered in capitals", {"-o", "OUT.PNG", "two.plt"}, 0, {"OUT-1.PNG", "OUT-2.PNG"}, ""},
        {"no extension, -T", {"-T", "png", "-o", "out", "two.plt"}, 0, {"out-1.png", "out-2.png"}, ""},
        {"standard input as the file", {"-o", "out.pdf", "-"}, 0, {"out.pdf"}, ""},
        {"-T against the extension", {"-T", "ps", "-o", "out.pdf", "one.plt"}, 2, {},
         "plotview: -T ps -o out.pdf: -T and the name's extension .pdf name different formats; give one\n"},
        {"-T against the extension, vectors", {"-T", "svg", "-o", "x.png", "one.plt"}, 2, {},
         "plotview: -T svg -o x.png: -T and the name's extension .png name different formats; give one\n"},
        {"-T against the extension, several FILEs", {"-T", "pdf", "-o", "x.PS", "one.plt", "two.plt"}, 2,
         {}, "plotview: -T pdf -o x.PS: -T and the name's extension .ps name different formats; give one\n"},
        {"-T agrees with the extension", {"-T", "PDF", "-o", "out.pdf", "one.plt"}, 0, {"out.pdf"}, ""},
        {"-T over an extension that names no format", {"-T", "ps", "-o", "out.eps", "one.plt"}, 0,
         {"out.eps"}, ""},
        {"several FILEs into one PDF", {"-o", "all.pdf", "one.plt", "three.plt"}, 0, {"all.pdf"}, ""},
        {"several FILEs into one PostScript file, by -T", {"-T", "ps", "-o", "all", "one.plt", "two.plt"},
         0, {"all"}, ""},
        {"several PNGs need a folder", {"-o", "x.png", "one.plt", "two.plt"}, 2, {},
         "plotview: -o x.png: several FILEs make several png files, which go into a folder: name an "
         "existing folder, or end OUT with /\n"},
        {"several SVGs need a folder", {"-T", "svg", "-o", "x", "one.plt", "two.plt"}, 2, {},
         "plotview: -o x: several FILEs make several svg files, which go into a folder: name an "
         "existing folder, or end OUT with /\n"},
        {"several sixel streams need a folder", {"-o", "x.six", "one.plt", "two.plt"}, 2, {},
         "plotview: -o x.six: several FILEs make several six files, which go into a folder: name an "
         "existing folder, or end OUT with /\n"},
        {"an existing folder, without a slash", {"-T", "png", "-o", "sub", "one.plt", "two.plt"}, 0,
         {"sub/one.png", "sub/two-1.png", "sub/two-2.png"}, ""},
        {"several files into a folder", {"-T", "pdf", "-o", "dir/", "one.plt", "three.plt"}, 0,
         {"dir", "dir/one.pdf", "dir/three.pdf"}, ""},
        {"several files, several pages, numbered in the folder",
         {"-T", "png", "-o", "dir/", "one.plt", "two.plt"}, 0,
         {"dir", "dir/one.png", "dir/two-1.png", "dir/two-2.png"}, ""},
        {"a missing file among good ones", {"-T", "pdf", "-o", "dir/", "one.plt", "gone.plt", "two.plt"},
         1, {"dir", "dir/one.pdf", "dir/two.pdf"}, "plotview: gone.plt: No such file or directory\n"},
        {"a folder as input", {"-T", "pdf", "-o", "dir/", "sub", "one.plt"}, 1,
         {"dir", "dir/one.pdf"}, "plotview: sub: Is a directory\n"},
        {"two inputs of one name", {"-T", "png", "-o", "dir/", "one.plt", "sub/one.plt"}, 1,
         {"dir", "dir/one.png"},
         "plotview: sub/one.plt: not converted: dir/one.png is made from an earlier file\n"},
        {"unwritable output", {"-o", "one.plt/out.pdf", "one.plt"}, 1, {},
         "plotview: one.plt/out.pdf: Not a directory\n"},
        {"output into a missing folder", {"-o", "no/such/out.png", "one.plt"}, 1, {},
         "plotview: no/such/out.png: No such file or directory\n"},
        {"unwritable folder", {"-T", "png", "-o", "one.plt/", "one.plt", "two.plt"}, 1, {},
         "plotview: one.plt/: Not a directory\n"},
        {"the only input missing", {"-o", "out.pdf", "gone.plt"}, 1, {},
         "plotview: gone.plt: No such file or directory\n"},
        {"unknown format", {"-o", "out.jpg", "one.plt"}, 2, {},
         "plotview: -o out.jpg: cannot tell the format from the name; give -T png, pdf, ps or svg\n"},
        {"folder without -T", {"-o", "dir/", "one.plt", "two.plt"}, 2, {},
         "plotview: -o dir/: a folder takes its format from -T png, pdf, ps or svg\n"},
        {"no folder and no format", {"-o", "dir", "one.plt", "two.plt"}, 2, {},
         "plotview: -o dir: cannot tell the format from the name; give -T png, pdf, ps or svg (a folder "
         "for several FILEs ends in /)\n"},
        {"pen view in PNG", {"--pen", "-o", "out.png", "one.plt"}, 2, {},
         "plotview: --pen draws vectors: use -T pdf, ps or svg\n"},
        {"bad ink set", {"-o", "out.pdf", "one.plt"}, 2, {},
         "plotview: PLOTVIEW_INKS=grey: not an ink set (screen, mono, or unset for printing inks)\n"},
        {"unknown option", {"--bogus", "-o", "out.pdf", "one.plt"}, 2, {},
         std::string("plotview: unknown option '--bogus'\n") + "usage: plotview [FILE]... | plotview -o OUT "
         "[-T FORMAT] [OPTION]... FILE... (see --help)\n"},
        {"a file named like an option", {"-o", "out.pdf", "--", "-dash.plt"}, 0, {"out.pdf"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        sb.write("one.plt", "M100,100\nD2400,1700\n");
        sb.write("two.plt", two_pages);
        sb.write("three.plt", three_pages);
        sb.write("-dash.plt", "D500,500\n");
        fs::create_directories(sb.path("sub"));
        sb.write("sub/one.plt", "D100,100\n");
        const std::vector<std::string> env = {std::string("PLOTVIEW_INKS=") +
                                              (std::string(c.what) == "bad ink set" ? "grey" : "")};
        const auto r = sb.run(c.args, "", env);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        std::vector<std::string> made;
        for (const auto& e : fs::recursive_directory_iterator(sb.dir())) {
            const std::string rel = fs::relative(e.path(), sb.dir());
            if (rel.rfind("bin", 0) == 0 || rel.rfind("shots", 0) == 0 || rel.rfind("tmp", 0) == 0 ||
                rel == "sub" || rel[0] == '.' || rel.ends_with(".plt"))
                continue;
            made.push_back(rel);
        }
        std::sort(made.begin(), made.end());
        EXPECT_EQ(made, c.made);
        EXPECT_TRUE(no_temporary_left(sb));
        for (const auto& m : made)
            if (m.ends_with(".png") || m.ends_with(".PNG")) {
                EXPECT_NO_THROW(e2e::read_png(sb.path(m))) << m;
            } else if (m.ends_with(".pdf") || m.ends_with(".PDF") || m.ends_with(".ps")) {
                EXPECT_FALSE(render(sb, m).empty()) << m;
            }
    }
}

// Each page of a several-page file is the screen at its page break: the
// numbered PNGs and the PDF pages are the screens the interactive run shows.
TEST(Convert, EveryPageIsTheScreenAtItsBreak) {
    Sandbox sb;
    // The interactive run: the first page alone, then the whole file with
    // Return at the page break and a copy of the second page.
    const std::string both = two_pages;
    const Image page1 = sb.screen_of(both.substr(0, both.find('/')));
    sb.write("plot.plt", both);
    sb.run({"plot.plt"}, "\nce");
    ASSERT_EQ(sb.shot_count(), 2);
    const Image page2 = sb.shot(1);
    EXPECT_NE(page1.rgb, page2.rgb);

    const auto r = sb.run({"-o", "out.png", "plot.plt"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(e2e::read_png(sb.path("out-1.png")).rgb, page1.rgb);
    EXPECT_EQ(e2e::read_png(sb.path("out-2.png")).rgb, page2.rgb);

    sb.run({"-o", "out.pdf", "plot.plt"}, "", {"PLOTVIEW_INKS=screen"});
    const std::vector<Image> pages = render(sb, "out.pdf");
    ASSERT_EQ(pages.size(), 2u);
    expect_page_shows(pages[0], page1, place(pages[0], 27, 17, 573, 381), exact_inks);
    expect_page_shows(pages[1], page2, place(pages[1], 27, 17, 573, 381), exact_inks);
}

// Standard output as one stream, into a pipe: a document of every page of
// every file, or one image.
TEST(Convert, StandardOutputIntoAPipe) {
    Sandbox sb;
    sb.write("two.plt", two_pages);
    sb.write("one.plt", "M100,100\nD2400,1700\n");
    const std::string bin = PLOTVIEW_BIN;
    // plotview's status goes to st.txt, its output through cat into the file.
    auto piped = [&](const std::string& args, const std::string& reader) {
        const int st = shell("cd '" + sb.dir() + "' && { '" + bin + "' " + args +
                             " 2>err.txt </dev/null; echo $? >st.txt; } | " + reader);
        EXPECT_EQ(sb.read("st.txt"), "0\n") << args;
        EXPECT_EQ(sb.read("err.txt"), "") << args;
        return st;
    };
    EXPECT_EQ(piped("-T pdf -o - two.plt one.plt", "cat >piped.pdf"), 0);
    EXPECT_EQ(pdf_info(sb, "piped.pdf").pages, 3);
    EXPECT_EQ(piped("-T ps --pen -o - two.plt", "cat >piped.ps"), 0);
    EXPECT_EQ(render(sb, "piped.ps").size(), 2u);
    EXPECT_EQ(piped("-T png -o - one.plt", "cat >piped.png"), 0);
    EXPECT_EQ(e2e::read_png(sb.path("piped.png")).rgb, sb.screen_of("M100,100\nD2400,1700\n").rgb);
    EXPECT_EQ(piped("-T svg -o - one.plt", "rsvg-convert -o piped-svg.png"), 0);
    EXPECT_NO_THROW(e2e::read_png(sb.path("piped-svg.png")));

    // What one stream cannot hold.
    const auto r = sb.run({"-T", "png", "-o", "-", "two.plt"}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "plotview: standard output: a file of several pages makes several png files; name "
              "OUT, or use -T pdf or -T ps\n");
    const auto s = sb.run({"-T", "svg", "-o", "-", "one.plt", "one.plt"}, "");
    EXPECT_EQ(s.status, 2);
    const auto f = sb.run({"-o", "-", "one.plt"}, "");
    EXPECT_EQ(f.status, 2);

    // A full device.
    EXPECT_EQ(shell("cd '" + sb.dir() + "' && '" + bin + "' -T pdf -o - two.plt >/dev/full 2>err.txt"),
              1);
    EXPECT_EQ(sb.read("err.txt"), "plotview: standard output: No space left on device\n");
}

using e2e::spawn_plotview;

// Progress shows on a terminal only: with several files, files done out of
// files; the line is cleared at the end. (Without a terminal, every case
// above has an empty stderr.)
TEST(Convert, ProgressOnATerminal) {
    Sandbox sb;
    sb.write("a.plt", "D100,100\n");
    sb.write("b.plt", "D200,200\n");
    sb.write("c.plt", "D300,300\n");
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The slave end is set close-on-exec here so that only the child's
    // standard error holds it once the child runs.
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    const pid_t pid = spawn_plotview(sb, {"-T", "png", "-o", "dir/", "a.plt", "b.plt", "c.plt"}, slave);
    ASSERT_GT(pid, 0);
    ::close(slave);
    std::string seen;
    char buf[4096];
    for (;;) {  // until the child's end closes the last slave descriptor
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(seen.find("plotview: 0 of 3 files"), std::string::npos) << seen;
    EXPECT_NE(seen.find("plotview: 2 of 3 files"), std::string::npos) << seen;
    EXPECT_EQ(seen.substr(seen.size() < 4 ? 0 : seen.size() - 4), "\r\x1b[K") << seen;
    EXPECT_EQ(seen.find('\n'), std::string::npos) << "one line, rewritten";
    EXPECT_EQ(sb.read("out.txt"), "");
}

// docs/images/printed-chart.png and pen-chart.png are what the committed
// script makes from the current build: Ghostscript's render of the copier's
// page and of the pen view.
TEST(Convert, ReadmePaperPicturesAreCurrent) {
    Sandbox sb;
    fs::create_directories(sb.path("pictures"));
    const std::string build = fs::path(PLOTVIEW_BIN).parent_path();
    ASSERT_EQ(shell("'" SOURCE_DIR "/tools/paper/make_pictures.sh' '" + build + "' '" +
                    sb.path("pictures") + "' >/dev/null 2>'" + sb.path("script.err") + "'"),
              0)
        << sb.read("script.err");
    for (const char* png :
         {"printed-chart.png", "pen-chart.png", "pen-graph-page-2.png", "pen-widths-chart.png"}) {
        SCOPED_TRACE(png);
        const Image made = e2e::read_png(sb.path(std::string("pictures/") + png));
        const Image kept = e2e::read_png(std::string(SOURCE_DIR "/docs/images/") + png);
        EXPECT_EQ(made.width, kept.width);
        EXPECT_EQ(made.height, kept.height);
        EXPECT_TRUE(made.rgb == kept.rgb) << "rerun tools/paper/make_pictures.sh";
    }
}

namespace {

bool maps_cairo(pid_t pid) {
    return slurp("/proc/" + std::to_string(pid) + "/maps").find("libcairo") != std::string::npos;
}

}  // namespace

// An interactive run never maps cairo (its start-up and memory stay as they
// were); a conversion to PDF does. Each is looked at while plotview waits: at
// the end-of-run prompt, and on a command file (a FIFO) not yet ended.
TEST(Convert, CairoIsMappedOnlyWhenAPageIsMade) {
    Sandbox sb;
    sb.write("plot.plt", colour_plot);
    int keys[2], out[2];
    ASSERT_EQ(::pipe(keys), 0);
    ASSERT_EQ(::pipe(out), 0);
    std::vector<std::string> argv_s = {PLOTVIEW_BIN, "plot.plt"};
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string env_path = "PATH=" + sb.dir() + "/bin:/usr/bin:/bin", env_sdl = "SDL_VIDEODRIVER=dummy",
                env_prn = "PLOTVIEW_PRN=" + sb.path("PRN");
    char* envp[] = {env_path.data(), env_sdl.data(), env_prn.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, sb.dir().c_str());
    posix_spawn_file_actions_adddup2(&fa, keys[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, keys[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(keys[0]);
    ::close(out[1]);
    std::string seen;
    char buf[256];
    while (seen.find("<c> for hard-copy ") == std::string::npos) {  // the event: the prompt
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        ASSERT_GT(n, 0) << "no end-of-run prompt: " << seen;
        seen.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_FALSE(maps_cairo(pid)) << "an interactive run mapped cairo";
    ASSERT_EQ(::write(keys[1], "e", 1), 1);
    ::close(keys[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_EQ(::mkfifo(sb.path("plot.fifo").c_str(), 0600), 0);
    const pid_t conv = spawn_plotview(sb, {"-o", "out.pdf", "plot.fifo"});
    ASSERT_GT(conv, 0);
    const int fd = ::open(sb.path("plot.fifo").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The event: the output, begun once cairo is loaded; bounded, so that a
    // conversion that never begins fails the test instead of hanging it.
    bool started = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!started && std::chrono::steady_clock::now() < deadline) {
        started = e2e::outputs_begun(sb.dir(), conv) > 0;
        if (!started) std::this_thread::yield();
    }
    EXPECT_TRUE(started) << "the conversion did not begin its output within 60 s";
    EXPECT_TRUE(maps_cairo(conv)) << "a conversion to PDF did not map cairo";
    ::close(fd);
    ::waitpid(conv, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
