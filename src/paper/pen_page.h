// A pen-view page: what a pen plotter would have drawn, as line segments in
// plot units (y up), each in a screen colour. Relies on the stroked face's
// tables for text; limits: text in the faces and two directions of the screen.
#pragma once
#include <cstdint>
#include <deque>

namespace paper {

struct PenLine {
    double x1, y1, x2, y2;  // plot units; equal ends are a dot
    std::uint8_t colour;    // screen colour 0..7
};

struct PenPage {
    std::deque<PenLine> lines;  // in drawing order; a deque grows without copying
};

// How text is set, in the graphics layer's terms: font 2 the small stroked
// face, any other the bitmap face (drawn here with the stroked face, each
// character in its cell, as tall as the bitmap face's capitals); direction 1
// reads upward; horizontal 0 left, 1 centre, 2 right; vertical 0 bottom,
// 1 centre, 2 top.
struct TextStyle {
    int font, direction, horiz, vert;
};

// Hands the strokes of text (bytes 0x20..0x7F; others take no room) at the
// plot point (x, y) to emit, in drawing order, in the box the screen's text
// takes there (gfx::text_box), each screen pixel the plot units it covers. Non-finite points draw nothing.
using LineOut = void (*)(void* ctx, const PenLine& line);
void text_lines(double x, double y, const char* text, const TextStyle& style,
                std::uint8_t colour, LineOut emit, void* ctx);
// A line, and text_lines, in the graphics layer's colour and text settings of
// now: what a page recorder is handed, as the pen draws it.
PenLine line_now(double x1, double y1, double x2, double y2);
void text_lines_now(double x, double y, const char* text, LineOut emit, void* ctx);


}  // namespace paper
