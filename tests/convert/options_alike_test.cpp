// The convert mode's options through the real program: the progress line on
// a narrow terminal for a file that grows while it is read, documents dated
// by SOURCE_DATE_EPOCH (two runs give the same bytes), --paper compared
// case-blind and refused where it has no effect, and the page-number limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "pages.h"
#include "run/options.h"

namespace fs = std::filesystem;
using e2e::Sandbox;
using pages::shell;

namespace {

std::string pdfinfo(const Sandbox& sb, const std::string& file) {
    EXPECT_EQ(shell("cd '" + sb.dir() + "' && pdfinfo '" + file + "' >pdfinfo.txt 2>&1"), 0);
    return sb.read("pdfinfo.txt");
}

// Whether process pid is blocked in write(2) on its standard error.
bool writing_to_stderr(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fd;
    in >> number >> fd;
    return number == SYS_write && fd == "0x2";
}

}  // namespace

// A file of 5 MiB read on a terminal 40 columns wide, under a long name:
// every progress line fits in 39 columns. The terminal's output is stopped
// when plotview begins, so that its first progress line waits; meanwhile
// the file grows to four times its size. The line never passes 100 %, and
// the pages added are converted.
TEST(OptionsAlike, ProgressLineFitsAndStaysAtMostWhole) {
    Sandbox sb;
    const std::string name = "a-plot-file-with-a-name-far-longer-than-the-terminal-is-wide.plt";
    std::string page;
    while (page.size() < (5u << 20)) page += "D100,100\n";
    sb.write(name, page);
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 40;
    size.ws_row = 24;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    // The terminal's output stopped, as by Ctrl-S: a write waits until Ctrl-Q.
    termios t{};
    ASSERT_EQ(::tcgetattr(slave, &t), 0);
    t.c_iflag |= IXON;
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &t), 0);
    ASSERT_EQ(::write(master, "\x13", 1), 1);
    // The stop is taken in as the terminal reads its input: probed by a
    // non-blocking opening of the terminal until a byte no longer goes.
    const int probe = ::open(::ttyname(slave), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    std::size_t filled = 0;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         ::write(probe, "x", 1) == 1; ++filled) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the output does not stop";
        std::this_thread::yield();
    }
    ASSERT_EQ(errno, EAGAIN);
    ::close(probe);
    const pid_t pid = e2e::spawn_plotview(sb, {"-o", "out.pdf", name}, slave);
    ASSERT_GT(pid, 0);
    ::close(slave);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!writing_to_stderr(pid)) {  // the event: the first progress line waits
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no progress line";
        std::this_thread::yield();
    }
    {
        std::ofstream grow(sb.path(name), std::ios::app | std::ios::binary);
        grow << "/\n";
        for (int k = 0; k < 3; ++k) grow << page;
    }
    ASSERT_EQ(::write(master, "\x11", 1), 1);  // Ctrl-Q
    std::string seen;
    char buf[65536];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) seen.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    seen.erase(0, filled);
    int lines = 0, most = -1;
    for (std::size_t at = 0; (at = seen.find("\rplotview: ", at)) != std::string::npos; ++at) {
        const std::size_t end = seen.find("\x1b[K", at);
        ASSERT_NE(end, std::string::npos) << seen;
        const std::string line = seen.substr(at + 1, end - at - 1);
        EXPECT_LE(line.size(), 39u) << line;
        const std::size_t percent = line.rfind('%'), space = line.rfind(' ');
        ASSERT_TRUE(percent != std::string::npos && space != std::string::npos) << line;
        most = std::max(most, std::stoi(line.substr(space + 1, percent - space - 1)));
        ++lines;
    }
    EXPECT_GT(lines, 4) << seen;
    EXPECT_LE(most, 100);
    EXPECT_TRUE(seen.ends_with("\r\x1b[K"));
    EXPECT_NE(pdfinfo(sb, "out.pdf").find("Pages:           2\n"), std::string::npos) << "the growth was not read";
}

