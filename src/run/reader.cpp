// Command line reader: DOS text-mode line reading, get_cmd / get_arg and the
// real and integer conversions of argument slots.
//
// The common cases go eight bytes at a time: the end of a piece, of a field
// and of a number are found with word masks, and the digits of a short number
// are combined in one word. Every other case, and every machine that is not
// little-endian, takes the byte-by-byte form of the same algorithm.
#include "run/reader.h"

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace pv {

char a[81];
signed char comand;
char arg[n_slots][slot_size];
std::int16_t n_arg;

void reset_reader() {
    std::memset(a, 0, sizeof a);
    std::memset(arg, 0, sizeof arg);
    comand = 0;
    n_arg = 0;
}

namespace {

// Word-at-a-time byte search. In a little-endian 64-bit word, zero_bytes marks
// with its top bit every byte that is 0; a borrow can mark a byte above a true
// zero, so only the lowest mark is exact, which is all the searches use.
constexpr bool words_ok = std::endian::native == std::endian::little;
constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t highs = 0x8080808080808080u;

std::uint64_t zero_bytes(std::uint64_t w) { return (w - ones) & ~w & highs; }
std::uint64_t bytes_equal(std::uint64_t w, unsigned char c) { return zero_bytes(w ^ (ones * c)); }
std::uint64_t load_word(const void* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
// Bytes below 0x20, marked as zero_bytes marks zeros.
std::uint64_t control_bytes(std::uint64_t w) { return (w - ones * 0x20) & ~w & highs; }
// Index of the first marked byte of a non-zero mark.
std::size_t first_mark(std::uint64_t m) { return static_cast<std::size_t>(std::countr_zero(m)) / 8; }

}  // namespace

void get_cmd() {
    comand = 0;
    if (a[0] == 0) return;
    std::size_t skip = 0;
    while (a[skip] == ' ') ++skip;
    if (a[skip] == 0) {
        a[0] = 0;
        return;
    }
    comand = static_cast<signed char>(a[skip]);
    // Moves the rest of the buffer, and with it the text and its NUL, to the
    // start. What lies beyond the NUL is never read as text, so moving the
    // whole tail is as good as moving the text, and needs no length.
    if (skip == 0) {
        char rest[sizeof a - 1];  // a fixed-size copy, done inline
        std::memcpy(rest, a + 1, sizeof rest);
        std::memcpy(a, rest, sizeof rest);
    } else {
        std::memmove(a, a + skip + 1, sizeof a - skip - 1);
    }
}

std::int16_t get_arg() {
    if (comand == 'P') {
        char* out = arg[0];
        for (const char* p = a; *p; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c <= 0x7F) *out++ = *p;
        }
        *out = 0;
        return 1;
    }
    // Fields beyond the twentieth are dropped; the count stops at 20.
    std::int16_t count = 0;
    const char* p = a;
    for (;;) {
        char* const slot = arg[count];
        char* out = slot;
        *out++ = *p++;  // the first byte is copied even when it is a comma
        // Eight bytes at a time while both the read from the line buffer and
        // the write into the slot stay inside them; bytes written past the
        // field's end are overwritten by its NUL or lie beyond it.
        if constexpr (words_ok) {
            while (p + 8 <= a + sizeof a && out + 8 <= slot + slot_size) {
                const std::uint64_t w = load_word(p);
                std::memcpy(out, &w, sizeof w);
                const std::uint64_t m = zero_bytes(w) | bytes_equal(w, ',');
                if (m) {
                    const std::size_t k = first_mark(m);
                    out += k;
                    p += k;
                    goto field_end;
                }
                out += 8;
                p += 8;
            }
        }
        while (*p && *p != ',') *out++ = *p++;
    field_end:
        *out = 0;
        ++count;
        if (*p == 0 || count == n_slots) return count;
        ++p;  // the comma
        if (*p == 0) {
            arg[count][0] = 0;
            return static_cast<std::int16_t>(count + 1);
        }
    }
}

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Powers of ten exact in a 64-bit significand: 10^27 = 2^27 * 5^27 and
// 5^27 < 2^64.
constexpr int max_exact_pow10 = 27;
long double pow10_exact(int e) {
    static const long double table[max_exact_pow10 + 1] = {
        1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
        1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
        1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
    return table[e];
}

}  // namespace

namespace {

// The conversion byte by byte, for any text.
long double real_value_general(const char* s) {
    while (is_space(*s)) ++s;
    bool neg = false;
    bool has_sign = false;
    if (*s == '+' || *s == '-') {
        neg = *s == '-';
        has_sign = true;
        ++s;
    }
    if (has_sign && s[0] == 'I' && s[1] == 'N' && s[2] == 'F') {
        const long double inf = std::numeric_limits<long double>::infinity();
        return neg ? -inf : inf;
    }
    if (has_sign && s[0] == 'N' && s[1] == 'A' && s[2] == 'N') {
        const long double nan = std::numeric_limits<long double>::quiet_NaN();
        return neg ? -nan : nan;
    }

    // At most 18 significant digits are used; later ones only scale. With
    // leading zeros never counted, fewer than 18 digits are in m exactly when
    // m < 10^17, so that test stands for a digit count.
    constexpr std::uint64_t room_for_digit = 100000000000000000u;
    std::uint64_t m = 0;
    long exp10 = 0;
    const char* const digits = s;
    for (; is_digit(*s); ++s) {
        if (m < room_for_digit) m = m * 10 + static_cast<unsigned>(*s - '0');
        else ++exp10;
    }
    bool any_digit = s != digits;
    if (*s == '.') {
        const char* const fraction = ++s;
        for (; is_digit(*s); ++s) {
            if (m < room_for_digit) {
                m = m * 10 + static_cast<unsigned>(*s - '0');
                --exp10;
            }
        }
        any_digit = any_digit || s != fraction;
    }
    if (!any_digit) return 0.0L;
    if (*s == 'e' || *s == 'E') {
        const char* e = s + 1;
        bool eneg = false;
        if (*e == '+' || *e == '-') {
            eneg = *e == '-';
            ++e;
        }
        if (is_digit(*e)) {
            long ev = 0;
            for (; is_digit(*e); ++e)
                if (ev < 100000) ev = ev * 10 + (*e - '0');
            exp10 += eneg ? -ev : ev;
        }
    }
    if (m == 0) return neg ? -0.0L : 0.0L;

    if (exp10 >= -max_exact_pow10 && exp10 <= max_exact_pow10) {
        // One correctly rounded operation on exact operands (m < 10^18 < 2^63
        // converts exactly). The result lies between 10^-27 and 10^45, far
        // inside the range of a double.
        long double v = static_cast<long double>(static_cast<std::int64_t>(m));
        if (exp10 > 0) v *= pow10_exact(static_cast<int>(exp10));
        else if (exp10 < 0) v /= pow10_exact(static_cast<int>(-exp10));
        return neg ? -v : v;
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "%llue%ld", static_cast<unsigned long long>(m), exp10);
    long double v = std::strtold(buf, nullptr);
    if (v > static_cast<long double>(DBL_MAX)) v = DBL_MAX;
    else if (v < static_cast<long double>(DBL_MIN)) v = 0.0L;
    return neg ? -v : v;
}

// Digit values of a word: each byte XOR '0', so that digits become 0 to 9.
// nondigits marks (exactly, there is no carry between bytes) every byte that
// was not a decimal digit.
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

// The conversion of text that may be read a word at a time up to limit. A
// number of at most 7 digits with at most one point, whose end lies in the
// first word, is taken from that word: with the point's byte taken out, the
// digits are the significand; everything else goes byte by byte. Both make
// the same significand and the same one correctly rounded operation. Byte
// positions are kept as bit positions (8 per byte).
long double real_value_bounded(const char* text, const char* limit) {
    const char* s = text;
    while (*s == ' ') ++s;
    bool neg = false;
    if (*s == '+' || *s == '-') {
        neg = *s == '-';
        ++s;
    }
    if (limit - s < 8) return real_value_general(text);
    const std::uint64_t w = load_word(s);
    const std::uint64_t x = digit_values(w);
    std::uint64_t nd = nondigits(x);
    if (nd == 0) return real_value_general(text);
    const unsigned point = static_cast<unsigned>(std::countr_zero(nd)) & ~7u;  // after the integer digits
    std::uint64_t digits = x;  // the digits, the point taken out
    unsigned end = point;      // where the number ends
    unsigned bits = point;     // bits of digits
    if (((w >> point) & 0xFF) == '.') {
        nd &= nd - 1;
        if (nd == 0) return real_value_general(text);
        end = static_cast<unsigned>(std::countr_zero(nd)) & ~7u;
        bits = end - 8;
        const std::uint64_t keep = (std::uint64_t{1} << point) - 1;
        digits = (x & keep) | ((x >> 8) & ~keep);
    }
    if (bits == 0 || (((w >> end) | 0x20) & 0xFF) == 'e') return real_value_general(text);
    long double v = static_cast<long double>(static_cast<std::int64_t>(digits_number(digits, bits)));
    if (const unsigned fraction = (bits - point) / 8) v /= pow10_exact(static_cast<int>(fraction));
    return neg ? -v : v;
}

}  // namespace

long double real_value_of(const char* text) { return real_value_general(text); }

long double real_value(int k) { return real_value_bounded(arg[k], arg[k] + slot_size); }

std::int16_t int_value_of(const char* s) {
    while (is_space(*s)) ++s;
    bool neg = false;
    if (*s == '+' || *s == '-') {
        neg = *s == '-';
        ++s;
    }
    std::uint32_t v = 0;
    for (; is_digit(*s); ++s) v = v * 10u + static_cast<std::uint32_t>(*s - '0');
    if (neg) v = 0u - v;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFFu));
}

