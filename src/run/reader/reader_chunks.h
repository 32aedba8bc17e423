// 16-byte loads, stores and bit masks (commas, control bytes, digits, points,
// bytes equal to a template's) for the one-pass reader. Relies on SSE2 where
// the compiler offers it, a byte loop otherwise; the caller keeps 16 bytes
// readable at every address it passes.
#pragma once
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pv::chunks {

#if defined(__SSE2__)
using Chunk = __m128i;
inline Chunk load16(const void* p) { return _mm_loadu_si128(static_cast<const Chunk*>(p)); }
inline void store16(void* p, Chunk c) { _mm_storeu_si128(static_cast<Chunk*>(p), c); }
// Bit i set for each of the 16 bytes of c, or at p, that is a comma.
inline unsigned commas_in(Chunk c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(','))));
}
inline unsigned commas16(const unsigned char* p) { return commas_in(load16(p)); }
// Bit i set for each of the 16 bytes of x, or at p, below 0x20.
inline unsigned controls_in(Chunk x) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x)));
}
inline unsigned controls16(const unsigned char* p) { return controls_in(load16(p)); }
// Bits for each of the 16 bytes of x, or at p: the digits, the points and
// the commas.
struct Marks {
    unsigned digits, points, commas;
};
// Bits for each of the 16 bytes of x that is a digit, and that equals the
// byte of t at its place.
inline unsigned digits_in(Chunk x) {
    const Chunk v = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(9)), v)));
}
inline Marks marks_in(Chunk x) {
    const auto mask = [](Chunk c) { return static_cast<unsigned>(_mm_movemask_epi8(c)); };
    return {digits_in(x), mask(_mm_cmpeq_epi8(x, _mm_set1_epi8('.'))),
            mask(_mm_cmpeq_epi8(x, _mm_set1_epi8(',')))};
}
inline Marks marks16(const unsigned char* p) { return marks_in(load16(p)); }
inline unsigned equal_in(Chunk x, Chunk t) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, t)));
}
#else
struct Chunk {
    unsigned char b[16];
};
inline Chunk load16(const void* p) {
    Chunk c;
    std::memcpy(c.b, p, sizeof c.b);
    return c;
}
inline void store16(void* p, Chunk c) { std::memcpy(p, c.b, sizeof c.b); }
inline unsigned commas_in(Chunk c) {
    unsigned m = 0;
    for (unsigned i = 0; i < 16; ++i) m |= unsigned{c.b[i] == ','} << i;
    return m;
}
inline unsigned commas16(const unsigned char* p) { return commas_in(load16(p)); }
inline unsigned controls_in(Chunk c) {
    unsigned m = 0;
    for (unsigned i = 0; i < 16; ++i) m |= unsigned{c.b[i] < 0x20} << i;
    return m;
}
inline unsigned controls16(const unsigned char* p) { return controls_in(load16(p)); }
struct Marks {
    unsigned digits, points, commas;
};
inline unsigned digits_in(Chunk x) {
    unsigned m = 0;
    for (unsigned i = 0; i < 16; ++i) m |= unsigned{x.b[i] >= '0' && x.b[i] <= '9'} << i;
    return m;
}
inline Marks marks_in(Chunk c) {
    Marks m{digits_in(c), 0, 0};
    for (unsigned i = 0; i < 16; ++i) {
        m.points |= unsigned{c.b[i] == '.'} << i;
        m.commas |= unsigned{c.b[i] == ','} << i;
    }
    return m;
}
inline Marks marks16(const unsigned char* p) { return marks_in(load16(p)); }
inline unsigned equal_in(Chunk x, Chunk t) {
    unsigned m = 0;
    for (unsigned i = 0; i < 16; ++i) m |= unsigned{x.b[i] == t.b[i]} << i;
    return m;
}
#endif

// Copies n (at most 79) bytes to a slot of 80 (or more), 16 at a time: the
// bytes after the n-th land inside it, after its NUL.
inline void copy_field(char* slot, const unsigned char* from, std::ptrdiff_t n) {
    for (std::ptrdiff_t o = 0; o < n; o += 16) store16(slot + o, load16(from + o));
    slot[n] = 0;
}

// The first comma at or after e before end, or end.
inline const unsigned char* next_comma(const unsigned char* e, const unsigned char* const end) {
    for (;; e += 16) {
        if (e >= end) return end;
        if (const unsigned m = commas16(e)) {
            e += std::countr_zero(m);
            return e < end ? e : end;
        }
    }
}

}  // namespace pv::chunks
