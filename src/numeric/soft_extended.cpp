// The software extended number's arithmetic, comparisons and conversions
// (soft_extended.h). Each result is formed exactly, or with the bits beyond a
// guard region folded into one sticky bit, and rounded once by round_pack.
// NaNs follow the x87: an operand NaN passes on quieted (of two, the quiet
// one, else the larger significand); an invalid operation gives the negative
// "indefinite" NaN.
#include <cstring>
#include <utility>

#include "numeric/soft_round.h"

namespace pv::numeric {

using detail::integer_bit;
using detail::Kind;
using detail::quiet_bit;
using detail::round_pack;
using detail::u128;
using detail::unpack;

namespace {

template <Rounding R>
BasicSoftExtended<R> indefinite() {
    return BasicSoftExtended<R>::from_bits(0xFFFF, integer_bit | quiet_bit);
}

template <Rounding R>
BasicSoftExtended<R> quieted(BasicSoftExtended<R> v) {
    v.significand |= quiet_bit;
    return v;
}

// The NaN an operation with at least one NaN operand gives.
template <Rounding R>
BasicSoftExtended<R> propagate(BasicSoftExtended<R> a, BasicSoftExtended<R> b) {
    if (!a.is_nan()) return quieted(b);
    if (!b.is_nan()) return quieted(a);
    const bool a_quiet = a.significand & quiet_bit, b_quiet = b.significand & quiet_bit;
    if (a_quiet != b_quiet) return a_quiet ? a : b;
    if (a.significand != b.significand) return quieted(a.significand > b.significand ? a : b);
    return quieted(a.sign() ? b : a);  // equal significands: the positive one
}

template <Rounding R>
BasicSoftExtended<R> signed_zero(bool neg) {
    return BasicSoftExtended<R>::from_bits(neg ? 0x8000 : 0, 0);
}

template <Rounding R>
BasicSoftExtended<R> signed_infinity(bool neg) {
    return BasicSoftExtended<R>::from_bits(neg ? 0xFFFF : 0x7FFF, integer_bit);
}

// A finite value's significand shifted to bit 63, its exponent lowered to match.
void normalise(detail::Unpacked& u) {
    const int lz = __builtin_clzll(u.significand);
    u.significand <<= lz;
    u.exponent -= lz;
}

}  // namespace

template <Rounding R>
BasicSoftExtended<R> BasicSoftExtended<R>::add(BasicSoftExtended a, BasicSoftExtended b, bool subtract) {
    if (a.is_nan() || b.is_nan()) return propagate(a, b);
    auto x = unpack(a), y = unpack(b);
    y.neg = y.neg != subtract;
    if (x.kind == Kind::infinite || y.kind == Kind::infinite) {
        if (x.kind == Kind::infinite && y.kind == Kind::infinite && x.neg != y.neg) return indefinite<R>();
        return signed_infinity<R>(x.kind == Kind::infinite ? x.neg : y.neg);
    }
    if (y.kind == Kind::zero) return x.kind == Kind::zero ? signed_zero<R>(x.neg && y.neg) : a;
    if (x.kind == Kind::zero) return from_bits(static_cast<std::uint16_t>(b.sign_exponent ^ (subtract ? 0x8000 : 0)),
                                               b.significand);
    // Order by magnitude; 63 guard bits below each significand, the smaller
    // one shifted into them with everything beyond folded into a sticky bit.
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) std::swap(x, y);
    const u128 big = static_cast<u128>(x.significand) << 63;
    const u128 small = detail::shift_right_sticky(static_cast<u128>(y.significand) << 63, x.exponent - y.exponent);
    const int exp = x.exponent - 63;
    if (x.neg == y.neg) return round_pack<R>(x.neg, exp, big + small);
    const u128 diff = big - small;
    if (diff == 0) return signed_zero<R>(false);
    return round_pack<R>(x.neg, exp, diff);
}

template <Rounding R>
BasicSoftExtended<R> BasicSoftExtended<R>::mul(BasicSoftExtended a, BasicSoftExtended b) {
    if (a.is_nan() || b.is_nan()) return propagate(a, b);
    const auto x = unpack(a), y = unpack(b);
    const bool neg = x.neg != y.neg;
    if (x.kind == Kind::infinite || y.kind == Kind::infinite) {
        if (x.kind == Kind::zero || y.kind == Kind::zero) return indefinite<R>();
        return signed_infinity<R>(neg);
    }
    if (x.kind == Kind::zero || y.kind == Kind::zero) return signed_zero<R>(neg);
    return round_pack<R>(neg, x.exponent + y.exponent, static_cast<u128>(x.significand) * y.significand);
}

template <Rounding R>
BasicSoftExtended<R> BasicSoftExtended<R>::div(BasicSoftExtended a, BasicSoftExtended b) {
    if (a.is_nan() || b.is_nan()) return propagate(a, b);
    auto x = unpack(a), y = unpack(b);
    const bool neg = x.neg != y.neg;
    if (x.kind == Kind::infinite)
        return y.kind == Kind::infinite ? indefinite<R>() : signed_infinity<R>(neg);
    if (y.kind == Kind::infinite) return signed_zero<R>(neg);
    if (y.kind == Kind::zero) return x.kind == Kind::zero ? indefinite<R>() : signed_infinity<R>(neg);
    if (x.kind == Kind::zero) return signed_zero<R>(neg);
    normalise(x);
    normalise(y);
    // 96 quotient bits past the binary point in two steps of long division
    // (the first quotient has at most 65 bits), the remainder kept as sticky.
    const u128 first = (static_cast<u128>(x.significand) << 64);
    const u128 q1 = first / y.significand, r1 = first % y.significand;
    const u128 second = r1 << 32;
    const u128 q2 = second / y.significand, r2 = second % y.significand;
    const u128 q = (q1 << 32) | q2 | static_cast<u128>(r2 != 0);
    return round_pack<R>(neg, x.exponent - y.exponent - 96, q);
}