// ---- DOS text-mode source -------------------------------------------------

namespace {

constexpr std::size_t buffer_size = 1 << 16;
struct Source {
    std::FILE* f = nullptr;
    const unsigned char* mem = nullptr;
    std::size_t mem_left = 0;
    unsigned char buf[buffer_size];
    const unsigned char* pos = nullptr;
    const unsigned char* end = nullptr;
    bool at_end = false;  // end of file or Ctrl-Z seen
    int error = 0;
};
Source src;

// Refills the window of bytes; false at end of input or on error.
bool refill() {
    if (src.at_end || src.error) return false;
    if (!src.f) {
        if (src.mem_left == 0) {
            src.at_end = true;
            return false;
        }
        src.pos = src.mem;
        src.end = src.mem + src.mem_left;
        src.mem += src.mem_left;
        src.mem_left = 0;
        return true;
    }
    errno = 0;
    const std::size_t n = std::fread(src.buf, 1, buffer_size, src.f);
    if (n == 0) {
        if (std::ferror(src.f)) src.error = errno ? errno : EIO;
        else src.at_end = true;
        return false;
    }
    src.pos = src.buf;
    src.end = src.buf + n;
    return true;
}

}  // namespace

void open_source(std::FILE* f) {
    src.f = f;
    src.mem = nullptr;
    src.mem_left = 0;
    src.pos = src.end = nullptr;
    src.at_end = false;
    src.error = 0;
}

