// Hard copy: opens the printer device, hands it and a snapshot of the screen
// to the screen-copy program "gcopym", waits for it, then ejects the page
// with CR and FF into the same device, so that a |command sees one job.
#include <cstdio>
#include <string>

#include "gfx/graphics.h"
#include "host/printer.h"
#include "host/process.h"
#include "host/snapshot.h"
#include "run/run_driver.h"

namespace pv {

namespace {

struct CopierRun {
    bool ran = false;    // started and waited for
    std::string fault;   // empty when the page was made
};

CopierRun run_copier(int printer_fd) {
    CopierRun run;
    const std::string copier = proc::find_on_path("gcopym");
    if (copier.empty()) {
        run.fault = "gcopym: not found on PATH";
        return run;
    }
    std::string why;
    const snap::Indexed screen{&gfx::screen().px[0][0], gfx::width, gfx::height, gfx::width,
                               gfx::rgb, 8};
    const std::string shot = snap::write_temp(screen, &why);
    if (shot.empty()) {
        run.fault = "screen snapshot: " + why;
        return run;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string shot_env = "PLOTVIEW_SCREEN=" + shot;
    const std::string fd_env = "PLOTVIEW_PRN_FD=" + std::to_string(printer_fd);
    const int status =
        proc::run_and_wait(copier, "gcopym", {shot_env.c_str(), fd_env.c_str()}, printer_fd, &why);
    snap::remove_temp(shot);
    run.ran = status >= 0 || why.rfind("cannot start", 0) != 0;
    if (status < 0) run.fault = "gcopym: " + why;
    else if (status != 0) run.fault = "gcopym: exited with status " + std::to_string(status);
    return run;
}

}  // namespace

bool hard_copy() {
    std::string why;
    prn::Device device;
    if (!prn::open(&device, &why)) {
        // Nothing could reach paper: the copier is not started.
        std::fprintf(stderr, "plotview: printer %s\n", why.c_str());
        return false;
    }
    const CopierRun copy = run_copier(device.fd);
    prn::write(&device, "\r\f", 2);
    const bool printed = prn::close(&device, &why);
    // One line for one fault: a copier that ran and failed while the device
    // failed too is taken to have failed on the device, which plotview names
    // better (gcopym's status 3 says just that).
    if (!copy.fault.empty() && (printed || !copy.ran))
        std::fprintf(stderr, "plotview: %s\n", copy.fault.c_str());
    if (!printed) std::fprintf(stderr, "plotview: printer %s\n", why.c_str());
    return printed && copy.fault.empty();
}

}  // namespace pv
