// The command line reader as the run uses it: each line taken apart where it
// lies in the read window, its numbers converted where their fields are found.
// Relies on reader_chunks.h; every result equals reader_plain.cpp's, the definition.
#include <bit>
#include <cstring>

#include "run/reader.h"
#include "run/reader_chunks.h"
#include "run/reader_source.h"

namespace pv {

namespace {

using namespace chunks;

// Bytes readable from the start of a piece: its 79 bytes, and 16 more, as the
// searches and copies go 16 bytes at a time and may pass the text's end.
constexpr std::ptrdiff_t piece_room = 96;

// Word-at-a-time byte tests. In a little-endian 64-bit word, a byte's top bit
// marks it; digit_values turns digits into 0 to 9 and nondigits marks
// (exactly, there is no carry between bytes) every byte that was not a digit.
constexpr bool words_ok = std::endian::native == std::endian::little;
constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t highs = 0x8080808080808080u;

std::uint64_t load_word(const void* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
std::uint64_t digit_values(std::uint64_t w) { return w ^ (ones * '0'); }
std::uint64_t nondigits(std::uint64_t x) {
    constexpr std::uint64_t lows7 = 0x7F7F7F7F7F7F7F7Fu;
    return (x | ((x & lows7) + ones * (0x80 - 10))) & highs;
}
// The number written by the digit values in the low bits bits of x (8 to 64
// in steps of 8).
std::uint64_t digits_number(std::uint64_t x, unsigned bits) {
    x <<= 64 - bits;  // leading zero digits fill the low bytes
    x = x * 10 + (x >> 8);
    constexpr std::uint64_t pair_mask = 0x000000FF000000FFu;
    return ((x & pair_mask) * (100 + (1000000ull << 32)) +
            ((x >> 16) & pair_mask) * (1 + (10000ull << 32))) >> 32;
}

// A short number: at most 7 digits with at most one point, optionally after
// spaces and a sign, ending inside the first word after the sign and not
// followed by an exponent. Its value is m / 10^fraction, negated when neg;
// stop is the first byte after it; ok is false for any other text.
struct Short {
    std::uint64_t m;
    unsigned fraction;
    bool neg, ok;
    const unsigned char* stop;
};

// The short number at the start of the text [s, text_end), with at least 8
// bytes readable after the sign; a slot's text ends at its NUL, so a slot
// passes its own end. The text's end acts as a NUL. Byte positions are kept
// as bit positions (8 per byte). Inlined where it is used, so that the
// result stays in registers.
[[gnu::always_inline]] inline Short short_number(const unsigned char* s, const unsigned char* text_end) {
    Short out{0, 0, false, false, s};
    if constexpr (!words_ok) return out;
    if (*s <= '-') {  // space, plus and minus are all below the digits and the point
        while (s != text_end && *s == ' ') ++s;
        if (s != text_end && (*s == '+' || *s == '-')) {
            out.neg = *s == '-';
            ++s;
        }
    }
    std::uint64_t w = load_word(s);
    if (const std::ptrdiff_t left = text_end - s; left < 8)
        w &= (std::uint64_t{1} << (8 * left)) - 1;  // NULs after the text
    const std::uint64_t x = digit_values(w);
    std::uint64_t nd = nondigits(x);
    if (nd == 0) return out;
    const unsigned point = static_cast<unsigned>(std::countr_zero(nd)) & ~7u;  // after the integer digits
    std::uint64_t digits = x;  // the digits, the point taken out
    unsigned end = point;      // where the number ends
    unsigned bits = point;     // bits of digits
    if (((w >> point) & 0xFF) == '.') {
        nd &= nd - 1;
        if (nd == 0) return out;
        end = static_cast<unsigned>(std::countr_zero(nd)) & ~7u;
        bits = end - 8;
        const std::uint64_t keep = (std::uint64_t{1} << point) - 1;
        digits = (x & keep) | ((x >> 8) & ~keep);
    }
    if (bits == 0 || (((w >> end) | 0x20) & 0xFF) == 'e') return out;
    out.m = digits_number(digits, bits);
    out.fraction = (bits - point) / 8;
    out.ok = true;
    out.stop = s + end / 8;
    return out;
}

// A slot's text ends at its NUL; a short number needs 8 bytes after its
// sign, inside the slot.
Short slot_short(int k) {
    const auto* s = reinterpret_cast<const unsigned char*>(arg[k]);
    const auto* const end = s + slot_size;
    while (*s == ' ') ++s;
    if (end - s < 9) return Short{0, 0, false, false, s};
    return short_number(s, end);
}

// Powers of ten as doubles (all exact) for up to max_double_decimals decimals.
constexpr double pow10_double[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5};
static_assert(sizeof pow10_double / sizeof pow10_double[0] == max_double_decimals + 1);

// The value of a short number with its 64-bit significand: one correctly
// rounded operation on exact operands, as the plain conversion.
long double short_extended(const Short& n) {
    long double v = static_cast<long double>(static_cast<std::int64_t>(n.m));
    if (n.fraction) v /= pow10_exact(static_cast<int>(n.fraction));
    return n.neg ? -v : v;
}

// The same rounded to a double. For m < 10^7 and at most five decimals,
// m / 10^k rounded once to a double equals the extended quotient rounded to
// a double: checked for every such m and k by tests/conversion_proof.cpp.
// Six or seven decimals can differ there, so they take the extended quotient.
double short_double(const Short& n) {
    if (n.fraction > max_double_decimals) return static_cast<double>(short_extended(n));
    double v = static_cast<double>(static_cast<std::int64_t>(n.m));
    if (n.fraction) v /= pow10_double[n.fraction];
    return n.neg ? -v : v;
}

// The short numbers the one-pass split found at the start of its fields, by
// slot: known, and then the value rounded to a double.
struct FieldNumbers {
    double value[n_slots];
    bool known[n_slots];
};
FieldNumbers fields;

// Reads the number at the start of the field text [p, end) byte by byte,
// keeps its value for slot k when it is short (at most 7 digits, at most
// five of them decimals, no exponent) and returns where it stops: spaces,
// a sign, digits and a point hold no comma, so the field's comma lies there
// or after.
const unsigned char* keep_number(int k, const unsigned char* p, const unsigned char* const end) {
    bool neg = false;
    if (*p <= '-') {  // space, plus and minus are all below the digits and the point
        while (p != end && *p == ' ') ++p;
        if (p != end && (*p == '+' || *p == '-')) neg = *p++ == '-';
    }
    const unsigned char* const digits = p;
    std::uint32_t m = 0;  // wraps only for texts too long to be kept
    unsigned d;
    while (p != end && (d = *p - unsigned{'0'}) < 10) {
        m = m * 10 + d;
        ++p;
    }
    std::ptrdiff_t fraction = 0;
    const bool point = p != end && *p == '.';
    if (point) {
        const unsigned char* const decimals = ++p;
        while (p != end && (d = *p - unsigned{'0'}) < 10) {
            m = m * 10 + d;
            ++p;
        }
        fraction = p - decimals;
    }
    const std::ptrdiff_t count = p - digits - (point ? 1 : 0);
    const bool ok = count >= 1 && count <= 7 && fraction <= std::ptrdiff_t{max_double_decimals} &&
                    (p == end || (*p | 0x20) != 'e');
    fields.known[k] = ok;
    if (ok) {
        double v = static_cast<double>(m);
        if (fraction) v /= pow10_double[fraction];
        fields.value[k] = neg ? -v : v;
    }
    return p;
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

// Copies n (at most 79) bytes to the slot, 16 at a time: the bytes after the
// n-th land inside the slot, after its NUL.
void copy_field(char* slot, const unsigned char* from, std::ptrdiff_t n) {
    for (std::ptrdiff_t o = 0; o < n; o += 16) store16(slot + o, load16(from + o));
    slot[n] = 0;
}

// The first comma at or after e before end, or end.
const unsigned char* next_comma(const unsigned char* e, const unsigned char* const end) {
    for (;; e += 16) {
        if (e >= end) return end;
        if (const unsigned m = commas16(e)) {
            e += std::countr_zero(m);
            return e < end ? e : end;
        }
    }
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

// get_arg over an argument text [t, end) of at most 16 bytes that ends with
// its line feed and holds only numbers before it: fields of 1 to 7 digits
// with at most one point and at most five decimals, one comma between two
// fields (an empty field, as a leading comma or two commas make, is refused
// as a field without digits). Each field is found, copied and converted from the marks of one
// 16-byte load; false (with slots possibly written, which the general split
// then writes again) for any other text.
bool split_numbers(const unsigned char* t, const unsigned char* const end, std::int16_t* count) {
    const auto n = static_cast<unsigned>(end - t);
    if (n - 2 > 14 || end[-1] != '\n') return false;  // 2 to 16 bytes
    const unsigned body = (1u << (n - 1)) - 1;       // the bytes before the line feed
    const Marks m = marks16(t);
    if (~(m.digits | m.points | m.commas) & body) return false;
    unsigned points = m.points & body;
    unsigned ends = (m.commas & body) | (body + 1);  // each field's comma, the last one's line feed
    int k = 0;
    unsigned start = 0;
    for (;;) {
        const auto stop = static_cast<unsigned>(std::countr_zero(ends));
        const unsigned point = points & ((1u << stop) - 1);
        if (point & (point - 1)) return false;
        const unsigned length = stop - start;
        const unsigned digits = length - (point ? 1 : 0);
        if (digits - 1 > 6) return false;  // 1 to 7 digits
        std::uint64_t x = digit_values(load_word(t + start));
        unsigned fraction = 0;
        if (point) {
            const unsigned at = static_cast<unsigned>(std::countr_zero(point)) - start;
            fraction = length - at - 1;
            if (fraction > max_double_decimals) return false;
            const std::uint64_t keep = (std::uint64_t{1} << (8 * at)) - 1;
            x = (x & keep) | ((x >> 8) & ~keep);
        }
        double v = static_cast<double>(digits_number(x, 8 * digits));
        if (fraction) v /= pow10_double[fraction];
        fields.value[k] = v;
        fields.known[k] = true;
        char* const slot = arg[k];
        store16(slot, load16(t + start));
        ends &= ends - 1;
        if (ends == 0) {
            slot[length + 1] = 0;  // the last field keeps its line feed
            *count = static_cast<std::int16_t>(k + 1);
            return true;
        }
        slot[length] = 0;
        ++k;
        points &= ~((2u << stop) - 1);
        start = stop + 1;
    }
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
// what follows, as get_cmd and get_arg do on the line buffer.
void take_apart(const unsigned char* t, const unsigned char* const end) {
    while (t != end && *t == ' ') ++t;
    if (t == end) {
        comand = 0;
        return;
    }
    comand = static_cast<signed char>(*t++);
    if (t == end) return;
    if (comand == 'P' || !split_numbers(t, end, &n_arg)) n_arg = split(t, end);
}

}  // namespace

ReadResult read_next() {
    // The common case: a piece well inside the window that ends with its
    // line feed or at its 79th byte, with no other byte below 0x20 before
    // that, so no carriage return, Ctrl-Z or NUL to handle. It is taken
    // apart where it lies.
    if (src.end - src.pos >= piece_room) {
        const unsigned char* const p = src.pos;
        const std::ptrdiff_t j = first_control(p);
        if (j == line_limit || p[j] == '\n') {
            const std::ptrdiff_t n = j == line_limit ? j : j + 1;
            src.pos += n;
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
long double real_value(int k) {
    const Short n = slot_short(k);
    return n.ok ? short_extended(n) : real_value_of(arg[k]);
}

double real_value_double(int k) {
    const Short n = slot_short(k);
    return n.ok ? short_double(n) : static_cast<double>(real_value_of(arg[k]));
}

long double field_real(int k) { return real_value(k); }

double field_double(int k) { return fields.known[k] ? fields.value[k] : real_value_double(k); }

void forget_field_numbers() { std::memset(fields.known, 0, sizeof fields.known); }

}  // namespace pv
