// A software number in the layout and with the arithmetic of the x87
// extended format: sign, 15-bit biased exponent, 64-bit significand with an
// explicit integer bit. Every operation rounds its exact result once to
// nearest, ties to even, with the extended exponent range (subnormals down to
// 2^-16445, overflow to infinity); NaNs propagate and arise as on an x87 FPU.
// Relies on unsigned __int128 (GCC, Clang). Limits: round-to-nearest only,
// no exception flags; the encodings no x87 operation produces (unnormals,
// pseudo-NaNs, pseudo-infinities, pseudo-denormals) are not supported.
#pragma once
#include <cstdint>

namespace pv::numeric {

// Rounds results the way the x87 does. The others are broken roundings, only
// for proving that the comparison tests catch one: truncate chops every
// result, ties_away rounds exact halves up instead of to even.
enum class Rounding { nearest_even, truncate, ties_away };

template <Rounding R>
struct BasicSoftExtended {
    std::uint64_t significand = 0;    // bit 63 is the integer bit
    std::uint16_t sign_exponent = 0;  // bit 15 sign, bits 0-14 biased exponent

    constexpr BasicSoftExtended() = default;
    static constexpr BasicSoftExtended from_bits(std::uint16_t sign_exp, std::uint64_t sig) {
        BasicSoftExtended v;
        v.significand = sig;
        v.sign_exponent = sign_exp;
        return v;
    }

    // Exact (a double's NaN is quieted as the x87 loads it).
    static BasicSoftExtended from_double(double d);
    static BasicSoftExtended from_int64(std::int64_t i);
    static BasicSoftExtended from_uint64(std::uint64_t u);
    // m * 10^exp10, rounded once; exponents of any size. Kept out of line,
    // so that its callers' paths for short fields stay small.
    [[gnu::noinline, gnu::cold]] static BasicSoftExtended from_decimal(std::uint64_t m, long exp10);

    double to_double() const;
    // Toward zero; a NaN or a value out of range gives INT64_MIN (the x87's
    // integer indefinite).
    std::int64_t to_int64() const;
    BasicSoftExtended trunc() const;  // the integer part, toward zero

    static constexpr BasicSoftExtended infinity() { return from_bits(0x7FFF, 1ull << 63); }
    static constexpr BasicSoftExtended quiet_nan() { return from_bits(0x7FFF, 3ull << 62); }

    bool is_nan() const { return (sign_exponent & 0x7FFF) == 0x7FFF && (significand << 1) != 0; }
    bool sign() const { return (sign_exponent & 0x8000) != 0; }

    BasicSoftExtended operator-() const { return from_bits(sign_exponent ^ 0x8000, significand); }
    friend BasicSoftExtended operator+(BasicSoftExtended a, BasicSoftExtended b) { return add(a, b, false); }
    friend BasicSoftExtended operator-(BasicSoftExtended a, BasicSoftExtended b) { return add(a, b, true); }
    friend BasicSoftExtended operator*(BasicSoftExtended a, BasicSoftExtended b) { return mul(a, b); }
    friend BasicSoftExtended operator/(BasicSoftExtended a, BasicSoftExtended b) { return div(a, b); }
    BasicSoftExtended& operator+=(BasicSoftExtended b) { return *this = *this + b; }
    BasicSoftExtended& operator-=(BasicSoftExtended b) { return *this = *this - b; }
    BasicSoftExtended& operator*=(BasicSoftExtended b) { return *this = *this * b; }
    BasicSoftExtended& operator/=(BasicSoftExtended b) { return *this = *this / b; }

    // IEEE comparisons: a NaN is unordered, -0 equals +0.
    friend bool operator==(BasicSoftExtended a, BasicSoftExtended b) { return compare(a, b) == 0; }
    friend bool operator<(BasicSoftExtended a, BasicSoftExtended b) { return compare(a, b) == -1; }
    friend bool operator>(BasicSoftExtended a, BasicSoftExtended b) { return compare(a, b) == 1; }
    friend bool operator<=(BasicSoftExtended a, BasicSoftExtended b) {
        const int c = compare(a, b);
        return c == -1 || c == 0;
    }
    friend bool operator>=(BasicSoftExtended a, BasicSoftExtended b) {
        const int c = compare(a, b);
        return c == 1 || c == 0;
    }

    static BasicSoftExtended add(BasicSoftExtended a, BasicSoftExtended b, bool subtract);
    static BasicSoftExtended mul(BasicSoftExtended a, BasicSoftExtended b);
    static BasicSoftExtended div(BasicSoftExtended a, BasicSoftExtended b);
    // -1, 0, 1, or 2 when unordered.
    static int compare(BasicSoftExtended a, BasicSoftExtended b);
};

using SoftExtended = BasicSoftExtended<Rounding::nearest_even>;
extern template struct BasicSoftExtended<Rounding::nearest_even>;

}  // namespace pv::numeric
