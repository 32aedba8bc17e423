// Hard copy: hands a snapshot of the screen to the screen-copy program
// "gcopym", waits for it, then ejects the printer page with CR and FF.
#include <cstdio>
#include <string>

#include "gfx/graphics.h"
#include "host/printer.h"
#include "host/process.h"
#include "host/snapshot.h"
#include "run/run_driver.h"

namespace pv {

void hard_copy() {
    const std::string copier = proc::find_on_path("gcopym");
    if (copier.empty()) {
        std::fprintf(stderr, "plotview: gcopym: not found on PATH\n");
    } else {
        std::string why;
        const snap::Indexed screen{&gfx::screen().px[0][0], gfx::width, gfx::height, gfx::width,
                                   gfx::rgb, 8};
        const std::string shot = snap::write_temp(screen, &why);
        if (shot.empty()) {
            std::fprintf(stderr, "plotview: screen snapshot: %s\n", why.c_str());
        } else {
            std::fflush(stdout);
            std::fflush(stderr);
            const std::string env = "PLOTVIEW_SCREEN=" + shot;
            // The run goes on whatever the copier did, but a copy that
            // failed must not pass for one that was made.
            const int status = proc::run_and_wait(copier, "gcopym", env.c_str(), &why);
            if (status < 0)
                std::fprintf(stderr, "plotview: gcopym: %s\n", why.c_str());
            else if (status != 0)
                std::fprintf(stderr, "plotview: gcopym: exited with status %d\n", status);
            snap::remove_temp(shot);
        }
    }
    prn::send("\r\f", 2);
}

}  // namespace pv
