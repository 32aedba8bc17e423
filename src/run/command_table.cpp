// The command table. Letters match byte for byte; lower case is not in it.
#include "run/command_table.h"

#include "commands/plot_state.h"
#include "screen/screen.h"

namespace pv {

namespace {

struct Entry {
    char byte;
    Handler handler;
};

constexpr Entry command_table[] = {
    {'/', page},      {'A', alpha},    {'B', pitch_dot}, {'C', reset},     {'D', draw},
    {'H', home},      {'I', rel_draw}, {'J', pen_color}, {'L', line_type}, {'M', move},
    {'N', mark},      {'P', print},    {'Q', rotate},    {'R', rel_move},  {'S', scale},
    {'T', speed},     {'X', axis},
};

// Direct lookup by byte, built from the table above.
struct Index {
    Handler by_byte[256] = {};
    constexpr Index() {
        for (const Entry& e : command_table)
            by_byte[static_cast<unsigned char>(e.byte)] = e.handler;
    }
};
constexpr Index index;

}  // namespace

Handler find_handler(signed char command) {
    return index.by_byte[static_cast<unsigned char>(command)];
}

RunHandler find_run_handler(signed char command) { return command == 'D' ? draw_pairs : nullptr; }

}  // namespace pv
