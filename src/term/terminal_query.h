// Asking the terminal what it shows: kitty query, CSI 16 t / 14 t, XTSMGRAPHICS,
// and last the device attributes. Relies on raw-mode standard input; limits: waits
// at most the given time, a later answer is read as keys.
#pragma once
#include <string>

#include "term/term_choice.h"

namespace term {

// The bytes sent: the kitty query first, the device attributes last.
extern const char query_bytes[];

// What the bytes read so far hold: the answers, and in order every byte that
// is not part of one (keys typed meanwhile).
struct Reply {
    Answer answer;
    int cell_w = 0, cell_h = 0;  // CSI 16 t
    int area_w = 0, area_h = 0;  // CSI 14 t
    int graphics_w = 0, graphics_h = 0;  // the largest sixel image, CSI ? 2 ; 1 S
    std::string keys;
    bool complete = false;       // the device attributes have come
};

// Parses what was read. Unless at_end, a possible answer cut short at the
// end is left for more bytes (it is not in keys and *pending says how many
// bytes wait); at_end it counts as keys.
Reply parse_reply(const std::string& bytes, bool at_end, std::size_t* pending);

// Sends the query on standard output and reads the answer from standard
// input for at most limit_ms.
Reply ask_terminal(int limit_ms);

// Writes all of the bytes to standard output (a terminal that stops reading
// holds it here); gives up on an error.
void write_all(const char* p, std::size_t n);

// A monotonic clock in milliseconds.
long long now_ms();

// The terminal's size in cells and pixels (0 where it does not say).
struct Size {
    int cols = 0, rows = 0, width = 0, height = 0;
};
Size terminal_size();

}  // namespace term
