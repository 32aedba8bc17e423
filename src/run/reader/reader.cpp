// The command line reader as the run uses it: each line taken apart where it
// lies in the read window, its numbers converted where their fields are found.
// Relies on reader_chunks.h; every result equals reader_plain.cpp's, the definition.
#include <bit>
#include <cstring>

#include "run/command_table.h"
#include "run/reader/reader.h"
#include "run/reader/reader_chunks.h"
#include "run/reader/reader_pairs.h"
#include "run/reader/reader_source.h"
#include "run/reader/reader_numbers.h"
#include "run/reader/reader_words.h"

namespace pv {

FieldNumbers fields;

namespace {

using namespace chunks;
using namespace words;
using namespace numbers;

// Reads the number at the start of the field text [p, end) byte by byte, as
// the plain conversion does (spaces, a sign, at most 18 significant digits
// with a point, an exponent), keeps its value rounded to a double for slot
// k when it has digits and a power of ten in exact reach (and otherwise
// leaves the slot to its conversion), and returns where it stops: none of
// those bytes is a comma, so the field's comma lies there or after.
const unsigned char* keep_number(int k, const unsigned char* p, const unsigned char* const end) {
    bool neg = false;
    if (*p <= '-') {  // space, plus and minus are all below the digits and the point
        while (p != end && *p == ' ') ++p;
        if (p != end && (*p == '+' || *p == '-')) neg = *p++ == '-';
    }
    // The digits as they come; more than 18 of them are taken again as the
    // plain conversion takes them (the first 18 always have room).
    const unsigned char* const digits = p;
    std::uint64_t m = 0;
    unsigned d;
    for (; p != end && (d = *p - unsigned{'0'}) < 10; ++p) m = m * 10 + d;
    const auto point = static_cast<unsigned>(p - digits);
    long exp10 = 0;
    if (p != end && *p == '.')
        for (++p; p != end && (d = *p - unsigned{'0'}) < 10; ++p) {
            m = m * 10 + d;
            --exp10;
        }
    const auto length = static_cast<unsigned>(p - digits);
    const unsigned count = length - (length != point ? 1 : 0);
    if (count - 1 < 7 && exp10 >= -long{max_double_decimals} && (p == end || (*p | 0x20) != 'e')) {
        // The commonest: 1 to 7 digits, at most five decimals, no exponent.
        double v = static_cast<double>(m);
        if (exp10) v /= pow10_double[-exp10];
        fields.value[k] = neg ? -v : v;
        fields.known[k] = true;
        return p;
    }
    if (count > 18) decimal_digits(digits, length, point, &m, &exp10);
    const bool any_digit = count != 0;
    bool ok = any_digit;
    if (ok && p != end && (*p | 0x20) == 'e') {
        const unsigned char* e = p + 1;
        bool eneg = false;
        if (e != end && (*e == '+' || *e == '-')) eneg = *e++ == '-';
        if (e != end && *e - unsigned{'0'} < 10) {
            long ev = 0;
            for (; e != end && (d = *e - unsigned{'0'}) < 10; ++e)
                if (ev < 100000) ev = ev * 10 + d;
            exp10 += eneg ? -ev : ev;
            p = e;
        }
    }
    fields.known[k] = ok && decimal_value(m, exp10, neg, &fields.value[k]);
    return p;
}

// Whether a comma ends a field among the 79 bytes at p: the command byte
// is none, and the byte after it begins the first field even as a comma.
bool comma_ends_a_field(const unsigned char* p) {
    return ((commas16(p) & ~3u) | commas16(p + 16) | commas16(p + 32) | commas16(p + 48) |
            (commas16(p + 64) & 0x7FFFu)) != 0;
}

// Index of the first byte below 0x20 among the 79 at p, or 79.
std::ptrdiff_t first_control(const unsigned char* p) {
    for (std::ptrdiff_t i = 0; i < line_limit; i += 16)
        if (const unsigned m = controls16(p + i)) {
            const std::ptrdiff_t j = i + std::countr_zero(m);
            return j < line_limit ? j : line_limit;
        }
    return line_limit;
}

// Copies the field at t (whose first byte belongs to it even when it is a
// comma) into the slot 16 bytes at a time while looking for the comma that
// ends it before end, and returns where it ends. A field has at most 78
// bytes, so the stores stay inside the slot.
const unsigned char* copy_to_comma(char* slot, const unsigned char* t, const unsigned char* const end) {
    unsigned first = ~1u;  // the first byte is no end
    for (std::ptrdiff_t o = 0;; o += 16, first = ~0u) {
        const Chunk c = load16(t + o);
        store16(slot + o, c);
        const unsigned m = commas_in(c) & first;
        if (m || end - t <= o + 16) {
            const unsigned char* e = m ? t + o + std::countr_zero(m) : end;
            if (e > end) e = end;
            slot[e - t] = 0;
            return e;
        }
    }
}

// The fields of the text at t (the last ending with its line feed), given the
// bits (Mask: one per byte) of its points and of each field's end (its comma,
// the last one's line feed), when every field is 1 to 7 digits with at most
// one point and at most five decimals: each is copied and converted, and
// the count stops at 20 as get_arg's. False for any other field.
template <typename Mask>
bool split_fields(const unsigned char* t, Mask points, Mask ends, std::int16_t* count) {
    int k = 0;
    unsigned start = 0;
    for (;;) {
        const auto stop = static_cast<unsigned>(std::countr_zero(ends));
        const unsigned length = stop - start;
        const Mask own_points = points & ((Mask{1} << stop) - 1);
        char* const slot = arg[k];
        if (length <= 8) {
            // The point bits of a field of at most 8 bytes are all of its own.
            if (!field_value(t + start, length, static_cast<unsigned>(own_points >> start), &fields.value[k]))
                return false;
            store16(slot, load16(t + start));
        } else {
            // A long number (many digits or decimals), digit by digit.
            if (own_points & (own_points - 1)) return false;
            const unsigned point = own_points ? static_cast<unsigned>(std::countr_zero(own_points)) - start : length;
            if (!digits_value(t + start, length, point, &fields.value[k])) return false;
            copy_field(slot, t + start, length + 1);  // the NUL is written below
        }
        fields.known[k] = true;
        ends &= ends - 1;
        if (ends == 0) {
            slot[length + 1] = 0;  // the last field keeps its line feed
            *count = static_cast<std::int16_t>(k + 1);
            return true;
        }
        slot[length] = 0;
        if (++k == n_slots) {  // the fields after the twentieth are dropped
            *count = n_slots;
            return true;
        }
        points &= ~((Mask{2} << stop) - 1);
        start = stop + 1;
    }
}

// get_arg over a text of 17 to 64 bytes that ends with its line feed and
// holds only short numbers before it, as split_numbers: the marks of four
// 16-byte loads in 64-bit masks.
bool split_long_numbers(const unsigned char* t, unsigned n, std::int16_t* count) {
    std::uint64_t digits = 0, points = 0, commas = 0;
    for (unsigned o = 0; o < n; o += 16) {
        const Marks m = marks16(t + o);
        digits |= std::uint64_t{m.digits} << o;
        points |= std::uint64_t{m.points} << o;
        commas |= std::uint64_t{m.commas} << o;
    }
    const std::uint64_t body = (std::uint64_t{1} << (n - 1)) - 1;  // the bytes before the line feed
    if (~(digits | points | commas) & body) return false;
    return split_fields<std::uint64_t>(t, points & body, (commas & body) | (body + 1), count);
}

// get_arg over an argument text [t, end) of at most 64 bytes that ends with
// its line feed and holds only numbers before it: fields of 1 to 7 digits
// with at most one point and at most five decimals, one comma between two
// fields (an empty field, as a leading comma or two commas make, is refused
// as a field without digits). Each field is found, copied and converted from
// the marks of one 16-byte load (four for a text past 16 bytes); false (with
// slots possibly written, which the general split then writes again) for
// any other text. A pair, the commonest text, takes a path of its own.
bool split_numbers(const unsigned char* t, const unsigned char* const end, std::int16_t* count) {
    // A field of digits begins with a digit or a point.
    if (*t - unsigned{'0'} > 9 && *t != '.') return false;
    const auto n = static_cast<unsigned>(end - t);
    if (n - 2 > 62 || end[-1] != '\n') return false;  // 2 to 64 bytes
    if (n > 16) return split_long_numbers(t, n, count);
    const unsigned body = (1u << (n - 1)) - 1;        // the bytes before the line feed
    const Marks m = marks16(t);
    if (~(m.digits | m.points | m.commas) & body) return false;
    unsigned points = m.points & body;
    unsigned ends = m.commas & body;
    if (ends != 0 && (ends & (ends - 1)) == 0) {
        const auto comma = static_cast<unsigned>(std::countr_zero(ends));
        const unsigned second = comma + 1;
        if (!field_value(t, comma, points & (ends - 1), &fields.value[0]) ||
            !field_value(t + second, n - 1 - second, points >> second, &fields.value[1]))
            return false;
        fields.known[0] = fields.known[1] = true;
        store16(arg[0], load16(t));
        arg[0][comma] = 0;
        store16(arg[1], load16(t + second));
        arg[1][n - second] = 0;  // the last field keeps its line feed
        *count = 2;
        return true;
    }
    return split_fields<unsigned>(t, points, ends | (body + 1), count);
}

// get_arg over the argument text [t, end): no NUL inside, at most 78 bytes,
// and piece_room bytes readable from t.
std::int16_t split(const unsigned char* t, const unsigned char* const end) {
    if (comand == 'P') {
        char* out = arg[0];
        for (; t != end; ++t)
            if (*t >= 0x20 && *t <= 0x7F) *out++ = static_cast<char>(*t);
        *out = 0;
        fields.known[0] = false;
        return 1;
    }
    std::int16_t count = 0;
    for (;;) {
        // The field's first byte belongs to it even when it is a comma; it
        // ends at the next comma or at the end of the text. A short number
        // at its start is converted here, and the search for the comma
        // starts where it stops. Only a digit, a point, a sign or a space
        // can start a number.
        const unsigned char* e;
        if (*t <= '9' && (*t >= '0' || *t == '.' || *t <= '-')) {
            e = keep_number(count, t, end);
            e = next_comma(e == t ? t + 1 : e, end);
            copy_field(arg[count], t, e - t);
        } else {
            fields.known[count] = false;
            e = copy_to_comma(arg[count], t, end);
        }
        ++count;
        if (e == end || count == n_slots) return count;
        t = e + 1;  // after the comma
        if (t == end) {
            arg[count][0] = 0;
            fields.known[count] = false;
            return static_cast<std::int16_t>(count + 1);
        }
    }
}

// Takes the command byte off the text [t, end) (no NUL inside) and splits
// what follows, as get_cmd and get_arg do on the line buffer; for a byte
// that selects no handler the split is deferred.
void take_apart(const unsigned char* t, const unsigned char* const end) {
    while (t != end && *t == ' ') ++t;
    if (t == end) {
        comand = 0;
        return;
    }
    comand = static_cast<signed char>(*t++);
    const bool handled = find_handler(comand) != nullptr;
    if (t == end) {
        if (handled) settle_slots();  // its handler reads the slots as they are
        return;
    }
    if (!handled) return defer_split(t, end);
    if (end - t == 1 && comand != 'P') {
        // One byte, as the line feed after N or H: the one slot.
        arg[0][0] = static_cast<char>(*t);
        arg[0][1] = 0;
        fields.known[0] = false;
        n_arg = 1;
    } else if (comand == 'P' || !split_numbers(t, end, &n_arg)) {
        n_arg = split(t, end);
    }
    settle_after_split(n_arg);
}

}  // namespace

ReadResult read_next() {
    // A lone line feed, such as the one after a full 79-byte piece, is a
    // line whose command byte is the line feed, with no argument text: the
    // slots and their count stay as they are.
    if (source.pos != source.end && *source.pos == '\n') {
        ++source.pos;
        comand = '\n';
        return ReadResult::line;
    }
    // The common case: a piece well inside the window that ends with its
    // line feed or at its 79th byte, with no other byte below 0x20 before
    // that, so no carriage return, Ctrl-Z or NUL to handle. It is taken
    // apart where it lies.
    if (source.end - source.pos >= piece_room) {
        const unsigned char* const p = source.pos;
        const std::ptrdiff_t j = first_control(p);
        // A full piece whose text after the command byte holds no comma, as
        // a comment or junk line gives: that text is the one slot, copied
        // whole, and left to the slot's conversion when a handler reads it.
        if (j == line_limit && p[0] != ' ' && p[0] != 'P' && !comma_ends_a_field(p)) {
            source.pos += line_limit;
            comand = static_cast<signed char>(p[0]);
            copy_field(arg[0], p + 1, line_limit - 1);
            fields.known[0] = false;
            n_arg = 1;
            settle_after_split(1);
            return ReadResult::line;
        }
        if (j == line_limit || p[j] == '\n') {
            const std::ptrdiff_t n = j == line_limit ? j : j + 1;
            source.pos += n;
            take_apart(p, p + n);
            return ReadResult::line;
        }
    }
    // Every other piece is read byte by byte into the line buffer, then taken
    // apart from a copy with room for the 16-byte steps.
    const ReadResult r = read_line();
    if (r != ReadResult::line) return r;
    static unsigned char line[sizeof a + piece_room];
    std::memcpy(line, a, sizeof a);
    take_apart(line, line + std::strlen(a));
    return ReadResult::line;
}

// ---- Conversions of a slot -------------------------------------------------

// One correctly rounded operation on exact operands, as the plain conversion.
Extended real_value(int k) {
    const Short n = slot_short(k);
    return n.ok ? short_extended(n) : real_value_of(arg[k]);
}

double real_value_double(int k) {
    const Short n = slot_short(k);
    return n.ok ? short_double(n) : ext::to_double(real_value_of(arg[k]));
}

double field_double(int k) { return fields.known[k] ? fields.value[k] : real_value_double(k); }

void forget_field_numbers() { std::memset(fields.known, 0, sizeof fields.known); }

}  // namespace pv
