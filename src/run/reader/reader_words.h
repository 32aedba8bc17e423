// Word-at-a-time number reading for the one-pass reader: digits and points
// found and converted 8 bytes at a time. Relies on a little-endian 64-bit
// word (words_ok is false elsewhere, and the callers then take the byte loop).
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "run/reader/reader.h"

namespace pv::words {

// Word-at-a-time byte tests. In a little-endian 64-bit word, a byte's top bit
// marks it; digit_values turns digits into 0 to 9 and nondigits marks
// (exactly, there is no carry between bytes) every byte that was not a digit.
inline constexpr bool words_ok = std::endian::native == std::endian::little;
inline constexpr std::uint64_t ones = 0x0101010101010101u;
inline constexpr std::uint64_t highs = 0x8080808080808080u;

inline std::uint64_t load_word(const void* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
inline std::uint64_t digit_values(std::uint64_t w) { return w ^ (ones * '0'); }
inline std::uint64_t nondigits(std::uint64_t x) {
    constexpr std::uint64_t lows7 = 0x7F7F7F7F7F7F7F7Fu;
    return (x | ((x & lows7) + ones * (0x80 - 10))) & highs;
}
// The low i bytes of a word set, for i from 0 to 8.
inline constexpr std::uint64_t bytes_below[9] = {
    0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF, ~0ull};

// The number written by the digit values in the high bytes of x, with zero
// bytes below them.
inline std::uint64_t digits_number_high(std::uint64_t x) {
    x = x * 10 + (x >> 8);
    constexpr std::uint64_t pair_mask = 0x000000FF000000FFu;
    return ((x & pair_mask) * (100 + (1000000ull << 32)) +
            ((x >> 16) & pair_mask) * (1 + (10000ull << 32))) >> 32;
}

// The number written by the digit values in the low bits bits of x (8 to 64
// in steps of 8).
inline std::uint64_t digits_number(std::uint64_t x, unsigned bits) {
    return digits_number_high(x << (64 - bits));  // leading zero digits fill the low bytes
}

// A short number: at most 7 digits with at most one point, optionally after
// spaces and a sign, ending inside the first word after the sign and not
// followed by an exponent. Its value is m / 10^fraction, negated when neg;
// stop is the first byte after it; ok is false for any other text.
struct Short {
    std::uint64_t m;
    unsigned fraction;
    bool neg, ok;
    const unsigned char* stop;
};

// The short number at the start of the text [s, text_end), with at least 8
// bytes readable after the sign; a slot's text ends at its NUL, so a slot
// passes its own end. The text's end acts as a NUL. Byte positions are kept
// as bit positions (8 per byte). Inlined where it is used, so that the
// result stays in registers.
[[gnu::always_inline]] inline Short short_number(const unsigned char* s, const unsigned char* text_end) {
    Short out{0, 0, false, false, s};
    if constexpr (!words_ok) return out;
    if (*s <= '-') {  // space, plus and minus are all below the digits and the point
        while (s != text_end && *s == ' ') ++s;
        if (s != text_end && (*s == '+' || *s == '-')) {
            out.neg = *s == '-';
            ++s;
        }
    }
    std::uint64_t w = load_word(s);
    if (const std::ptrdiff_t left = text_end - s; left < 8)
        w &= (std::uint64_t{1} << (8 * left)) - 1;  // NULs after the text
    const std::uint64_t x = digit_values(w);
    std::uint64_t nd = nondigits(x);
    if (nd == 0) return out;
    const unsigned point = static_cast<unsigned>(std::countr_zero(nd)) & ~7u;  // after the integer digits
    std::uint64_t digits = x;  // the digits, the point taken out
    unsigned end = point;      // where the number ends
    unsigned bits = point;     // bits of digits
    if (((w >> point) & 0xFF) == '.') {
        nd &= nd - 1;
        if (nd == 0) return out;
        end = static_cast<unsigned>(std::countr_zero(nd)) & ~7u;
        bits = end - 8;
        const std::uint64_t keep = (std::uint64_t{1} << point) - 1;
        digits = (x & keep) | ((x >> 8) & ~keep);
    }
    if (bits == 0 || (((w >> end) | 0x20) & 0xFF) == 'e') return out;
    out.m = digits_number(digits, bits);
    out.fraction = (bits - point) / 8;
    out.ok = true;
    out.stop = s + end / 8;
    return out;
}

// A slot's text ends at its NUL; a short number needs 8 bytes after its
// sign, inside the slot.
inline Short slot_short(int k) {
    const auto* s = reinterpret_cast<const unsigned char*>(arg[k]);
    const auto* const end = s + slot_size;
    while (*s == ' ') ++s;
    if (end - s < 9) return Short{0, 0, false, false, s};
    return short_number(s, end);
}

// Powers of ten as doubles (all exact) for up to max_double_decimals decimals.
inline constexpr double pow10_double[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5};
static_assert(sizeof pow10_double / sizeof pow10_double[0] == max_double_decimals + 1);

// The value of a short number with its 64-bit significand: one correctly
// rounded operation on exact operands, as the plain conversion.
inline Extended short_extended(const Short& n) {
    Extended v = ext::from_int64(static_cast<std::int64_t>(n.m));
    if (n.fraction) v /= pow10_exact(static_cast<int>(n.fraction));
    return n.neg ? -v : v;
}

// The same rounded to a double. For m < 10^7 and at most five decimals,
// m / 10^k rounded once to a double equals the extended quotient rounded to
// a double: checked for every such m and k by tests/conversion_proof.cpp.
// Six or seven decimals can differ there, so they take the extended quotient.
inline double short_double(const Short& n) {
    if (n.fraction > max_double_decimals) return ext::to_double(short_extended(n));
    double v = static_cast<double>(static_cast<std::int64_t>(n.m));
    if (n.fraction) v /= pow10_double[n.fraction];
    return n.neg ? -v : v;
}

}  // namespace pv::words
