// Program entry: the screen is presented in the window (when the build has
// one and a display can be used), else in the terminal.
#include "gfx/graphics.h"
#include "present/presenter.h"
#include "run/run_driver.h"
#include "term/term_presenter.h"
#include "window/window.h"

int main(int argc, char** argv) {
    present::set_presenter(term::presenter(win::presenter()));
    return pv::run_main(argc, argv);
}
