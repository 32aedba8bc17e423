// The numbers of a field as the one-pass split converts them: a short one
// a word at a time, a long one digit by digit, each to the double the plain
// conversion (reader_plain.cpp) rounds to. Relies on reader_words.h.
// Internal to the reader (reader.cpp).
#pragma once
#include <bit>
#include <cstdint>

#include "run/reader/reader.h"
#include "run/reader/reader_words.h"

namespace pv::numbers {

using namespace words;

// The plain conversion takes a digit into its number while the number is
// below 10^17: at least the first 18 digits, leading zeros not counted.
inline constexpr std::uint64_t room_for_digit = 100000000000000000u;

// The number m * 10^exp10 (negated when neg) with the plain conversion's
// digits (m < 10^18) rounded to a double as the plain conversion's result
// is, when the power of ten is in exact reach; false otherwise.
inline bool decimal_value(std::uint64_t m, long exp10, bool neg, double* v) {
    // Zero is zero whatever the power; a positive power of ten is taken into
    // m while the product stays exact (below 2^63, as the plain form's
    // product then is).
    if (m == 0) exp10 = 0;
    for (; exp10 > 0; --exp10) {
        if (m > (std::uint64_t{1} << 63) / 10) return false;
        m *= 10;
    }
    if (exp10 < -max_exact_pow10) return false;
    const Short n{m, static_cast<unsigned>(-exp10), neg, true, nullptr};
    *v = m < 10000000 ? short_double(n) : ext::to_double(short_extended(n));
    return true;
}

// The digits of length bytes at f with a point at point (or none at length)
// taken as the plain conversion takes them: m and the power of ten.
inline void decimal_digits(const unsigned char* f, unsigned length, unsigned point, std::uint64_t* m,
                           long* exp10) {
    *m = 0;
    *exp10 = 0;
    for (unsigned i = 0; i < point; ++i) {
        if (*m < room_for_digit) *m = *m * 10 + (f[i] - unsigned{'0'});
        else ++*exp10;
    }
    for (unsigned i = point + 1; i < length; ++i)
        if (*m < room_for_digit) {
            *m = *m * 10 + (f[i] - unsigned{'0'});
            --*exp10;
        }
}

// The value of a field of length bytes at f of digits with a point at
// point (or none at length) and at least one digit, as the plain conversion
// takes it digit by digit; false when out of exact reach.
inline bool digits_value(const unsigned char* f, unsigned length, unsigned point, double* v) {
    std::uint64_t m;
    long exp10;
    decimal_digits(f, length, point, &m, &exp10);
    return decimal_value(m, exp10, false, v);
}

// The value of the field of length bytes at f that holds the point bits
// point (relative to the field, at most one of them) and only digits
// otherwise: 1 to 7 digits with at most five decimals, or false.
[[gnu::always_inline]] inline bool field_value(const unsigned char* f, unsigned length, unsigned point,
                                               double* v) {
    if (point & (point - 1)) return false;
    const unsigned digits = length - (point ? 1 : 0);
    if (digits - 1 > 6) return false;  // 1 to 7 digits
    std::uint64_t x = digit_values(load_word(f));
    unsigned fraction = 0;
    if (point) {
        const auto at = static_cast<unsigned>(std::countr_zero(point));
        fraction = length - at - 1;
        if (fraction > max_double_decimals) return false;
        const std::uint64_t keep = bytes_below[at];
        x = (x & keep) | ((x >> 8) & ~keep);
    }
    *v = static_cast<double>(digits_number(x, 8 * digits));
    if (fraction) *v /= pow10_double[fraction];
    return true;
}

}  // namespace pv::numbers
