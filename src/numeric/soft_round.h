// The parts the software extended number's operations share: a value taken
// apart into class, sign, significand and exponent, and the one rounding step
// every result passes through. Relies on unsigned __int128 (GCC, Clang).
// Internal to src/numeric.
#pragma once
#include <cstdint>

#include "numeric/soft_extended.h"

namespace pv::numeric::detail {

__extension__ typedef unsigned __int128 u128;

constexpr int exponent_bias = 16383;
constexpr int max_biased = 0x7FFF;
// The exponent of the lowest significand bit of a subnormal (and of the
// smallest normal exponent): 1 - 16383 - 63.
constexpr int min_lsb_exponent = 1 - exponent_bias - 63;
constexpr std::uint64_t integer_bit = 1ull << 63, quiet_bit = 1ull << 62;

enum class Kind { zero, finite, infinite, nan };

// value = significand * 2^exponent for finite values (significand not
// necessarily normalised: a subnormal keeps its leading zeros).
struct Unpacked {
    Kind kind;
    bool neg;
    int exponent;
    std::uint64_t significand;
};

template <Rounding R>
Unpacked unpack(BasicSoftExtended<R> v) {
    const int biased = v.sign_exponent & max_biased;
    const bool neg = v.sign();
    if (biased == max_biased)
        return {(v.significand << 1) == 0 ? Kind::infinite : Kind::nan, neg, 0, v.significand};
    if (v.significand == 0) return {Kind::zero, neg, 0, 0};
    const int exponent = biased == 0 ? min_lsb_exponent : biased - exponent_bias - 63;
    return {Kind::finite, neg, exponent, v.significand};
}

inline int leading_zeros(u128 x) {
    const auto hi = static_cast<std::uint64_t>(x >> 64);
    return hi ? __builtin_clzll(hi) : 64 + __builtin_clzll(static_cast<std::uint64_t>(x));
}

// x shifted right by n bits, any bit shifted out kept in the lowest bit.
inline u128 shift_right_sticky(u128 x, int n) {
    if (n <= 0) return x;
    if (n >= 128) return x != 0;
    return (x >> n) | static_cast<u128>((x << (128 - n)) != 0);
}

// Whether a kept value whose lowest bit is odd (or not) goes up, given the
// dropped part and its half.
template <Rounding R>
bool rounds_up(bool odd, std::uint64_t dropped, std::uint64_t half) {
    if constexpr (R == Rounding::truncate) return false;
    if constexpr (R == Rounding::ties_away) return dropped >= half;
    return dropped > half || (dropped == half && odd);
}

// sig * 2^exp (sig non-zero; any inexactness already folded into its lowest
// bit, below the rounding position) rounded to the extended format.
template <Rounding R>
BasicSoftExtended<R> round_pack(bool neg, int exp, u128 sig) {
    const std::uint16_t sign = neg ? 0x8000 : 0;
    const int lz = leading_zeros(sig);
    sig <<= lz;
    exp -= lz;
    // The exponent stays far inside int: operands' exponents are at most a
    // few times 2^15 apart.
    int biased = exp + 127 + exponent_bias;
    if (biased <= 0) {
        sig = shift_right_sticky(sig, 1 - biased);
        biased = 0;
    }
    auto kept = static_cast<std::uint64_t>(sig >> 64);
    const auto dropped = static_cast<std::uint64_t>(sig);
    if (rounds_up<R>(kept & 1, dropped, 1ull << 63)) {
        if (++kept == 0) {
            kept = integer_bit;
            ++biased;
        }
    }
    if (biased == 0 && (kept & integer_bit)) biased = 1;  // rounded up to the smallest normal
    if (biased >= max_biased) {
        if constexpr (R == Rounding::truncate)
            return BasicSoftExtended<R>::from_bits(sign | (max_biased - 1), ~0ull);
        return BasicSoftExtended<R>::from_bits(sign | max_biased, integer_bit);
    }
    if (kept == 0) return BasicSoftExtended<R>::from_bits(sign, 0);
    return BasicSoftExtended<R>::from_bits(static_cast<std::uint16_t>(sign | biased), kept);
}

}  // namespace pv::numeric::detail
