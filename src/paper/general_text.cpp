// "%.Pg" from exact decimal digits: a double is m * 2^e exactly, so its
// digits are those of the integer m * 2^e, or of m * 5^-e with the point -e
// places from the right; the integer is built in words of nine decimal
// digits. Rounding then looks at every digit dropped. Relies on the standard
// library only; limits: up to about 770 digits for the smallest doubles.
#include "paper/general_text.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace paper {

namespace {

constexpr std::uint32_t nine_digits = 1000000000;

// The exact digits of |v| (finite, not zero), no leading zeros, and the
// power of ten of the last: |v| = digits * 10^last.
std::string exact_digits(double v, int* last) {
    int e = 0;
    const double fraction = std::frexp(std::fabs(v), &e);  // in [0.5, 1)
    std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    e -= 53;
    std::vector<std::uint32_t> words;  // lowest first
    for (; m; m /= nine_digits) words.push_back(static_cast<std::uint32_t>(m % nine_digits));
    auto multiply = [&](std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& w : words) {
            carry += static_cast<std::uint64_t>(w) * factor;
            w = static_cast<std::uint32_t>(carry % nine_digits);
            carry /= nine_digits;
        }
        for (; carry; carry /= nine_digits) words.push_back(static_cast<std::uint32_t>(carry % nine_digits));
    };
    *last = 0;
    while (e > 0) {  // m * 2^e, 30 doublings at a time
        const int k = e < 30 ? e : 30;
        multiply(std::uint32_t{1} << k);
        e -= k;
    }
    while (e < 0) {  // m * 5^-e, the point -e places left; 5^13 is the largest power below 2^32
        const int k = -e < 13 ? -e : 13;
        std::uint32_t five_k = 1;
        for (int i = 0; i < k; ++i) five_k *= 5;
        multiply(five_k);
        *last -= k;
        e += k;
    }
    std::string digits = std::to_string(words.back());
    for (std::size_t i = words.size() - 1; i-- > 0;) {
        const std::string w = std::to_string(words[i]);
        digits.append(9 - w.size(), '0').append(w);
    }
    return digits;
}

}  // namespace

void append_general(std::string& out, double v, int precision) {
    if (std::signbit(v)) out += '-';
    if (std::isnan(v) || std::isinf(v)) {
        out += std::isnan(v) ? "nan" : "inf";
        return;
    }
    if (v == 0) {
        out += '0';
        return;
    }
    const std::size_t p = precision < 1 ? 1 : static_cast<std::size_t>(precision);
    int last = 0;
    std::string d = exact_digits(v, &last);
    int x = static_cast<int>(d.size()) - 1 + last;  // the power of ten of the first digit
    if (d.size() > p) {
        const char first_dropped = d[p];
        const bool rest = d.find_first_not_of('0', p + 1) != std::string::npos;
        const bool up = first_dropped > '5' ||
                        (first_dropped == '5' && (rest || (d[p - 1] - '0') % 2 == 1));
        d.resize(p);
        if (up) {
            std::size_t i = p;
            while (i > 0 && d[i - 1] == '9') d[--i] = '0';
            if (i == 0) d.insert(d.begin(), '1'), d.pop_back(), ++x;
            else ++d[i - 1];
        }
    }
    d.erase(d.find_last_not_of('0') + 1);  // d starts with a digit other than 0
    if (x < -4 || x >= static_cast<int>(p)) {
        out += d[0];
        if (d.size() > 1) out.append(".").append(d, 1);
        out += x < 0 ? "e-" : "e+";
        const int ax = x < 0 ? -x : x;
        if (ax < 10) out += '0';
        out += std::to_string(ax);
    } else if (x < 0) {
        out.append("0.").append(static_cast<std::size_t>(-x - 1), '0').append(d);
    } else {
        const std::size_t whole = static_cast<std::size_t>(x) + 1;
        if (d.size() <= whole) {
            out.append(d).append(whole - d.size(), '0');
        } else {
            out.append(d, 0, whole).append(".").append(d, whole);
        }
    }
}

}  // namespace paper
