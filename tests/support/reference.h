// Plain references written for the tests apart from the program: the
// command line reader (DOS text mode, 79-byte pieces, get_cmd and get_arg on
// a string, byte by byte), the conversion of a text (the digits as written,
// then strtold) and the plot-to-pixel mapping in extended precision.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace fixtures {

// Works out independently what a command file reads as. next() fills a with one piece, takes the
// command byte off its front and splits the rest into arg; ref_real turns a slot's text into a
// value, and ref_map_x and ref_map_y turn values into pixel numbers. Slots and n_arg are not
// cleared between lines, so a short line leaves older fields behind it.
struct RefReader {
    std::string data;
    std::size_t pos = 0;
    bool at_end = false;
    char a[81] = {};
    signed char comand = 0;
    char arg[20][80] = {};
    std::int16_t n_arg = 0;

    // false at the end of the file
    bool read_line() {
        // Returns are dropped uncounted and the newline is kept; a longer line goes on in the next
        // call, 100 bytes coming as 79 and 21.
        std::size_t n = 0;
        while (n < 79) {
            if (at_end || pos == data.size()) break;
            const unsigned char c = static_cast<unsigned char>(data[pos++]);
            if (c == '\r') continue;
            if (c == 0x1A) {
                // Stays set, so nothing after 0x1A is read, while bytes before it still make a
                // line.
                at_end = true;
                break;
            }
            a[n++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        a[n] = 0;
        return n != 0;
    }

    void get_cmd() {
        const std::string text = a;
        const std::size_t first = text.find_first_not_of(' ');
        comand = first == std::string::npos ? 0 : static_cast<signed char>(text[first]);
        const std::string rest = first == std::string::npos ? "" : text.substr(first + 1);
        std::memcpy(a, rest.c_str(), rest.size() + 1);
    }

    // Needs a non-empty a, which next() checks, because a field's first byte is copied before any
    // test.
    std::int16_t get_arg() {
        if (comand == 'P') {
            char* out = arg[0];
            for (const char* p = a; *p; ++p)
                if (static_cast<unsigned char>(*p) >= 0x20 && static_cast<unsigned char>(*p) <= 0x7F)
                    *out++ = *p;
            *out = 0;
            return 1;
        }
        std::int16_t count = 0;
        const char* p = a;
        for (;;) {
            char* out = arg[count];
            *out++ = *p++;
            while (*p && *p != ',') *out++ = *p++;
            *out = 0;
            ++count;
            if (*p == 0 || count == 20) return count;
            ++p;
            // Text ending in a comma adds an empty slot, so 1,2, gives 3; with a newline after the
            // comma, the last slot holds that newline.
            if (*p == 0) {
                arg[count][0] = 0;
                return static_cast<std::int16_t>(count + 1);
            }
        }
    }

    // One line as the run driver takes it; false at the end.
    bool next() {
        if (!read_line()) return false;
        get_cmd();
        if (a[0] != 0) n_arg = get_arg();
        return true;
    }
};

inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gathers digits in sig and the power of ten in exp: -0.0012 becomes 12e-4 for strtold, and the
// sign goes on last.
inline long double ref_real(const char* s) {
    while (is_space(*s)) ++s;
    bool neg = false, sign = false;
    if (*s == '+' || *s == '-') {
        neg = *s == '-';
        sign = true;
        ++s;
    }
    if (sign && std::strncmp(s, "INF", 3) == 0)
        return neg ? -std::numeric_limits<long double>::infinity()
                   : std::numeric_limits<long double>::infinity();
    if (sign && std::strncmp(s, "NAN", 3) == 0)
        return neg ? -std::numeric_limits<long double>::quiet_NaN()
                   : std::numeric_limits<long double>::quiet_NaN();
    std::string sig;  // significant digits, at most 18
    long long exp = 0;
    bool any = false;
    for (; is_digit(*s); ++s) {
        any = true;
        if (sig.empty() && *s == '0') continue;
        // Digits past 18 are cut, not rounded, but before the point they still raise the exponent.
        if (sig.size() < 18) sig += *s;
        else ++exp;
    }
    if (*s == '.') {
        for (++s; is_digit(*s); ++s) {
            any = true;
            if (sig.size() >= 18) continue;
            --exp;
            if (!(sig.empty() && *s == '0')) sig += *s;
        }
    }
    if (!any) return 0.0L;
    if (*s == 'e' || *s == 'E') {
        const char* e = s + 1;
        bool eneg = false;
        if (*e == '+' || *e == '-') eneg = *e++ == '-';
        long long ev = 0;
        // The value stops growing once it reaches 10000000, so a long exponent cannot overflow.
        for (; is_digit(*e); ++e)
            if (ev < 10000000) ev = ev * 10 + (*e - '0');
        exp += eneg ? -ev : ev;
    }
    if (sig.empty()) return neg ? -0.0L : 0.0L;
    const std::string t = sig + "e" + std::to_string(exp);
    long double v = std::strtold(t.c_str(), nullptr);
    // Holds the size to the normal double range: 1e400 becomes DBL_MAX and 1e-400 zero.
    if (v > static_cast<long double>(DBL_MAX)) v = DBL_MAX;
    else if (v < static_cast<long double>(DBL_MIN)) v = 0.0L;
    return neg ? -v : v;
}

inline bool ref_map(long double t, std::int16_t* out) {
    const double d = static_cast<double>(t);
    // Tested before the cast, which is undefined outside this range; NaN fails too, and out is
    // left as it was. A value that passes is cut toward zero and keeps its low 16 bits, so 70000
    // gives 4464.
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
    *out = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(d))));
    return true;
}
inline bool ref_map_x(double x, std::int16_t* c) {
    return ref_map((static_cast<long double>(x) + 125.0L) * static_cast<long double>(601.0 / 2750.0), c);
}
// Rows count downward: y = -90 gives row 400, and y = 900 gives 199.5, so row 199.
inline bool ref_map_y(double y, std::int16_t* r) {
    return ref_map(400.0L - (static_cast<long double>(y) + 90.0L) * static_cast<long double>(401.0 / 1980.0), r);
}

}  // namespace fixtures
