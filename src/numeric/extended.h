// The number type of the extended evaluation: sums, products and quotients
// formed with a 64-bit significand and the x87 exponent range, rounded to a
// double once. Where long double is the x87 format it is long double itself
// (the hardware does it, the functions below are plain casts); elsewhere, or
// with PLOTVIEW_SOFT_EXTENDED defined, the software number of
// soft_extended.h. Code written with these functions and the operators
// + - * / and comparisons compiles to the same instructions as plain long
// double code on x86. PLOTVIEW_PLAIN_LONG_DOUBLE (tests only) takes long
// double of any format. Limits: round-to-nearest only.
#pragma once
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "numeric/soft_extended.h"

#if defined(PLOTVIEW_PLAIN_LONG_DOUBLE) || \
    (!defined(PLOTVIEW_SOFT_EXTENDED) && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384)
#define PLOTVIEW_EXTENDED_IS_LONG_DOUBLE 1
#endif

namespace pv {

#ifdef PLOTVIEW_EXTENDED_IS_LONG_DOUBLE

using Extended = long double;

namespace ext {
inline Extended from_double(double d) { return d; }
inline Extended from_int64(std::int64_t i) { return static_cast<long double>(i); }
inline double to_double(Extended v) { return static_cast<double>(v); }
// Toward zero; only for values that fit.
inline std::int64_t to_int64(Extended v) { return static_cast<std::int64_t>(v); }
inline Extended infinity() { return std::numeric_limits<long double>::infinity(); }
inline Extended quiet_nan() { return std::numeric_limits<long double>::quiet_NaN(); }
// m * 10^exp10 correctly rounded, as strtold gives it for "<m>e<exp10>".
inline Extended from_decimal(std::uint64_t m, long exp10) {
#ifdef PLOTVIEW_PLAIN_LONG_DOUBLE
    // The conversion of any long double format (a test build's, see the
    // top-level CMakeLists.txt).
    char text[48];
    std::snprintf(text, sizeof text, "%llue%ld", static_cast<unsigned long long>(m), exp10);
    return std::strtold(text, nullptr);
#endif
    const numeric::SoftExtended soft = numeric::SoftExtended::from_decimal(m, exp10);
    long double v = 0;
    std::memcpy(&v, &soft.significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &soft.sign_exponent, 2);
    return v;
}
}  // namespace ext

#else

using Extended = numeric::SoftExtended;

namespace ext {
inline Extended from_double(double d) { return Extended::from_double(d); }
inline Extended from_int64(std::int64_t i) { return Extended::from_int64(i); }
inline double to_double(Extended v) { return v.to_double(); }
inline std::int64_t to_int64(Extended v) { return v.to_int64(); }
inline Extended infinity() { return Extended::infinity(); }
inline Extended quiet_nan() { return Extended::quiet_nan(); }
inline Extended from_decimal(std::uint64_t m, long exp10) { return Extended::from_decimal(m, exp10); }
}  // namespace ext

#endif

namespace ext {
// 10^e for 0 <= e <= 27, all exact with a 64-bit significand (5^27 < 2^63).
#ifdef PLOTVIEW_EXTENDED_IS_LONG_DOUBLE
inline Extended exact_pow10(int e) {
    static constexpr long double table[28] = {
        1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
        1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
        1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
    return table[e];
}
#else
// 10^e = 5^e * 2^e: 5^e shifted up to the integer bit.
constexpr Extended pow10_value(int e) {
    std::uint64_t p = 1;
    for (int i = 0; i < e; ++i) p *= 5;
    const int lz = std::countl_zero(p);
    return Extended::from_bits(static_cast<std::uint16_t>(16383 + e + 63 - lz), p << lz);
}
inline Extended exact_pow10(int e) {
    static constexpr Extended table[28] = {
        pow10_value(0),  pow10_value(1),  pow10_value(2),  pow10_value(3),  pow10_value(4),
        pow10_value(5),  pow10_value(6),  pow10_value(7),  pow10_value(8),  pow10_value(9),
        pow10_value(10), pow10_value(11), pow10_value(12), pow10_value(13), pow10_value(14),
        pow10_value(15), pow10_value(16), pow10_value(17), pow10_value(18), pow10_value(19),
        pow10_value(20), pow10_value(21), pow10_value(22), pow10_value(23), pow10_value(24),
        pow10_value(25), pow10_value(26), pow10_value(27)};
    return table[e];
}
#endif
}  // namespace ext

}  // namespace pv
