// gcopym: the screen copier plotview starts for a hard copy. Reads the screen
// snapshot named by PLOTVIEW_SCREEN and appends one PostScript page of it to
// the printer device plotview uses (PLOTVIEW_PRN, default the file PRN).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/printer.h"
#include "ps_page.h"
#include "screen_png.h"

namespace {

const char usage[] =
    "Usage: gcopym\n"
    "Appends a PostScript page (A4 landscape) of the screen snapshot PNG named by\n"
    "PLOTVIEW_SCREEN to the printer device: PLOTVIEW_PRN, a file or device to append\n"
    "to or |command to pipe into; unset, the file PRN in the current directory.\n"
    "plotview runs it for each hard copy (key c at the end of a run).\n";

int fail(const std::string& line) {
    std::fprintf(stderr, "gcopym: %s\n", line.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("gcopym (plotview) %s\n", PLOTVIEW_VERSION);
            return 0;
        }
        std::fprintf(stderr, "gcopym: unexpected argument '%s' (try --help)\n", argv[1]);
        return 2;
    }
    // A printer command that exits early must give an error, not kill us.
    std::signal(SIGPIPE, SIG_IGN);

    const char* shot = std::getenv("PLOTVIEW_SCREEN");
    if (!shot || !*shot)
        return fail("PLOTVIEW_SCREEN is not set; it names the screen snapshot (PNG) to print");

    gcopym::Screen screen;
    std::string why;
    if (!gcopym::load_screen(shot, &screen, &why)) return fail(why);

    std::string job;
    if (!gcopym::page_job(screen, "gcopym (plotview " PLOTVIEW_VERSION ")", &job, &why))
        return fail(why);
    if (!prn::send(job.data(), job.size(), &why)) return fail("printer " + why);
    return 0;
}
