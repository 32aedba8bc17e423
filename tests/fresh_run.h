// In-process runs of a command file from a fresh start: the reader, the plot
// state and the screen as at program start. Page breaks wait for keys, so the
// files given here hold none.
#pragma once
#include <string>

#include "commands/plot_state.h"
#include "platform/graphics.h"
#include "run/reader.h"
#include "run/run_driver.h"
#include "screen/screen.h"

namespace fresh {

inline void run(const std::string& text) {
    static std::string source;  // the reader keeps reading from it
    source = text;
    pv::reset_reader();
    pv::ps = pv::initial_plot_state;
    gfx::initgraph(1, 0, "");
    pv::init_page();
    pv::open_source(reinterpret_cast<const unsigned char*>(source.data()), source.size());
    pv::run_lines();
}

// Pixels of the page frame.
inline bool on_frame(int x, int y) {
    return ((y == 17 || y == 381) && x >= 27 && x <= 573) ||
           ((x == 27 || x == 573) && y >= 17 && y <= 381);
}

}  // namespace fresh
