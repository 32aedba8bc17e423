// The run driver: file choice, the main loop, the end-of-run prompt.
#include "run/run_driver.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "host/command_file.h"
#include "host/console.h"
#include "host/msg.h"
#include "host/signals.h"
#include "gfx/graphics.h"
#include "present/presenter.h"
#include "run/console_hook.h"
#include "convert/convert.h"
#include "run/options.h"
#include "run/reader/reader.h"
#include "run/run_lines.h"
#include "screen/screen.h"

// PLOTVIEW_VERSION is the CMake project's version, given by the build.

namespace pv {

namespace {

// A run headless on purpose (a test, a script) says nothing about the window.
bool headless_by_request() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && (strcasecmp(driver, "dummy") == 0 || strcasecmp(driver, "offscreen") == 0);
}

// Someone at a terminal who sees no picture (no window, and none in the
// terminal) would otherwise see only the prompt: one line tells why and how
// to get it. It follows the prompt (which clears the terminal first), on a
// line of its own, and names the file as the shell would take it. A window
// that was lost has said so already.
void tell_no_window(const std::string& name) {
    if (present::viewer_shows() || present::viewer_gone() || headless_by_request() ||
        !con::output_is_terminal())
        return;
    const char* why = present::why_not_shown();
    if (!why) return;
    con::flush();
    const std::string file = msg::shell_word(name);
    std::fprintf(stderr,
                 "%splotview: %s: no window to show it%s%s: type c for a hard copy, or convert "
                 "with plotview -o out.png %s\n",
                 con::errors_to_terminal() ? "\n" : "", msg::shown(name).c_str(),
                 *why ? ", " : "", why, file.c_str());
}

// The message on stdout, and the reason on stderr.
int cannot_open(const std::string& name, const std::string& reason) {
    con::write(("Cannot open file (" + msg::shown(name) + ").\n").c_str());
    con::flush();
    if (name.empty())
        std::fprintf(stderr, "plotview: no file name given\n");
    else
        std::fprintf(stderr, "plotview: %s: %s\n", msg::shown(name).c_str(), reason.c_str());
    return 1;
}

}  // namespace

void end_prompt(const std::string& name) {
    con::write("\x1b[2J    Press  <e> for exit  <c> for hard-copy ");
    present::settle();  // a window still opening is there or not by now
    tell_no_window(name);
    for (;;) {
        const int key = con::getche();
        if (key == 'e') return;
        if (key == 'c') {
            if (!hard_copy()) con::set_status_at_end(2);
            if (present::viewer_closed()) return;  // closed while the copier ran
        }
    }
}

int run_main(int argc, char** argv) {
    con::start_up();
    sigs::start_up();
    set_console_hook(program_console());
    const Options o = parse_options(argc, argv);
    switch (o.action) {
        case Options::Action::usage_error:
            std::fprintf(stderr, "plotview: %s\n%s", msg::shown(o.error).c_str(), usage_line);
            return 2;
        case Options::Action::help:
            con::write(help_text);
            return 0;
        case Options::Action::version:
            con::write("plotview " PLOTVIEW_VERSION "\n");
            return 0;
        case Options::Action::convert:
            return convert_main(o);
        case Options::Action::run:
            break;
    }
    std::string name;
    if (o.files.empty()) {
        con::write("\n  Input File Name : ");
        std::string refused;
        name = con::read_word(&refused);
        if (!refused.empty()) return cannot_open(name, refused);
    } else {
        name = o.files[0];  // further files are not read
    }

    int err = 0;
    std::FILE* f = cfile::open(name, &err);
    if (!f) return cannot_open(name, std::strerror(err));
    if (name == "-") con::keys_from_terminal();  // the keys cannot come from the file
    con::open_keys();
    present::set_caption(name.c_str());  // the window title names the file
    if (!init_graph()) {
        std::fclose(f);
        con::end_run(1);
    }
    open_source(f);
    // Lines that draw nothing still give the presenter its turn now and then,
    // so that a window is answered (and can end the run) while they are read.
    const bool complete = run_lines(present::turn);
    err = read_error();
    std::fclose(f);
    if (present::viewer_closed()) con::end_run(0);  // the window was closed while drawing
    if (!complete)
        std::fprintf(stderr, "plotview: %s: read error: %s\n", msg::shown(name).c_str(),
                     std::strerror(err));
    end_prompt(name);
    con::end_run(0);
}

}  // namespace pv