template <Rounding R>
int BasicSoftExtended<R>::compare(BasicSoftExtended a, BasicSoftExtended b) {
    if (a.is_nan() || b.is_nan()) return 2;
    const bool a_zero = (a.sign_exponent & 0x7FFF) == 0 && a.significand == 0;
    const bool b_zero = (b.sign_exponent & 0x7FFF) == 0 && b.significand == 0;
    if (a_zero && b_zero) return 0;
    if (a.sign() != b.sign()) return a.sign() ? -1 : 1;
    // Same sign: the magnitudes order as (biased exponent, significand).
    const u128 ma = (static_cast<u128>(a.sign_exponent & 0x7FFF) << 64) | a.significand;
    const u128 mb = (static_cast<u128>(b.sign_exponent & 0x7FFF) << 64) | b.significand;
    if (ma == mb) return 0;
    return (ma < mb) != a.sign() ? -1 : 1;
}

template <Rounding R>
BasicSoftExtended<R> BasicSoftExtended<R>::from_double(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    const std::uint16_t sign = (bits >> 63) ? 0x8000 : 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((1ull << 52) - 1);
    if (biased == 0x7FF)  // infinity, or a NaN loaded quiet
        return from_bits(sign | 0x7FFF, integer_bit | (fraction << 11) | (fraction ? quiet_bit : 0));
    if (biased == 0) {
        if (fraction == 0) return from_bits(sign, 0);
        const int lz = __builtin_clzll(fraction);
        return from_bits(static_cast<std::uint16_t>(sign | (63 - lz - 1074 + detail::exponent_bias)),
                         fraction << lz);
    }
    return from_bits(static_cast<std::uint16_t>(sign | (biased - 1023 + detail::exponent_bias)),
                     integer_bit | (fraction << 11));
}

template <Rounding R>
BasicSoftExtended<R> BasicSoftExtended<R>::from_uint64(std::uint64_t u) {
    if (u == 0) return from_bits(0, 0);
    const int lz = __builtin_clzll(u);
    return from_bits(static_cast<std::uint16_t>(63 - lz + detail::exponent_bias), u << lz);
}

template <Rounding R>
BasicSoftExtended<R> BasicSoftExtended<R>::from_int64(std::int64_t i) {
    const std::uint64_t magnitude = i < 0 ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i);
    const BasicSoftExtended v = from_uint64(magnitude);
    return i < 0 ? -v : v;
}

template <Rounding R>
double BasicSoftExtended<R>::to_double() const {
    auto u = unpack(*this);
    std::uint64_t bits = u.neg ? 1ull << 63 : 0;
    if (u.kind == Kind::nan)
        bits |= (0x7FFull << 52) | (1ull << 51) | ((u.significand >> 11) & ((1ull << 52) - 1));
    else if (u.kind == Kind::infinite)
        bits |= 0x7FFull << 52;
    else if (u.kind == Kind::finite) {
        normalise(u);
        int biased = u.exponent + 63 + 1023;
        const int shift = biased >= 1 ? 11 : 12 - biased;  // subnormal doubles keep fewer bits
        const u128 wide = detail::shift_right_sticky(static_cast<u128>(u.significand) << 64, shift);
        auto kept = static_cast<std::uint64_t>(wide >> 64);
        if (detail::rounds_up<R>(kept & 1, static_cast<std::uint64_t>(wide), 1ull << 63)) ++kept;
        if (biased < 1) {
            bits |= kept;  // 2^52 after rounding up is the smallest normal's encoding
        } else {
            if (kept >> 53) {
                kept >>= 1;
                ++biased;
            }
            if (biased >= 0x7FF)
                bits |= R == Rounding::truncate ? (0x7FEull << 52) | ((1ull << 52) - 1) : 0x7FFull << 52;
            else
                bits |= (static_cast<std::uint64_t>(biased) << 52) | (kept & ((1ull << 52) - 1));
        }
    }
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

template <Rounding R>
std::int64_t BasicSoftExtended<R>::to_int64() const {
    const auto u = unpack(*this);
    constexpr std::int64_t indefinite_integer = INT64_MIN;
    if (u.kind == Kind::nan || u.kind == Kind::infinite) return indefinite_integer;
    if (u.kind == Kind::zero || u.exponent <= -64) return 0;
    if (u.exponent >= 0) return indefinite_integer;  // |v| >= 2^63: the significand is normal there
    const std::uint64_t magnitude = u.significand >> -u.exponent;  // below 2^63
    return u.neg ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

template <Rounding R>
BasicSoftExtended<R> BasicSoftExtended<R>::trunc() const {
    const auto u = unpack(*this);
    if (u.kind == Kind::nan) return quieted(*this);
    if (u.kind != Kind::finite || u.exponent >= 0) return *this;
    if (u.exponent <= -64) return signed_zero<R>(u.neg);
    const std::uint64_t integral = u.significand & ~((1ull << -u.exponent) - 1);
    if (integral == 0) return signed_zero<R>(u.neg);
    return from_bits(sign_exponent, integral);
}

template struct BasicSoftExtended<Rounding::nearest_even>;
// The broken roundings only in the comparison test's own copy of this file.
#ifdef PLOTVIEW_BROKEN_ROUNDINGS
template struct BasicSoftExtended<Rounding::truncate>;
template struct BasicSoftExtended<Rounding::ties_away>;
#endif

}  // namespace pv::numeric
