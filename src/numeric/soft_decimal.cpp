// m * 10^exp10 as a software extended number, rounded once to nearest even:
// the exact value is formed as a big integer (m * 5^exp10 for exponents from
// 0 up, m / 5^-exp10 by long division below), then its leading bits with the
// rest as a sticky bit go through round_pack (the factor 2^exp10 only moves
// the exponent). Exponents beyond the extended range give 0 or infinity
// without any arithmetic. Correct for every 64-bit m and any exponent; the
// big integers take up to about 12,000 bits, so far exponents cost tens of
// microseconds.
#include <algorithm>
#include <vector>

#include "numeric/soft_round.h"

namespace pv::numeric {

namespace {

using detail::u128;

// A non-negative integer, 32 bits a word, lowest word first, no leading zero words.
using Big = std::vector<std::uint32_t>;

void multiply_small(Big& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& word : n) {
        carry += static_cast<std::uint64_t>(word) * factor;
        word = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    if (carry) n.push_back(static_cast<std::uint32_t>(carry));
}

Big big_of(std::uint64_t v) {
    Big n;
    for (; v; v >>= 32) n.push_back(static_cast<std::uint32_t>(v));
    return n;
}

// n * 5^power.
void multiply_pow5(Big& n, long power) {
    constexpr std::uint32_t pow5_13 = 1220703125;  // the largest power of 5 in a word
    for (; power >= 13; power -= 13) multiply_small(n, pow5_13);
    std::uint32_t rest = 1;
    for (; power > 0; --power) rest *= 5;
    multiply_small(n, rest);
}

long bit_length(const Big& n) {
    return n.empty() ? 0 : 32 * static_cast<long>(n.size()) - __builtin_clz(n.back());
}

bool bit_at(const Big& n, long i) { return (n[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1; }

// The 128 bits of n from bit `low` up, any set bit below it folded into the lowest.
u128 bits_from(const Big& n, long low) {
    u128 r = 0;
    for (long i = bit_length(n) - 1; i >= low; --i) r = (r << 1) | bit_at(n, i);
    bool sticky = false;
    for (long w = 0; w < low / 32 && !sticky; ++w) sticky = n[static_cast<std::size_t>(w)] != 0;
    for (long i = low / 32 * 32; i < low && !sticky; ++i) sticky = bit_at(n, i);
    return r | sticky;
}

Big shifted_left(const Big& n, long bits) {
    Big r(static_cast<std::size_t>(bits / 32), 0);
    const int part = static_cast<int>(bits % 32);
    std::uint32_t carry = 0;
    for (const std::uint32_t word : n) {
        r.push_back(part ? (word << part) | carry : word);
        carry = part ? word >> (32 - part) : 0;
    }
    if (carry) r.push_back(carry);
    return r;
}

void trim(Big& n) {
    while (!n.empty() && n.back() == 0) n.pop_back();
}

bool at_least(const Big& a, const Big& b) {
    if (a.size() != b.size()) return a.size() > b.size();
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] > b[i];
    return true;
}

void subtract(Big& a, const Big& b) {  // a >= b
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::int64_t d = static_cast<std::int64_t>(a[i]) - borrow - (i < b.size() ? b[i] : 0);
        borrow = d < 0;
        a[i] = static_cast<std::uint32_t>(d + (borrow << 32));
    }
    trim(a);
}

void halve(Big& n) {
    for (std::size_t i = 0; i < n.size(); ++i)
        n[i] = (n[i] >> 1) | (i + 1 < n.size() ? n[i + 1] << 31 : 0);
    trim(n);
}

}  // namespace

template <Rounding R>
BasicSoftExtended<R> BasicSoftExtended<R>::from_decimal(std::uint64_t m, long exp10) {
    if (m == 0) return from_bits(0, 0);
    // m >= 1 and m < 10^20: 10^4933 is beyond the largest finite value,
    // 10^20 * 10^-4972 below half the smallest subnormal.
    if (exp10 >= 4933) return infinity();
    if (exp10 < -4971) return from_bits(0, 0);
    Big n = big_of(m);
    if (exp10 >= 0) {
        multiply_pow5(n, exp10);
        const long low = std::max(0L, bit_length(n) - 128);
        return detail::round_pack<R>(false, static_cast<int>(exp10 + low), bits_from(n, low));
    }
    // Quotient bits: m * 2^shift / 5^-exp10 has at least 66 of them.
    Big divisor{1};
    multiply_pow5(divisor, -exp10);
    const long shift = std::max(0L, bit_length(divisor) - bit_length(n) + 66);
    Big rest = shifted_left(n, shift);
    long top = bit_length(rest) - bit_length(divisor);
    Big step = shifted_left(divisor, std::max(0L, top));
    u128 quotient = 0;
    for (; top >= 0; --top) {
        quotient <<= 1;
        if (at_least(rest, step)) {
            subtract(rest, step);
            quotient |= 1;
        }
        halve(step);
    }
    return detail::round_pack<R>(false, static_cast<int>(exp10 - shift),
                                 quotient | static_cast<u128>(!rest.empty()));
}

template BasicSoftExtended<Rounding::nearest_even> BasicSoftExtended<Rounding::nearest_even>::from_decimal(
    std::uint64_t, long);
#ifdef PLOTVIEW_BROKEN_ROUNDINGS
template BasicSoftExtended<Rounding::truncate> BasicSoftExtended<Rounding::truncate>::from_decimal(std::uint64_t,
                                                                                                 long);
template BasicSoftExtended<Rounding::ties_away> BasicSoftExtended<Rounding::ties_away>::from_decimal(std::uint64_t,
                                                                                                   long);
#endif

}  // namespace pv::numeric
