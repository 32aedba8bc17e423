// Cutting pen lines to the sheet: both pen-view writers clip before they
// write, since far-off ends would overflow readers' fixed-point coordinates.
// Relies on long double for the exact cut near the sheet; limits: finite ends.
#pragma once
#include "paper/document.h"

namespace paper::pen_clip {

struct Box {
    double x0, y0, x1, y1;
};

// Cuts the segment to the box (Liang and Barsky), in extended precision.
// Both ends must lie within a few million units of the box, so that the
// differences keep the ends' precision. False when nothing of it is inside.
inline bool clip_near(PenLine* l, const Box& b) {
    const long double ax = l->x1, ay = l->y1, dx = static_cast<long double>(l->x2) - ax,
                      dy = static_cast<long double>(l->y2) - ay;
    long double t0 = 0, t1 = 1;
    const long double p[4] = {-dx, dx, -dy, dy};
    const long double q[4] = {ax - b.x0, b.x1 - ax, ay - b.y0, b.y1 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const long double r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r;
        }
    }
    if (t0 > 0) l->x1 = static_cast<double>(ax + t0 * dx), l->y1 = static_cast<double>(ay + t0 * dy);
    if (t1 < 1) l->x2 = static_cast<double>(ax + t1 * dx), l->y2 = static_cast<double>(ay + t1 * dy);
    return true;
}

constexpr double near_box = 4e6;  // plot units round the box within which clip_near is exact

inline bool near(double x, double y, const Box& b) {
    return x > b.x0 - near_box && x < b.x1 + near_box && y > b.y0 - near_box && y < b.y1 + near_box;
}

inline bool inside(double x, double y, const Box& b) {
    return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
}

inline bool beside(const PenLine& l, const Box& b) {  // both ends beyond one edge
    return (l.x1 < b.x0 && l.x2 < b.x0) || (l.x1 > b.x1 && l.x2 > b.x1) ||
           (l.y1 < b.y0 && l.y2 < b.y0) || (l.y1 > b.y1 && l.y2 > b.y1);
}

// Cuts a segment of finite ends to the box and hands on the pieces inside.
// A segment with an end far off is halved (the midpoint of two doubles is
// exact to its own precision, unlike a point interpolated between far ends)
// until each surviving half lies near the box: a half that is not beside the
// box and no longer than near_box has both ends near it. A line crosses the
// box's range in at most a few halves of each length, so the work stays
// within about three halves for each of the thousand or so halvings that
// bring 1e308 down to near_box.
template <typename Emit>
void clip(const PenLine& l, const Box& b, int depth, Emit&& emit) {
    if (inside(l.x1, l.y1, b) && inside(l.x2, l.y2, b)) return emit(l);  // the common case, uncut
    if (beside(l, b)) return;
    if (near(l.x1, l.y1, b) && near(l.x2, l.y2, b)) {
        PenLine c = l;
        if (clip_near(&c, b)) emit(c);
        return;
    }
    if (depth > 2200) return;  // cannot happen for finite doubles; bounds the recursion
    const double mx = l.x1 * 0.5 + l.x2 * 0.5, my = l.y1 * 0.5 + l.y2 * 0.5;
    clip(PenLine{l.x1, l.y1, mx, my, l.colour}, b, depth + 1, emit);
    clip(PenLine{mx, my, l.x2, l.y2, l.colour}, b, depth + 1, emit);
}

// The sheet in plot units, with edge units of room round it for the pen.
inline Box sheet_box(const SheetSize& size, double edge) {
    const double ox = (size.width_mm - frame_width_mm) / 2, oy = (size.height_mm - frame_height_mm) / 2;
    return {-ox / mm_per_unit - edge, -oy / mm_per_unit - edge,
            (size.width_mm - ox) / mm_per_unit + edge, (size.height_mm - oy) / mm_per_unit + edge};
}

}  // namespace paper::pen_clip
