// The pen view's cut at the sheet's edge is the same on every machine: the
// cut in the software extended number equals the x87 one bit for bit, on
// random segments that cross the sheet's edges near its corners and far out.
// Plain double arithmetic, which the same cases must tell apart, shows that
// they reach the roundings where the forms could differ. x86 only (long
// double is the x87 format there).
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <random>

#include "numeric/soft_extended.h"
#include "paper/pen_clip.h"

#if LDBL_MANT_DIG == 64

namespace {

using paper::PenLine;
using paper::pen_clip::Box;
using Soft = pv::numeric::SoftExtended;

constexpr Box sheet{-90.0, -75.5, 2840.25, 2055.0};

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Where a cut lands, in Number: nothing, or the line as it was cut.
struct Cut {
    bool kept;
    PenLine line;
};
template <typename Number, typename From, typename To>
Cut cut(const PenLine& l, From from, To to) {
    Cut c{false, l};
    c.kept = paper::pen_clip::clip_near_in<Number>(&c.line, sheet, from, to);
    return c;
}
Cut cut_x87(const PenLine& l) {
    return cut<long double>(
        l, [](double d) { return static_cast<long double>(d); },
        [](long double v) { return static_cast<double>(v); });
}
Cut cut_soft(const PenLine& l) {
    return cut<Soft>(l, Soft::from_double, [](Soft v) { return v.to_double(); });
}
Cut cut_double(const PenLine& l) {
    return cut<double>(l, [](double d) { return d; }, [](double v) { return v; });
}
bool same(const Cut& a, const Cut& b) {
    return a.kept == b.kept && same_bits(a.line.x1, b.line.x1) && same_bits(a.line.y1, b.line.y1) &&
           same_bits(a.line.x2, b.line.x2) && same_bits(a.line.y2, b.line.y2);
}

// An end near one of the sheet's edges, or anywhere within the reach the
// cut is exact in, with all 53 bits of its significand in use.
double coordinate(std::mt19937_64& rng, double low, double high) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    switch (rng() % 3) {
        case 0: return low + (unit(rng) - 0.5) * 8.0;
        case 1: return high + (unit(rng) - 0.5) * 8.0;
        default: return (unit(rng) - 0.5) * 8e6;
    }
}

TEST(PenClip, SoftwareCutEqualsTheX87CutBitForBit) {
    std::mt19937_64 rng(20270104);
    long cuts = 0, differ_in_double = 0, mismatches = 0;
    for (int i = 0; i < 400000; ++i) {
        const PenLine l{coordinate(rng, sheet.x0, sheet.x1), coordinate(rng, sheet.y0, sheet.y1),
                        coordinate(rng, sheet.x0, sheet.x1), coordinate(rng, sheet.y0, sheet.y1), 1};
        const Cut want = cut_x87(l);
        const Cut got = cut_soft(l);
        if (!same(want, got) && ++mismatches <= 5)
            ADD_FAILURE() << "cut of " << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2 << " differs";
        cuts += want.kept && !same(want, Cut{true, l});
        differ_in_double += !same(want, cut_double(l));
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(cuts, 100000) << "the cases must cut lines";
    EXPECT_GT(differ_in_double, 1000) << "the cases must reach roundings where the forms differ";
}

}  // namespace

#endif
