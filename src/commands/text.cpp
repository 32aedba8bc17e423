// Text commands: print text at the pen, character size and rotation.
#include "commands/plot_state.h"
#include "gfx/graphics.h"
#include "run/reader/reader.h"
#include "screen/screen.h"

namespace pv {

void apply_text_style() {
    // Any other rotation code leaves the style set before in force, though ps.rot keeps the new
    // code.
    if (ps.rot != 0 && ps.rot != 1 && ps.rot != 2) return;
    const int font = ps.sc >= 4 ? 0 : 2;
    const int direction = ps.rot == 1 ? 1 : 0;
    gfx::settextstyle(font, direction, 1);
}

void scale() {
    ps.sc = int_value(0);
    apply_text_style();
}

void rotate() {
    ps.rot = int_value(0);
    apply_text_style();
}

void print() {
    if (ps.rot == 0 || ps.rot == 1) gfx::settextjustify(0, 0);
    else if (ps.rot == 2) gfx::settextjustify(2, 2);
    std::int16_t col, row;
    // Both coordinates must map before text is drawn; the record below is made regardless, in plot
    // units, so a run without a screen still passes its text on.
    if (screen_drawn() && map_x(ps.xc, &col) && map_y(ps.yc, &row)) gfx::outtextxy(col, row, arg[0]);
    record_text(ps.xc, ps.yc, arg[0]);
}

}  // namespace pv
