// Hard copy: opens the printer device, hands it, a snapshot of the screen and
// the plot file's name (the page's title) to the screen-copy program
// "gcopym", waits for it (the copier has the terminal, the viewer keeps its
// turns), then ejects the page with CR and FF and, on a terminal, says where
// the copy went.
#include <cstdio>
#include <string>

#include "gfx/graphics.h"
#include "present/presenter.h"
#include "host/console.h"
#include "host/printer.h"
#include "host/process.h"
#include "png/png_writer.h"
#include "png/screen_image.h"
#include "run/run_driver.h"

namespace pv {

namespace {

struct CopierRun {
    bool ran = false;      // started and waited for
    bool stopped = false;  // stopped because the viewer was closed
    std::string fault;     // empty when the page was made or the copier reported why
    bool reported = false;     // the copier failed with status 1, after its own line
};

// Closing the viewer while the copier runs stops the copier.
bool viewer_turn() {
    present::turn();
    return !present::viewer_closed();
}

// The page's title: the plot file's name without its folders.
std::string title_of(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    return base.empty() ? "plotview screen copy" : base;
}

CopierRun run_copier(int printer_fd, const std::string& name) {
    CopierRun run;
    const std::string copier = proc::find_on_path("gcopym");
    if (copier.empty()) {
        run.fault = "gcopym: not found on PATH";
        return run;
    }
    std::string why;
    const std::string shot = png_writer::write_temp(png_writer::screen_image(), &why);
    if (shot.empty()) {
        run.fault = "screen snapshot: " + why;
        return run;
    }
    con::flush();
    std::fflush(stderr);
    const std::string shot_env = "PLOTVIEW_SCREEN=" + shot;
    const std::string fd_env = "PLOTVIEW_PRN_FD=" + std::to_string(printer_fd);
    const std::string title_env = "PLOTVIEW_TITLE=" + title_of(name);
    proc::Child child;
    child.extra_env = {shot_env.c_str(), fd_env.c_str(), title_env.c_str()};
    child.pass_fd = printer_fd;
    // Keys from a pipe or file are plotview's, not the copier's.
    child.stdin_from_null = !con::keys_on_terminal();
    child.tick = viewer_turn;
    con::lend_terminal();
    const int status = proc::run_and_wait(copier, "gcopym", child, &why);
    con::take_back_terminal();
    png_writer::remove_temp(shot);
    run.stopped = status == proc::stopped;
    run.ran = status >= 0 || run.stopped || why.rfind("cannot start", 0) != 0;
    if (run.stopped) return run;
    // Status 1 is a failure the copier has given its one line for.
    run.reported = status == 1;
    if (status < 0) run.fault = "gcopym: " + why;
    else if (status != 0 && status != 1) run.fault = "gcopym: exited with status " + std::to_string(status);
    return run;
}

}  // namespace

bool hard_copy(const std::string& name) {
    std::string why;
    prn::Device device;
    if (!prn::open(&device, &why)) {
        // Nothing could reach paper: the copier is not started.
        std::fprintf(stderr, "plotview: printer %s\n", why.c_str());
        return false;
    }
    const CopierRun copy = run_copier(device.fd, name);
    const std::string went = prn::where(device);
    device.shared = copy.ran;  // the copier may have written into it too
    if (copy.stopped) {  // the viewer was closed: the run ends, no page is ejected
        prn::close(&device, &why);
        std::fprintf(stderr, "plotview: hard copy stopped: window closed\n");
        return false;
    }
    prn::write(&device, "\r\f", 2);
    const bool printed = prn::close(&device, &why);
    // One line for one fault: a copier that ran and failed while the device
    // failed too is taken to have failed on the device, which plotview names
    // better (gcopym's status 3 says just that).
    if (!copy.fault.empty() && (printed || !copy.ran))
        std::fprintf(stderr, "plotview: %s\n", copy.fault.c_str());
    if (!printed) std::fprintf(stderr, "plotview: printer %s\n", why.c_str());
    const bool done = printed && copy.fault.empty() && !copy.reported;
    // Someone at the terminal sees where the page went; a script's log does
    // not gain a line for every copy.
    if (done && con::errors_to_terminal()) {
        con::flush();
        std::fprintf(stderr, "\nplotview: hard copy %s\n", went.c_str());
    }
    return done;
}

}  // namespace pv
