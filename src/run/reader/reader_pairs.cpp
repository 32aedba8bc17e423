// The commonest line for the one-pass reader, read alone or in runs: a
// command byte, two short numbers with a comma between them and the line's
// end, all within 16 bytes. Relies on reader_chunks.h and reader_words.h.
// Where a line's parts lie is checked once and kept for the lines laid out
// alike, as a curve's mostly are, which are then told by comparing their
// bytes with a template; the conversions are split_numbers'.
#include "run/reader/reader_pairs.h"

#include <bit>
#include <cstdint>

#include "run/reader/reader_chunks.h"
#include "run/reader/reader_source.h"
#include "run/reader/reader_words.h"

namespace pv {

namespace {

using namespace chunks;
using namespace words;

// Where a pair line's parts lie: its end (its first byte below 0x20, a line
// feed, or a carriage return before the line feed, which is dropped), its
// comma and its points. A line is laid out alike when it has digits where
// the digit bits are and the template's bytes (the points, the comma and the
// end byte) where the mark bits are.
struct Layout {
    unsigned digit_bits = ~0u;  // with no layout yet, more bits than a line has
    unsigned mark_bits = 0;
    Chunk marks_template{};
    unsigned end = 0;  // index of the end byte
    unsigned char end_byte = 0;
    unsigned comma = 0;   // index of the comma
    unsigned length = 0;  // bytes the line takes in the window
    struct Field {
        unsigned start;      // index of its first byte
        std::uint64_t keep;  // its bytes before the point (all without one)
        unsigned shift;      // that puts its digits in the high bytes
        unsigned fraction;   // decimals
    } field[2];
};
// The layout of the last line taken, or of none.
Layout layout;

// The field of length bytes at start with the point bits point (relative to
// it): 1 to 7 digits with at most one point and at most five decimals.
bool field_layout(unsigned start, unsigned length, unsigned point, Layout::Field* f) {
    if (point & (point - 1)) return false;
    const unsigned digits = length - (point ? 1 : 0);
    if (digits - 1 > 6) return false;
    const unsigned at = point ? static_cast<unsigned>(std::countr_zero(point)) : length;
    f->fraction = digits - at;
    if (f->fraction > max_double_decimals) return false;
    f->start = start;
    f->keep = bytes_below[at];
    f->shift = 64 - 8 * digits;
    return true;
}

// Makes the layout of the line at p the one kept, when it is a pair line's:
// its first byte below 0x20 is at end, and the bytes between its command and
// there are digits, points and commas, the points and commas given.
[[gnu::noinline]] bool find_layout(const unsigned char* p, unsigned end, unsigned points,
                                   unsigned commas) {
    Layout l;
    l.end = end;
    l.end_byte = p[end];
    if (l.end_byte == '\n') l.length = end + 1;
    else if (l.end_byte == '\r' && p[end + 1] == '\n') l.length = end + 2;
    else return false;
    if (commas == 0 || (commas & (commas - 1))) return false;
    l.comma = static_cast<unsigned>(std::countr_zero(commas));
    if (!field_layout(1, l.comma - 1, (points & (commas - 1)) >> 1, &l.field[0]) ||
        !field_layout(l.comma + 1, end - 1 - l.comma, points >> (l.comma + 1), &l.field[1]))
        return false;
    l.mark_bits = points | commas | 1u << end;
    l.digit_bits = (((1u << end) - 1) & ~1u) & ~l.mark_bits;
    l.marks_template = load16(p);  // only its bytes at the mark bits count
    layout = l;
    return true;
}

[[gnu::always_inline]] inline double field_number(const unsigned char* p, const Layout::Field& f) {
    const std::uint64_t x = digit_values(load_word(p + f.start));
    const std::uint64_t digits = (x & f.keep) | ((x >> 8) & ~f.keep);  // the point taken out
    double v = static_cast<double>(digits_number_high(digits << f.shift));
    if (f.fraction) v /= pow10_double[f.fraction];
    return v;
}

// Whether the line at p, whose first 16 bytes are c, is laid out as the
// layout kept (its command byte aside).
[[gnu::always_inline]] inline bool laid_out(const unsigned char* p, Chunk c) {
    const unsigned alike =
        (digits_in(c) & layout.digit_bits) | (equal_in(c, layout.marks_template) & layout.mark_bits);
    return alike == (layout.digit_bits | layout.mark_bits) &&
           (layout.end_byte != '\r' || p[layout.end + 1] == '\n');
}

// The numbers of the pair line at p (its command byte neither a space nor P,
// nor below 0x20), or false with the kept layout unchanged; when true, the
// layout is the line's.
[[gnu::always_inline]] inline bool pair_at(const unsigned char* p, PlotPoint* xy) {
    const Chunk c = load16(p);
    if (laid_out(p, c)) {
        xy->x = field_number(p, layout.field[0]);
        xy->y = field_number(p, layout.field[1]);
        return true;
    }
    const unsigned controls = controls_in(c);
    if (controls == 0) return false;
    const auto end = static_cast<unsigned>(std::countr_zero(controls));
    const unsigned body = ((1u << end) - 1) & ~1u;
    const Marks m = marks_in(c);
    if (body & ~(m.digits | m.points | m.commas)) return false;
    const unsigned points = m.points & body, commas = m.commas & body;
    if (!find_layout(p, end, points, commas)) return false;
    xy->x = field_number(p, layout.field[0]);
    xy->y = field_number(p, layout.field[1]);
    return true;
}

// Leaves the reader as after the pair line at p, laid out as the layout
// kept: the command byte, the two slots (the second keeps the line feed)
// and their numbers.
void take_pair(const unsigned char* p, PlotPoint xy) {
    source.pos = p + layout.length;
    comand = static_cast<signed char>(p[0]);
    store16(arg[0], load16(p + 1));
    arg[0][layout.comma - 1] = 0;
    char* const second = arg[1];
    store16(second, load16(p + layout.comma + 1));
    second[layout.end - layout.comma - 1] = '\n';  // in place of a carriage return
    second[layout.end - layout.comma] = 0;
    fields.value[0] = xy.x;
    fields.value[1] = xy.y;
    fields.known[0] = fields.known[1] = true;
    n_arg = 2;
    settle_after_split(2);
}

}  // namespace

void forget_pair_layout() { layout = Layout{}; }

namespace {

// Kept out of the run driver's loop: inlined there, the line's values would
// not fit in the registers beside the loop's own.
[[gnu::noinline]] int read_pairs_at(const unsigned char* p, signed char cmd, PlotPoint* xy, int most) {
    int k = 0;
    while (k < most && source.end - p >= piece_room && static_cast<signed char>(*p) == cmd &&
           pair_at(p, &xy[k])) {
        p += layout.length;
        ++k;
    }
    if (k) take_pair(p - layout.length, xy[k - 1]);
    return k;
}

}  // namespace

// The first test is made in the caller's loop; most lines after a draw
// that are not draws fail it.
int read_pairs(signed char cmd, PlotPoint* xy, int most) {
    if (source.pos == source.end || static_cast<signed char>(*source.pos) != cmd ||
        static_cast<unsigned char>(cmd) <= ' ' || cmd == 'P')
        return 0;
    return read_pairs_at(source.pos, cmd, xy, most);
}

}  // namespace pv
