// Cutting pen lines to the sheet: both pen-view writers clip before they
// write, since far-off ends would overflow readers' fixed-point coordinates.
// Relies on the extended number (numeric/extended.h) for the exact cut near
// the sheet; limits: finite ends.
#pragma once
#include "numeric/extended.h"
#include "paper/document.h"

namespace paper::pen_clip {

struct Box {
    double x0, y0, x1, y1;
};

// Cuts the segment to the box (Liang and Barsky) in Number, as clip_near
// below; written for any of the extended number's forms, so that a test can
// hold the software form to the x87 one. from and to convert a double.
template <typename Number, typename From, typename To>
bool clip_near_in(PenLine* l, const Box& b, From from, To to) {
    const Number ax = from(l->x1), ay = from(l->y1);
    const Number dx = from(l->x2) - ax, dy = from(l->y2) - ay;
    const Number zero = from(0.0), one = from(1.0);
    Number t0 = zero, t1 = one;
    const Number p[4] = {-dx, dx, -dy, dy};
    const Number q[4] = {ax - from(b.x0), from(b.x1) - ax, ay - from(b.y0), from(b.y1) - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == zero) {
            if (q[i] < zero) return false;
            continue;
        }
        const Number r = q[i] / p[i];
        if (p[i] < zero) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r;
        }
    }
    if (t0 > zero) {
        l->x1 = to(ax + t0 * dx);
        l->y1 = to(ay + t0 * dy);
    }
    if (t1 < one) {
        l->x2 = to(ax + t1 * dx);
        l->y2 = to(ay + t1 * dy);
    }
    return true;
}

// Cuts the segment to the box in the extended number the screen's mapping
// uses, so that every machine cuts alike. Both ends must lie within a few
// million units of the box, so that the differences keep the ends'
// precision. False when nothing of it is inside.
inline bool clip_near(PenLine* l, const Box& b) {
    return clip_near_in<pv::Extended>(l, b, pv::ext::from_double, pv::ext::to_double);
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
