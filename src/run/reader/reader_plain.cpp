// The command line reader in its plain form, byte by byte: DOS text-mode
// reading of 79-byte pieces, get_cmd, get_arg and the two conversions. It is
// the readable definition; reader.cpp holds the one-pass form the run uses.
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "run/reader/reader.h"
#include "run/reader/reader_source.h"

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
    forget_field_numbers();
    forget_pair_layout();
    forget_deferred_split();
}

ReadResult read_line() {
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(line_limit)) {
        if (source.pos == source.end && !refill()) break;
        const unsigned char c = *source.pos++;
        if (c == '\r') continue;
        if (c == 0x1A) {
            source.at_end = true;
            source.pos = source.end;
            break;
        }
        a[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    a[n] = 0;
    if (source.error) return ReadResult::error;
    return n == 0 ? ReadResult::end : ReadResult::line;
}

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Extended pow10_exact(int e) { return ext::exact_pow10(e); }

Extended real_value_of(const char* s) {
    while (is_space(*s)) ++s;
    bool neg = false;
    bool has_sign = false;
    if (*s == '+' || *s == '-') {
        neg = *s == '-';
        has_sign = true;
        ++s;
    }
    if (has_sign && s[0] == 'I' && s[1] == 'N' && s[2] == 'F') {
        const Extended inf = ext::infinity();
        return neg ? -inf : inf;
    }
    if (has_sign && s[0] == 'N' && s[1] == 'A' && s[2] == 'N') {
        const Extended nan = ext::quiet_nan();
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
    if (!any_digit) return ext::from_double(0.0);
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
    if (m == 0) [[unlikely]] return ext::from_double(neg ? -0.0 : 0.0);

    if (exp10 >= -max_exact_pow10 && exp10 <= max_exact_pow10) {
        // One correctly rounded operation on exact operands (m < 10^18 < 2^63
        // converts exactly). The result lies between 10^-27 and 10^45, far
        // inside the range of a double.
        Extended v = ext::from_int64(static_cast<std::int64_t>(m));
        if (exp10 > 0) v *= pow10_exact(static_cast<int>(exp10));
        else if (exp10 < 0) v /= pow10_exact(static_cast<int>(-exp10));
        return neg ? -v : v;
    }
    Extended v = ext::from_decimal(m, exp10);
    if (v > ext::from_double(DBL_MAX)) v = ext::from_double(DBL_MAX);
    else if (v < ext::from_double(DBL_MIN)) v = ext::from_double(0.0);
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

}  // namespace pv
