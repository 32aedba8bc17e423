// gcopym: the screen copier plotview starts for a hard copy. Reads the screen
// snapshot named by PLOTVIEW_SCREEN and writes one PostScript page of it into
// the printer descriptor PLOTVIEW_PRN_FD, or else appends it to PLOTVIEW_PRN;
// the page is laid out by the shared page module in the inks PLOTVIEW_INKS names.
#include <fcntl.h>

#include <cerrno>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/printer.h"
#include "host/msg.h"
#include "paper/document.h"
#include "paper/inks.h"
#include "screen_png.h"

namespace {

const char usage[] =
    "Usage: gcopym\n"
    "Writes a PostScript page (A4 landscape) of the screen snapshot PNG named by\n"
    "PLOTVIEW_SCREEN into the open descriptor numbered PLOTVIEW_PRN_FD (exit status 3\n"
    "when that fails) or, without it, to the printer device: PLOTVIEW_PRN, a file or\n"
    "device to append to or |command to pipe into; unset, the file PRN here.\n"
    "PLOTVIEW_INKS: unset for inks readable on white paper, screen for the exact\n"
    "screen colours, mono for black lines. PLOTVIEW_TITLE: the page's title (the\n"
    "print job's name), plotview gives the plot file's name.\n"
    "plotview runs it for each hard copy (key c at the end of a run).\n";

int fail(const std::string& line) {
    std::fprintf(stderr, "gcopym: %s\n", line.c_str());
    return 1;
}

// Status 0 once standard output holds the text, else 1 with the reason.
int printed() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    return fail(std::string("standard output: ") + std::strerror(errno ? errno : EIO));
}

// The descriptor numbered by the text (decimal digits only), or -1 when the
// text is no such number or names no open descriptor.
int printer_fd(const char* text) {
    long n = 0;
    if (!*text) return -1;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || n > 1000000) return -1;
        n = n * 10 + (*p - '0');
    }
    const int fd = static_cast<int>(n);
    return ::fcntl(fd, F_GETFD) == -1 ? -1 : fd;
}

bool append(void* job, const unsigned char* data, std::size_t n) {
    static_cast<std::string*>(job)->append(reinterpret_cast<const char*>(data), n);
    return true;
}

// One PostScript page of the screen, A4 landscape, under the title given.
bool page_job(const gcopym::Screen& screen, const paper::Inks& inks, const char* title,
              std::string* job, std::string* why) {
    auto doc = paper::Document::open(paper::Format::ps, paper::Sheet::a4, inks,
                                     paper::Sink{append, job}, title, why);
    if (!doc) return false;
    doc->screen_page({screen.px.data(), screen.width, screen.height, screen.width});
    return doc->close(why);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            std::fputs(usage, stdout);
            return printed();
        }
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("gcopym (plotview) %s\n", PLOTVIEW_VERSION);
            return printed();
        }
        std::fprintf(stderr, "gcopym: unexpected argument '%s' (try --help)\n", argv[1]);
        return 2;
    }
    // A printer command that exits early must give an error, not kill us.
    std::signal(SIGPIPE, SIG_IGN);

    paper::InkSet set;
    const char* ink_name = std::getenv("PLOTVIEW_INKS");
    if (!paper::ink_set_named(ink_name, &set))
        return fail("PLOTVIEW_INKS=" + msg::shown(ink_name) +
                    ": not an ink set (screen, mono, or unset for printing inks)");

    const char* shot = std::getenv("PLOTVIEW_SCREEN");
    if (!shot || !*shot)
        return fail("PLOTVIEW_SCREEN is not set; it names the screen snapshot (PNG) to print");

    gcopym::Screen screen;
    std::string why;
    // The path may come from a TMPDIR holding control bytes: one line all the same.
    if (!gcopym::load_screen(shot, &screen, &why)) return fail(msg::shown(why));

    std::string job;
    // plotview names the plot file; a page without one keeps a general title.
    const char* title = std::getenv("PLOTVIEW_TITLE");
    if (!title || !*title) title = "plotview screen copy";
    if (!page_job(screen, paper::inks_of(set), title, &job, &why)) return fail(why);
    if (const char* fd_text = std::getenv("PLOTVIEW_PRN_FD")) {
        // The device is held by the program that started us; it reports the
        // device's faults, so a failed write is only our status.
        const int fd = printer_fd(fd_text);
        if (fd < 0)
            return fail("PLOTVIEW_PRN_FD: not an open descriptor: '" + msg::shown(fd_text) + "'");
        return prn::write_fd(fd, job.data(), job.size(), &why) ? 0 : 3;
    }
    if (!prn::send(job.data(), job.size(), &why)) return fail("printer " + why);
    return 0;
}
