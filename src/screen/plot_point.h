// A point in plot units, as a line of two numbers gives it: what the reader
// hands on for a run of such lines and the screen draws through.
#pragma once

namespace pv {

struct PlotPoint {
    double x, y;
};

}  // namespace pv
