// The run driver: file choice, the main loop, the end-of-run prompt.
#include "run/run_driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/console.h"
#include "gfx/graphics.h"
#include "run/command_table.h"
#include "run/reader.h"
#include "screen/screen.h"

#ifndef PLOTVIEW_VERSION
#define PLOTVIEW_VERSION "0.1.0"
#endif

namespace pv {

bool run_lines() {
    for (;;) {
        const ReadResult r = read_line();
        if (r != ReadResult::line) return r == ReadResult::end;
        get_cmd();
        if (a[0] != 0) n_arg = get_arg();
        if (Handler h = find_handler(comand)) h();
        if (gfx::viewer_closed()) return true;
    }
}

void end_prompt() {
    con::write("\x1b[2J    Press  <e> for exit  <c> for hard-copy ");
    for (;;) {
        const int key = con::getche();
        if (key == 'e') return;
        if (key == 'c') hard_copy();
    }
}

namespace {

void usage() {
    con::write(
        "usage: plotview [FILE]\n"
        "Shows a pen-plotter command file on a 640 x 400 screen.\n"
        "Without FILE the name is asked for. At the end: e exits, c makes a hard copy.\n"
        "Environment: PLOTVIEW_PRN printer device (path or |command, default ./PRN).\n");
}

}  // namespace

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

    std::FILE* f = name.empty() ? nullptr : std::fopen(name.c_str(), "rb");
    if (!f) {
        std::printf("Cannot open file (%s).\n", name.c_str());
        std::fflush(stdout);
        return 1;
    }
    con::open_keys();
    gfx::set_caption(name.c_str());  // the window title names the file
    if (!init_graph()) {
        std::fclose(f);
        con::end_run(1);
    }
    open_source(f);
    const bool complete = run_lines();
    const int err = read_error();
    std::fclose(f);
    if (gfx::viewer_closed()) con::end_run(0);  // the window was closed while drawing
    if (!complete)
        std::fprintf(stderr, "plotview: %s: read error: %s\n", name.c_str(), std::strerror(err));
    end_prompt();
    con::end_run(0);
}

}  // namespace pv
