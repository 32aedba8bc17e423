// Screen output: start-up, the page frame and page break, the mapping from
// plot units to pixels, and lines in pen colours.
#pragma once
#include <cstdint>

#include "screen/plot_point.h"

namespace pv {

// What the screen asks of the console of whoever uses it: the start-up
// messages and the key each waits for, and the wait at a page break while
// the finished page is shown. Without a hook the messages go nowhere and
// nothing waits.
struct ConsoleHook {
    void (*write)(const char* text);
    int (*getch)();
    void (*page_wait)();
};
void set_console_hook(const ConsoleHook* hook);
const ConsoleHook* console_hook();

std::int16_t init_graph();
std::int16_t init_page();
void page();

// Pixel column and row of a plot coordinate. A coordinate that is not finite,
// or whose scaled value is beyond the 64-bit range, has no pixel: the bool
// forms return false for it and int_x / int_y give 0.
bool map_x(double x, std::int16_t* col);
bool map_y(double y, std::int16_t* row);
std::int16_t int_x(double x);
std::int16_t int_y(double y);

std::int16_t X_line(double x1, double y1, double x2, double y2, std::int16_t colour_code,
                    std::int16_t line_type);
// Lines from (x, y) through the n points (n > 0), as X_line from each point to
// the next; once the viewer is closed, it stops after the line being drawn.
// Returns how many lines were drawn.
int X_polyline(double x, double y, const PlotPoint* to, int n, std::int16_t colour_code,
               std::int16_t line_type);

// A recorder of the pages a run makes without showing them (the convert
// mode). line gets every line of X_line in plot units, after its colour is
// set; text every text drawn at the pen, in plot units, before the screen's
// mapping; page_done each page break in place of the prompt and its key,
// while the finished page is still on the screen. Any of them may be null;
// with no recorder installed a line costs one pointer test. A recorder that
// takes the lines and text alone (the pen view) leaves the screen undrawn:
// the lines and text are then only recorded, the pages only cleared.
struct PageRecorder {
    void (*line)(double x1, double y1, double x2, double y2);
    void (*text)(double x, double y, const char* text);
    void (*page_done)();
    bool draws_screen = true;
};
void set_page_recorder(const PageRecorder* recorder);
const PageRecorder* page_recorder();
void record_text(double x, double y, const char* text);
// False while a recorder leaves the screen undrawn.
bool screen_drawn();

}  // namespace pv
