// The engine's extended number as an x87 long double, for comparing it with
// the tests' long double references on x86: the software number has the x87
// layout, so its ten bytes are the value. Needs x86 (long double is the x87
// format).
#pragma once
#include <cstring>

#include "numeric/extended.h"

namespace fixtures {

inline long double x87_of(long double v) { return v; }

#ifndef PLOTVIEW_EXTENDED_IS_LONG_DOUBLE
inline long double x87_of(pv::numeric::SoftExtended v) {
    static_assert(LDBL_MANT_DIG == 64, "the references are x87 values");
    long double x = 0;
    std::memcpy(&x, &v.significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &v.sign_exponent, 2);
    return x;
}
#endif

}  // namespace fixtures
