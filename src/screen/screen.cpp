// Screen start-up, page frame, page break, plot-to-pixel mapping and X_line.
#include "screen/screen.h"

#include "platform/console.h"
#include "platform/graphics.h"

namespace pv {

std::int16_t init_graph() {
    if (gfx::registerfarbgidriver() < 0) {
        con::write("PC98_driver ERROR \n");
        con::getch();
        return 0;
    }
    if (gfx::registerfarbgifont() < 0) {
        con::write("small_font ERROR \n");
        con::getch();
        return 0;
    }
    gfx::initgraph(1, 0, "");
    if (gfx::graphresult() != 0) {
        con::write("*** Cannot find graphic driver.\n");
        con::getch();
        return 0;
    }
    init_page();
    return 1;
}

std::int16_t init_page() {
    gfx::setactivepage(0);
    gfx::cleardevice();
    gfx::setvisualpage(0);
    X_line(0, 0, 2500, 0, 7, 0);
    X_line(2500, 0, 2500, 1800, 7, 0);
    X_line(2500, 1800, 0, 1800, 7, 0);
    X_line(0, 1800, 0, 0, 7, 0);
    gfx::setcolor(15);
    return 1;
}

void page() {
    con::write("\x1b[2J     Press <ret> key. ");
    while (con::getche() != 13) {
    }
    con::write("\x1b[2J");
    init_page();
}

namespace {

constexpr double x_scale = 601.0 / 2750.0;
constexpr double y_scale = 401.0 / 1980.0;

// Rounds an extended value to a double and truncates it toward zero to its
// low 16 bits; false when that cannot be done without overflow.
bool to_pixel(long double t, std::int16_t* out) {
    const double d = static_cast<double>(t);
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
    const auto v = static_cast<std::int64_t>(d);
    *out = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
    return true;
}

}  // namespace

bool map_x(double x, std::int16_t* col) {
    const long double t = (static_cast<long double>(x) - -125.0L) * static_cast<long double>(x_scale);
    return to_pixel(t, col);
}

bool map_y(double y, std::int16_t* row) {
    const long double t =
        400.0L - (static_cast<long double>(y) - -90.0L) * static_cast<long double>(y_scale);
    return to_pixel(t, row);
}

std::int16_t int_x(double x) {
    std::int16_t c = 0;
    return map_x(x, &c) ? c : 0;
}

std::int16_t int_y(double y) {
    std::int16_t r = 0;
    return map_y(y, &r) ? r : 0;
}

std::int16_t X_line(double x1, double y1, double x2, double y2, std::int16_t colour_code,
                    std::int16_t /*line_type: always solid*/) {
    static const int colour_number[8] = {8, 1, 4, 5, 2, 3, 14, 15};
    if (colour_code >= 0 && colour_code <= 7) gfx::setcolor(colour_number[colour_code]);
    std::int16_t c1, r1, c2, r2;
    if (x1 == x2 && y1 == y2) {
        if (map_x(x1, &c1) && map_y(y1, &r1)) gfx::line(c1, r1, c1, r1);
        return 0;
    }
    if (map_x(x1, &c1) && map_y(y1, &r1) && map_x(x2, &c2) && map_y(y2, &r2))
        gfx::line(c1, r1, c2, r2);
    return 0;
}

}  // namespace pv
