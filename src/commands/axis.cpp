// Axis command: a vertical or horizontal axis of equal steps with ticks.
#include "commands/plot_state.h"
#include "run/reader/reader.h"
#include "screen/screen.h"

namespace pv {

// The parity of p picks the direction, 0 vertical and 1 horizontal; p of 2 or 3 makes q the whole
// length, shared among r steps: p 3, q 1000, r 4 draws four horizontal steps of 250.
void axis() {
    const std::int16_t p = int_value(0);
    double q = field_double(1);
    const std::int16_t r = int_value(2);
    // With r 0 the division is skipped and only the starting tick is drawn.
    if (p / 2 == 1 && r != 0) q = ext::to_double(ext::from_double(q) / ext::from_int64(r));
    // A negative odd p leaves -1, which matches neither case, so nothing is drawn.
    switch (p % 2) {
        case 0:
            ps.dx = 21.854545454545455;
            X_line(ext_add(ps.xc, ps.dx), ps.yc, ext_sub(ps.xc, ps.dx), ps.yc, ps.ic, ps.ls);
            for (int i = 0; i < r; ++i) {
                ps.yp = ext_add(ps.yc, q);
                X_line(ps.xc, ps.yc, ps.xc, ps.yp, ps.ic, ps.ls);
                // The pen itself advances, so it is left at the axis's far end.
                ps.yc = ps.yp;
                X_line(ext_add(ps.xc, ps.dx), ps.yc, ext_sub(ps.xc, ps.dx), ps.yc, ps.ic, ps.ls);
            }
            break;
        case 1:
            ps.dy = 20.252525252525253;
            X_line(ps.xc, ext_add(ps.yc, ps.dy), ps.xc, ext_sub(ps.yc, ps.dy), ps.ic, ps.ls);
            for (int i = 0; i < r; ++i) {
                ps.xp = ext_add(ps.xc, q);
                X_line(ps.xc, ps.yc, ps.xp, ps.yc, ps.ic, ps.ls);
                ps.xc = ps.xp;
                X_line(ps.xc, ext_add(ps.yc, ps.dy), ps.xc, ext_sub(ps.yc, ps.dy), ps.ic, ps.ls);
            }
            break;
        default:
            break;
    }
}

}  // namespace pv