// With SOURCE_DATE_EPOCH the screen view's PDF and PostScript are dated by
// it, whatever the time and the time zone: two runs give the same bytes.
TEST(OptionsAlike, SourceDateEpochMakesDocumentsReproducible) {
    Sandbox sb;
    sb.write("a.plt", "M100,100\nD2400,1700\n/\nD100,1700\n");
    for (const char* ext : {"pdf", "ps"}) {
        SCOPED_TRACE(ext);
        std::string bytes[2];
        const char* zones[2] = {"TZ=UTC", "TZ=Asia/Kolkata"};  // 5:30 apart: no two runs read alike
        for (int run = 0; run < 2; ++run) {
            const auto r = sb.run({"-o", std::string("doc.") + ext, "a.plt"}, "",
                                  {"SOURCE_DATE_EPOCH=1700000000", zones[run]});
            ASSERT_EQ(r.status, 0) << r.err;
            bytes[run] = sb.read(std::string("doc.") + ext);
        }
        EXPECT_FALSE(bytes[0].empty());
        EXPECT_TRUE(bytes[0] == bytes[1]) << "two runs differ";
        if (std::string(ext) == "pdf") {
            EXPECT_NE(pdfinfo(sb, "doc.pdf").find("CreationDate:    Tue Nov 14 22:13:20 2023 UTC"), std::string::npos)
                << sb.read("pdfinfo.txt");
        } else {
            EXPECT_NE(bytes[0].find("\n%%CreationDate: Tue Nov 14 22:13:20 2023\n"), std::string::npos);
            EXPECT_EQ(bytes[0].find("%%CreationDate:"), bytes[0].rfind("%%CreationDate:")) << "one date";
        }
    }
    // A value that is no date is refused before anything is written.
    for (const char* bad : {"SOURCE_DATE_EPOCH=", "SOURCE_DATE_EPOCH=yesterday", "SOURCE_DATE_EPOCH=-1",
                            "SOURCE_DATE_EPOCH=999999999999"}) {
        SCOPED_TRACE(bad);
        const auto r = sb.run({"-o", "bad.pdf", "a.plt"}, "", {bad});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("plotview: ") + bad + ": not a date (seconds since 1970, up to the year 9999)\n");
        EXPECT_FALSE(sb.exists("bad.pdf"));
    }
}

TEST(OptionsAlike, PaperAndPageNumbers) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* made;  // the file made, or null
        std::string err;
        const char* page_size = nullptr;  // pdfinfo's, for a PDF made
    } cases[] = {
        {"--paper in capitals", {"--paper", "LETTER", "-o", "l.pdf", "a.plt"}, 0, "l.pdf", "",
         "792 x 612 pts (letter)"},
        {"--paper=A4", {"--paper=A4", "-o", "a.pdf", "a.plt"}, 0, "a.pdf", "", "842 x 595 pts (A4)"},
        {"--paper and PNG", {"--paper", "a4", "-o", "a.png", "a.plt"}, 2, nullptr,
         "plotview: --paper: a PNG is the screen's pixels, on no sheet; --paper is for PDF, PostScript and SVG\n"},
        {"--paper and sixel", {"--paper", "Letter", "-o", "a.six", "a.plt"}, 2, nullptr,
         "plotview: --paper: a sixel picture is the screen at its own size; --paper is for PDF, PostScript "
         "and SVG\n"},
        {"--paper for the pen view's SVG", {"--paper", "letter", "-o", "a.svg", "a.plt"}, 0, "a.svg", ""},
        {"--paper without -o", {"--paper", "a4", "a.plt"}, 2, nullptr,
         std::string("plotview: -T, --pen, --paper, --pages, --scale, --pen-width and -j belong to the convert "
                     "mode: give -o OUT\n") + pv::usage_line},
        {"the last page number there is", {"--pages", "1,2147483647", "-o", "p.pdf", "a.plt"}, 1, "p.pdf",
         "plotview: a.plt: no page 2147483647; it has 1 page\n"},
        {"an open range from it", {"--pages", "2147483647-", "-o", "q.pdf", "a.plt"}, 1, nullptr,
         "plotview: a.plt: no page 2147483647; it has 1 page\n"},
        {"one past it", {"--pages", "2147483648", "-o", "r.pdf", "a.plt"}, 2, nullptr,
         std::string("plotview: --pages 2147483648: '2147483648' is not a page or a range (such as 3, 2-5, 7- or "
                     "-4)\n") + pv::usage_line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        sb.write("a.plt", "M100,100\nD2400,1700\n");
        const auto r = sb.run(c.args, "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        std::vector<std::string> made;
        for (const auto& e : fs::directory_iterator(sb.dir())) {
            const std::string n = e.path().filename();
            if (n.find('.') != std::string::npos && n[0] != '.' && n != "a.plt" && n != "out.txt" &&
                n != "err.txt")
                made.push_back(n);
        }
        EXPECT_EQ(made, c.made ? std::vector<std::string>{c.made} : std::vector<std::string>{});
        if (c.page_size) {
            EXPECT_NE(pdfinfo(sb, c.made).find(c.page_size), std::string::npos) << sb.read("pdfinfo.txt");
        }
    }
}
