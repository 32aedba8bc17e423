// Command line reader: DOS text-mode line reading, get_cmd / get_arg and the
// real and integer conversions of argument slots.
#include "run/reader.h"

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
    std::size_t rest = std::strlen(a + skip + 1);
    std::memmove(a, a + skip + 1, rest + 1);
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
        char* out = arg[count];
        *out++ = *p++;  // the first byte is copied even when it is a comma
        while (*p && *p != ',') *out++ = *p++;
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

long double real_value_of(const char* s) {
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

    // At most 18 significant digits are used; later ones only scale.
    std::uint64_t m = 0;
    int n_sig = 0;
    long exp10 = 0;
    bool any_digit = false;
    for (; is_digit(*s); ++s) {
        any_digit = true;
        if (n_sig < 18) {
            if (m != 0 || *s != '0') {
                m = m * 10 + static_cast<unsigned>(*s - '0');
                ++n_sig;
            }
        } else {
            ++exp10;
        }
    }
    if (*s == '.') {
        ++s;
        for (; is_digit(*s); ++s) {
            any_digit = true;
            if (n_sig < 18) {
                if (m != 0 || *s != '0') {
                    m = m * 10 + static_cast<unsigned>(*s - '0');
                    ++n_sig;
                }
                --exp10;
            }
        }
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

    long double v;
    if (exp10 >= -max_exact_pow10 && exp10 <= max_exact_pow10) {
        // One correctly rounded operation on exact operands.
        v = static_cast<long double>(m);
        v = exp10 >= 0 ? v * pow10_exact(static_cast<int>(exp10))
                       : v / pow10_exact(static_cast<int>(-exp10));
    } else {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%llue%ld", static_cast<unsigned long long>(m), exp10);
        v = std::strtold(buf, nullptr);
    }
    if (v > static_cast<long double>(DBL_MAX)) v = DBL_MAX;
    else if (v < static_cast<long double>(DBL_MIN)) v = 0.0L;
    return neg ? -v : v;
}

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

ReadResult read_line() {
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
