// The emulated plotter's state and the command handlers.
#pragma once
#include <cstdint>

#include "numeric/extended.h"
#include "screen/plot_point.h"

namespace pv {

struct PlotState {
    double xc, yc;      // pen position, plot units
    std::int16_t ic;    // colour code of lines; 6 is pen 2
    std::int16_t ls;    // line type, always 0
    std::int16_t sc;    // character size
    std::int16_t rot;   // text rotation code
    double xp, yp;      // next pen point
    double dx, dy;      // half extents of the last mark or ticks
};

// Sums and quotients are formed with a 64-bit significand and rounded to a
// double once, when stored or passed on.
inline double ext_add(double a, Extended b) { return ext::to_double(ext::from_double(a) + b); }
inline double ext_sub(double a, Extended b) { return ext::to_double(ext::from_double(a) - b); }
inline double ext_add(double a, double b) { return ext_add(a, ext::from_double(b)); }
inline double ext_sub(double a, double b) { return ext_sub(a, ext::from_double(b)); }

constexpr PlotState initial_plot_state{0, 0, 6, 0, 4, 0, 0, 0, 0, 0};
extern PlotState ps;

// Setting commands.
void alpha();
void pitch_dot();
void reset();
void home();
void pen_color();
void line_type();
void speed();

// Pen motion and lines.
void move();
void draw();
// A run of draw lines of two numbers each (from read_pairs): what draw does
// for each of them.
void draw_pairs(const PlotPoint* xy, int n);
void rel_move();
void rel_draw();
void mark();

// Text.
void print();
void scale();
void rotate();
void apply_text_style();

// Axis.
void axis();

}  // namespace pv
