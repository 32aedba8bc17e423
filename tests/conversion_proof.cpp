// The exhaustive check behind the double-precision conversion of short
// numbers: for every significand m below a bound and every count k of
// decimals, m / 10^k in double arithmetic (one rounding) against the
// extended quotient (64-bit significand) rounded to a double.
//
//   conversion_proof [M_BOUND [MAX_K]]   (defaults 10000000 and 7)
//
// Prints, for each k from 1 to MAX_K, how many m differ and the first one.
// The reader takes the double path only for at most 7 digits (m < 10^7)
// and at most max_double_decimals decimals; the exit status is 0 exactly
// when no m below the bound differs for k up to max_double_decimals, so
// raising that constant past what holds makes the check fail.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "run/reader/reader.h"
#include "support/x87_value.h"

int main(int argc, char** argv) {
    const std::uint64_t bound = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000u;
    const unsigned max_k = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 7u;
    static const double pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (max_k > 9) return 2;
    bool used_paths_agree = true;
    for (unsigned k = 1; k <= max_k; ++k) {
        // volatile keeps the compiler from merging the two divisions.
        volatile long double divisor_ext = fixtures::x87_of(pv::pow10_exact(static_cast<int>(k)));
        volatile double divisor = pow10[k];
        const long double de = divisor_ext;
        const double dd = divisor;
        std::uint64_t differ = 0, first = 0;
        for (std::uint64_t m = 0; m < bound; ++m) {
            const double extended = static_cast<double>(static_cast<long double>(m) / de);
            const double plain = static_cast<double>(m) / dd;
            if (extended != plain) {
                if (differ++ == 0) first = m;
            }
        }
        std::printf("k=%u: %llu of %llu differ", k, static_cast<unsigned long long>(differ),
                    static_cast<unsigned long long>(bound));
        if (differ) std::printf(" (first m=%llu)", static_cast<unsigned long long>(first));
        std::printf("\n");
        if (k <= pv::max_double_decimals && differ) used_paths_agree = false;
    }
    return used_paths_agree ? 0 : 1;
}
