// Setting commands: character size and rotation, pen home, pen selection,
// and the commands accepted without effect.
#include "commands/plot_state.h"
#include "run/reader/reader.h"

namespace pv {

PlotState ps = initial_plot_state;

void alpha() {
    ps.sc = 3;
    ps.rot = 0;
}

void pitch_dot() {}

void reset() {
    home();
    alpha();
    ps.ic = 7;
}

void home() {
    ps.xc = 0;
    ps.yc = 0;
}

void pen_color() { ps.ic = static_cast<std::int16_t>(8 - int_value(0)); }

void line_type() { (void)int_value(0); }

void speed() {}

}  // namespace pv
