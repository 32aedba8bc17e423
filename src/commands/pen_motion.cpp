// Pen motion and line commands: absolute and relative moves and draws, and
// the mark.
#include "commands/plot_state.h"
#include "run/reader/reader.h"
#include "screen/screen.h"

namespace pv {

namespace {
bool is_stop(int k) { return arg[k][0] == '*'; }
}  // namespace

void move() {
    for (int k = 0; k < n_arg; ++k)
        if (is_stop(k)) return;
    ps.xc = field_double(0);
    ps.yc = field_double(1);
}

// The curve's command: X_line, its mappings and the line it draws are taken
// in, so that a step costs no calls.
[[gnu::flatten]] void draw() {
    for (int i = 0; i < n_arg; i += 2) {
        if (is_stop(i) || is_stop(i + 1)) return;
        ps.xp = field_double(i);
        ps.yp = field_double(i + 1);
        X_line(ps.xc, ps.yc, ps.xp, ps.yp, ps.ic, ps.ls);
        ps.xc = ps.xp;
        ps.yc = ps.yp;
    }
}

// The same steps for a run of lines, drawn as one polyline. A viewer closed
// while a line is drawn ends the run after that line, as between lines.
void draw_pairs(const PlotPoint* xy, int n) {
    const PlotPoint last = xy[X_polyline(ps.xc, ps.yc, xy, n, ps.ic, ps.ls) - 1];
    ps.xp = ps.xc = last.x;
    ps.yp = ps.yc = last.y;
}

void rel_move() {
    ps.xc = ext_add(ps.xc, real_value(0));
    ps.yc = ext_add(ps.yc, real_value(1));
}

void rel_draw() {
    for (int i = 0; i < n_arg; i += 2) {
        if (is_stop(i) || is_stop(i + 1)) return;
        ps.xp = ext_add(ps.xc, real_value(i));
        ps.yp = ext_add(ps.yc, real_value(i + 1));
        X_line(ps.xc, ps.yc, ps.xp, ps.yp, ps.ic, ps.ls);
        ps.xc = ps.xp;
        ps.yc = ps.yp;
    }
}

void mark() {
    // Evaluated in extended precision with the double constant 0.4 (slightly
    // above 0.4, so that sc 4 gives exactly 1). The value lies within +-6554,
    // so the truncation is safe.
    const Extended half =
        (ext::from_int64(ps.sc) + ext::from_int64(1)) * ext::from_double(0.4) / ext::from_int64(2);
    ps.dx = ps.dy = static_cast<double>(static_cast<std::int16_t>(ext::to_int64(half)));
    X_line(ext_sub(ps.xc, ps.dx), ext_sub(ps.yc, ps.dy), ext_add(ps.xc, ps.dx),
           ext_add(ps.yc, ps.dy), ps.ic, ps.ls);
}

}  // namespace pv
