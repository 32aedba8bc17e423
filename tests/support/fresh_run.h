// In-process runs of a command file from a fresh start: the reader, the plot
// state and the screen as at program start. Page breaks wait for keys, so the
// files given here hold none.
#pragma once
#include <string>

#include "commands/plot_state.h"
#include "frame.h"
#include "gfx/graphics.h"
#include "run/reader/reader.h"
#include "run/run_driver.h"
#include "run/run_lines.h"
#include "screen/screen.h"

namespace fresh {

// Reader, plot state and screen as at program start, the frame drawn.
inline void start() {
    pv::reset_reader();
    pv::ps = pv::initial_plot_state;
    gfx::initgraph(1, 0, "");
    pv::init_page();
}

inline void run(const std::string& text) {
    static std::string source;  // the reader keeps reading from it
    source = text;
    start();
    pv::open_source(reinterpret_cast<const unsigned char*>(source.data()), source.size());
    pv::run_lines();
}

using frame::on_frame;

}  // namespace fresh
