// The software extended number against the x87 FPU, bit for bit: random
// operands of every class (any valid 80-bit pattern, and weighted specials,
// subnormals, values near overflow and of close exponents), through
// + - * /, the comparisons, the conversions from and to double and 64-bit
// integers, truncation and the decimal conversion (against strtold). The same
// runs with a number that truncates, and one that rounds ties away from
// zero, must show mismatches, proving that the comparison catches a broken
// rounding. Needs x86 (long double is the x87 format).
// Usage: numeric_tests [ROUNDS] [SEED]; ROUNDS (default 1000000) scales every
// count. The random draws are sequenced, so a seed gives the same operands
// with every compiler.
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numeric/soft_extended.h"

static_assert(LDBL_MANT_DIG == 64, "the reference is the x87 extended format");

namespace {

using pv::numeric::BasicSoftExtended;
using pv::numeric::Rounding;

struct Random {
    std::uint64_t state;
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

// A valid encoding from its parts: the integer bit as the exponent demands.
template <Rounding R>
BasicSoftExtended<R> canonical(std::uint16_t sign_exp, std::uint64_t sig) {
    if ((sign_exp & 0x7FFF) == 0) sig &= ~(1ull << 63);
    else sig |= 1ull << 63;
    return BasicSoftExtended<R>::from_bits(sign_exp, sig);
}

// An operand of any class; `near` (when given) lends its exponent, so that
// sums cancel and quotients land near 1.
template <Rounding R>
BasicSoftExtended<R> operand(Random& rng, const BasicSoftExtended<R>* near) {
    const std::uint64_t bits = rng.next();
    const auto sign = static_cast<std::uint16_t>(rng.next() & 0x8000);
    std::uint64_t sig = rng.next();
    if (rng.below(4) == 0) sig &= ~0ull << rng.below(64);  // short significands: exact cases, ties
    if (rng.below(8) == 0) sig |= (1ull << rng.below(64)) - 1;
    switch (bits % 10) {
        case 0:  // any pattern
            return canonical<R>(static_cast<std::uint16_t>(bits >> 16), sig);
        case 1: {  // specials
            const std::uint16_t se[] = {0, 0, 0x7FFF, 0x7FFF, 0x7FFF, 0, 1, 0x7FFE};
            const std::uint64_t sg[] = {0, 1, 1ull << 63, 3ull << 62 | (sig >> 2), (1ull << 63) | (sig >> 2 | 1),
                                        sig, 0, ~0ull};
            const int k = rng.below(8);
            return canonical<R>(static_cast<std::uint16_t>(sign | se[k]), sg[k]);
        }
        case 2: {  // subnormal or smallest normals
            const int biased = rng.below(3), shift = rng.below(64);
            return canonical<R>(static_cast<std::uint16_t>(sign | biased), sig >> shift);
        }
        case 3:  // near overflow
            return canonical<R>(static_cast<std::uint16_t>(sign | (0x7FFE - rng.below(70))), sig);
        case 4:
        case 5:
            if (near) {
                const int e = (near->sign_exponent & 0x7FFF) + rng.below(130) - 65;
                if (e > 0 && e < 0x7FFF) return canonical<R>(static_cast<std::uint16_t>(sign | e), sig);
            }
            [[fallthrough]];
        default:  // moderate magnitudes, as the program's coordinates
            return canonical<R>(static_cast<std::uint16_t>(sign | (16383 + rng.below(140) - 70)), sig);
    }
}

long double hard(const void* soft) {
    long double v = 0;
    std::memcpy(&v, soft, 10);
    return v;
}

bool same_bits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

std::int64_t hard_to_int64(long double v) {
    std::int64_t r;
    __asm__("fisttpll %0" : "=m"(r) : "t"(v) : "st");
    return r;
}

struct Tally {
    const char* name;
    long checked = 0, wrong = 0;
    // `what` describes the case; it is called only for a mismatch.
    template <class Describe>
    void count(bool ok, Describe what) {
        ++checked;
        if (!ok && ++wrong <= 3) std::printf("  %s mismatch: %s\n", name, std::string(what()).c_str());
    }
};

std::string show(long double v) {
    unsigned char b[10];
    std::memcpy(b, &v, 10);
    char s[64];
    std::snprintf(s, sizeof s, "%02x%02x:%02x%02x%02x%02x%02x%02x%02x%02x", b[9], b[8], b[7], b[6], b[5], b[4],
                  b[3], b[2], b[1], b[0]);
    return s;
}

// Runs every comparison with the number type; returns the tallies by name.
template <Rounding R>
void run(long rounds, std::uint64_t seed, Tally* t) {
    using Soft = BasicSoftExtended<R>;
    Random rng{seed};
    for (long i = 0; i < rounds; ++i) {
        const Soft a = operand<R>(rng, nullptr);
        Soft b = operand<R>(rng, rng.below(2) ? &a : nullptr);
        if (rng.below(32) == 0) b = rng.below(2) ? -a : a;  // exact cancellation, equal NaNs of either sign
        const long double x = hard(&a), y = hard(&b);
        auto op = [&](Tally& tally, Soft got, long double want, char sym) {
            tally.count(same_bits(hard(&got), want), [&] { return show(x) + " " + sym + " " + show(y) + " = " + show(hard(&got)) + ", x87 " + show(want); });
        };
        op(t[0], a + b, x + y, '+');
        op(t[1], a - b, x - y, '-');
        op(t[2], a * b, x * y, '*');
        op(t[3], a / b, x / y, '/');
        const bool cmp_ok = (a == b) == (x == y) && (a != b) == (x != y) && (a < b) == (x < y) &&
                            (a > b) == (x > y) && (a <= b) == (x <= y) && (a >= b) == (x >= y);
        t[4].count(cmp_ok, [&] { return show(x) + " vs " + show(y); });
        const double d = a.to_double(), dw = static_cast<double>(x);
        t[5].count(std::memcmp(&d, &dw, 8) == 0, [&] { return show(x) + " to double"; });
        std::uint64_t dbits = rng.next();
        if (rng.below(2)) dbits = (dbits & 0x800FFFFFFFFFFFFFull) | (rng.below(2) ? 0 : 0x7FF0000000000000ull);
        double dv;
        std::memcpy(&dv, &dbits, 8);
        const Soft fd = Soft::from_double(dv);
        t[6].count(same_bits(hard(&fd), static_cast<long double>(dv)), [&] { return "from double " + std::to_string(dbits); });
        const std::uint64_t ibits = rng.next();
        auto iv = static_cast<std::int64_t>(ibits >> rng.below(64));
        if (rng.below(2)) iv = iv == INT64_MIN ? iv : -iv;
        const Soft fi = Soft::from_int64(iv);
        t[7].count(same_bits(hard(&fi), static_cast<long double>(iv)), [&] { return "from int64 " + std::to_string(iv); });
        t[8].count(a.to_int64() == hard_to_int64(x), [&] { return show(x) + " to int64"; });
        const Soft tr = a.trunc();
        t[9].count(same_bits(hard(&tr), std::truncl(x)), [&] { return show(x) + " trunc"; });
    }
    // Decimal fields: up to 20 digits; exponents mostly within the doubles'
    // range, some anywhere in (and beyond) the extended range.
    for (long i = 0; i < rounds / 4; ++i) {
        std::uint64_t m = rng.next();
        const int digits = 1 + rng.below(20);
        std::uint64_t limit = 1;
        for (int k = 0; k < digits && limit < 1000000000000000000ull; ++k) limit *= 10;
        if (digits < 20) m %= limit;
        const int band = rng.below(100);
        long exp10 = band < 70 ? rng.below(80) - 40 : band < 96 ? rng.below(700) - 350 : rng.below(9990) - 4995;
        if (band >= 98) {  // the ends of the extended range: overflow, subnormals, underflow to 0
            const long ends[] = {4926, -4972, -4950, -4933};
            exp10 = ends[rng.below(4)] + rng.below(8);
            if (rng.below(2)) m %= 20;
        }
        const Soft got = Soft::from_decimal(m, exp10);
        char text[48];
        std::snprintf(text, sizeof text, "%" PRIu64 "e%ld", m, exp10);
        t[10].count(same_bits(hard(&got), std::strtold(text, nullptr)), [&] { return std::string(text) + " = " + show(hard(&got)) + ", strtold " + show(std::strtold(text, nullptr)); });
    }
}

constexpr int n_tallies = 11;
constexpr const char* tally_names[n_tallies] = {"add",         "subtract",   "multiply", "divide",
                                                "compare",     "to double",  "from double", "from int64",
                                                "to int64",    "trunc",      "decimal"};

}  // namespace

int main(int argc, char** argv) {
    const long rounds = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 20270104;
    Tally exact[n_tallies], broken[n_tallies];
    for (int k = 0; k < n_tallies; ++k) exact[k].name = broken[k].name = tally_names[k];
    run<Rounding::nearest_even>(rounds, seed, exact);
    std::printf("rounding to nearest even (must match the x87 everywhere):\n");
    int status = 0;
    for (const auto& t : exact) {
        std::printf("  %-12s %9ld checked, %ld wrong\n", t.name, t.checked, t.wrong);
        if (t.wrong || !t.checked) status = 1;
    }
    // The broken roundings: truncation must show in every rounding
    // operation; rounding ties away from zero in the arithmetic, where the
    // operands' short significands make exact halves.
    std::printf("truncating (must be caught in every rounding operation):\n");
    run<Rounding::truncate>(rounds, seed, broken);
    for (const int k : {0, 1, 2, 3, 5, 10}) {
        std::printf("  %-12s %9ld checked, %ld wrong\n", broken[k].name, broken[k].checked, broken[k].wrong);
        if (broken[k].wrong == 0) status = 1;
    }
    Tally away[n_tallies];
    for (int k = 0; k < n_tallies; ++k) away[k].name = tally_names[k];
    std::printf("ties away from zero (must be caught in + - * and to double):\n");
    run<Rounding::ties_away>(rounds, seed, away);
    for (const int k : {0, 1, 2, 5}) {
        std::printf("  %-12s %9ld checked, %ld wrong\n", away[k].name, away[k].checked, away[k].wrong);
        if (away[k].wrong == 0) status = 1;
    }
    std::printf(status ? "FAILED\n" : "passed\n");
    return status;
}
