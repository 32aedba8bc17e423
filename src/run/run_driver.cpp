// The run driver: file choice, the main loop for each file in turn, the
// end-of-run prompt. Relies on the console, the presenter hub and the engine;
// limits: a second "-" finds standard input at its end.
#include "run/run_driver.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/command_file.h"
#include "host/console.h"
#include "host/msg.h"
#include "host/signals.h"
#include "commands/plot_state.h"
#include "gfx/graphics.h"
#include "present/presenter.h"
#include "run/console_hook.h"
#include "convert/convert.h"
#include "run/options.h"
#include "run/reader/reader.h"
#include "run/reader/reader_source.h"
#include "run/run_lines.h"
#include "screen/screen.h"

// PLOTVIEW_VERSION is the CMake project's version, given by the build.

namespace pv {

namespace {

// The viewer's run over its files.
struct ViewerRun {
    int worst = 0;                 // the worst status of the files so far
    bool keys_open = false;        // the keys are set up (on the first file opened)
    std::FILE* piped = nullptr;    // "-": standard input, taken before the keys move
    int piped_error = 0;           // why "-" could not be taken
} vr;

// A file's status joins the run's: the run ends with the worst of them,
// wherever it ends.
void worsen(int status) {
    if (status <= vr.worst) return;
    vr.worst = status;
    con::set_status_at_end(status);
}

// Someone at a terminal who sees no picture (no window, and none in the
// terminal) would otherwise see only the prompt: one line tells why and how
// to get it. It follows the prompt (which clears the terminal first), on a
// line of its own, and names the file as the shell would take it. A window
// that was lost has reported it already.
void tell_no_window(const std::string& name) {
    // ssh without -t: the picture needs a terminal, and -t gives one.
    const char* ssh = std::getenv("SSH_CONNECTION");
    const bool ssh_without_terminal = ssh && *ssh && !con::output_is_terminal();
    if (present::viewer_shows() || present::viewer_gone() || present::headless_on_purpose() ||
        (!con::output_is_terminal() && !ssh_without_terminal))
        return;
    const char* why = ssh_without_terminal
                          ? "and standard output is no terminal (use ssh -t to see it in the terminal)"
                          : present::why_not_shown();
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

// While the command file's bytes are awaited (a slow pipe), and after each
// read, the presenter has its turn: what was drawn so far is shown, and a
// resize answered, within a quarter of a second.
constexpr int input_wait_ms = 100;

bool presenter_waiting() {
    present::turn();
    return !present::viewer_closed();
}

// The command file's refill: its bytes as they come; an error as minus
// its errno value.
long read_showing(void* file, unsigned char* buf, std::size_t n) {
    int err = 0;
    const std::size_t got = cfile::read_waiting(static_cast<std::FILE*>(file), buf, n, &err,
                                                input_wait_ms, presenter_waiting);
    present::turn();
    return got > 0 || err == 0 ? static_cast<long>(got) : -static_cast<long>(err);
}

// The command file cannot come from the keyboard: with the terminal as
// standard input the run would wait for an end the keys cannot give.
bool typed_file_refused(const std::vector<std::string>& names) {
    if (std::find(names.begin(), names.end(), "-") == names.end() || !isatty(STDIN_FILENO))
        return false;
    std::fprintf(stderr,
                 "plotview: -: the plot file cannot be typed at the keyboard; give a FILE, or pipe it in\n");
    return true;
}

// Standard input as the command file "-": taken before the keys move to the
// terminal, so that no file before it reads its keys from the plot data.
void take_piped(const std::vector<std::string>& names) {
    if (std::find(names.begin(), names.end(), "-") == names.end()) return;
    vr.piped = cfile::open("-", &vr.piped_error);
    con::keys_from_terminal();  // the keys cannot come from the file
}

// One file from a fresh start: the plot state and the reader as at the
// start, a new screen, the file drawn, the end-of-run prompt. A file that
// cannot be opened says so, and the run goes on.
void view_file(const std::string& name) {
    int err = 0;
    std::FILE* f = nullptr;
    if (name == "-") {
        // A second "-" finds standard input read: it is an empty file.
        f = vr.piped ? vr.piped : vr.piped_error ? nullptr : std::fopen("/dev/null", "rbe");
        err = vr.piped_error ? vr.piped_error : errno;
        vr.piped = nullptr;
    } else {
        f = cfile::open(name, &err);
    }
    if (!f) {
        worsen(cannot_open(name, std::strerror(err)));
        return;
    }
    if (!vr.keys_open) con::open_keys();
    vr.keys_open = true;
    present::set_caption(name.c_str());  // the window title names the file
    reset_reader();
    ps = initial_plot_state;
    if (!init_graph()) {
        std::fclose(f);
        con::end_run(1);
    }
    open_source(read_showing, f);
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
            if (!hard_copy(name)) worsen(2);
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
    std::vector<std::string> names = o.files;
    if (names.empty()) {
        con::write("\n  Input File Name : ");
        std::string refused;
        const std::string name = con::read_word(&refused);
        if (!refused.empty()) return cannot_open(name, refused);
        names.push_back(name);
    }
    if (typed_file_refused(names)) return 2;
    take_piped(names);
    for (const std::string& name : names) view_file(name);
    if (vr.piped) std::fclose(vr.piped);
    if (!vr.keys_open) return vr.worst;  // no file was opened: nothing to end
    con::end_run(vr.worst);
}

}  // namespace pv
