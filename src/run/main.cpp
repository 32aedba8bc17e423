// Program entry: the window (when the build has one) presents the screen.
#include "gfx/graphics.h"
#include "run/run_driver.h"
#include "window/window.h"

int main(int argc, char** argv) {
    gfx::set_presenter(win::presenter());
    return pv::run_main(argc, argv);
}