void open_source(const unsigned char* data, std::size_t n) {
    open_source(nullptr);
    src.mem = data;
    src.mem_left = n;
}

int read_error() { return src.error; }

namespace {

// Index of the first byte among the first 79 at p that satisfies mark, or 79.
template <typename Mark>
std::size_t first_in_piece(const unsigned char* p, Mark mark) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(line_limit); i += 8) {
        std::uint64_t m = mark(load_word(p + i));
        if (i + 8 > static_cast<std::size_t>(line_limit)) m &= highs >> 8 * (i + 8 - line_limit);
        if (m) return i + first_mark(m);
    }
    return line_limit;
}

}  // namespace

ReadResult read_line() {
    // The common case: at least 80 bytes are buffered and the piece holds no
    // carriage return. The 80 bytes are copied at once and searched a word at
    // a time for the line feed, carriage return or Ctrl-Z that ends the piece
    // (only the first 79 count): first for any control byte, which is nearly
    // always the line feed, else for exactly those three. A carriage return
    // leaves it to the byte loop below, which starts over at the same place.
    if constexpr (words_ok) {
        if (src.end - src.pos > line_limit) {
            const unsigned char* const p = src.pos;
            std::memcpy(a, p, line_limit + 1);
            std::size_t n = first_in_piece(p, control_bytes);
            if (n == static_cast<std::size_t>(line_limit) || p[n] != '\n')
                n = first_in_piece(p, [](std::uint64_t w) {
                    return bytes_equal(w, '\n') | bytes_equal(w, '\r') | bytes_equal(w, 0x1A);
                });
            const unsigned char c = n < static_cast<std::size_t>(line_limit) ? p[n] : 0;
            if (c == 0x1A) {
                a[n] = 0;
                src.at_end = true;
                src.pos = src.end;
                return n == 0 ? ReadResult::end : ReadResult::line;
            }
            if (c != '\r') {
                if (c == '\n') ++n;
                a[n] = 0;
                src.pos += n;
                return ReadResult::line;
            }
        }
    }
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(line_limit)) {
        if (src.pos == src.end && !refill()) break;
        const unsigned char c = *src.pos++;
        if (c == '\r') continue;
        if (c == 0x1A) {
            src.at_end = true;
            src.pos = src.end;
            break;
        }
        a[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    a[n] = 0;
    if (src.error) return ReadResult::error;
    return n == 0 ? ReadResult::end : ReadResult::line;
}

}  // namespace pv
