// The run driver: file choice, the main loop, the end-of-run prompt.
#include "run/run_driver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/command_file.h"
#include "host/console.h"
#include "gfx/graphics.h"
#include "run/command_table.h"
#include "run/reader.h"
#include "screen/screen.h"

// PLOTVIEW_VERSION is the CMake project's version, given by the build.

namespace pv {

bool run_lines() {
    for (;;) {
        const ReadResult r = read_next();  // read_line, get_cmd and get_arg in one pass
        if (r != ReadResult::line) return r == ReadResult::end;
        if (Handler h = find_handler(comand)) h();
        if (gfx::viewer_closed()) return true;
    }
}

namespace {

// A run headless on purpose (a test, a script) says nothing about the window.
bool headless_by_request() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

// Someone at a terminal without a window would otherwise see only the prompt:
// one line tells how to get the picture. It follows the prompt (which clears
// the terminal first), on a line of its own.
void tell_no_window(const std::string& name) {
    if (con::has_key_source() || headless_by_request() || !con::output_is_terminal()) return;
    std::fflush(stdout);
    std::fprintf(stderr,
                 "%splotview: %s: no window to show it: type c for a hard copy, or convert "
                 "with plotview -o out.png FILE\n",
                 con::errors_to_terminal() ? "\n" : "", name.c_str());
}

void usage() {
    con::write(
        "usage: plotview [FILE]\n"
        "Shows a pen-plotter command file on a 640 x 400 screen.\n"
        "Without FILE the name is asked for. At the end: e exits, c makes a hard copy.\n"
        "Environment: PLOTVIEW_PRN printer device (path or |command, default ./PRN).\n"
        "Exit status: 1 when FILE cannot be opened, 2 when a hard copy failed.\n");
}

}  // namespace

void end_prompt(const std::string& name) {
    con::write("\x1b[2J    Press  <e> for exit  <c> for hard-copy ");
    tell_no_window(name);
    for (;;) {
        const int key = con::getche();
        if (key == 'e') return;
        if (key == 'c' && !hard_copy()) con::set_status_at_end(2);
    }
}

int run_main(int argc, char** argv) {
    std::string name;
    if (argc < 2) {
        con::write("\n  Input File Name : ");
        name = con::read_word();
    } else {
        const std::string first = argv[1];
        if (first == "--help" || first == "-h") {
            usage();
            return 0;
        }
        if (first == "--version") {
            con::write("plotview " PLOTVIEW_VERSION "\n");
            return 0;
        }
        name = first;
    }

    int err = 0;
    std::FILE* f = cfile::open(name, &err);
    if (!f) {
        std::printf("Cannot open file (%s).\n", name.c_str());
        std::fflush(stdout);
        if (name.empty())
            std::fprintf(stderr, "plotview: no file name given\n");
        else
            std::fprintf(stderr, "plotview: %s: %s\n", name.c_str(), std::strerror(err));
        return 1;
    }
    if (name == "-") con::keys_from_terminal();  // the keys cannot come from the file
    con::open_keys();
    gfx::set_caption(name.c_str());  // the window title names the file
    if (!init_graph()) {
        std::fclose(f);
        con::end_run(1);
    }
    open_source(f);
    const bool complete = run_lines();
    err = read_error();
    std::fclose(f);
    if (gfx::viewer_closed()) con::end_run(0);  // the window was closed while drawing
    if (!complete)
        std::fprintf(stderr, "plotview: %s: read error: %s\n", name.c_str(), std::strerror(err));
    end_prompt(name);
    con::end_run(0);
}

}  // namespace pv
