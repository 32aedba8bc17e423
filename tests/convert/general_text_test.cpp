// The pen view's "%.Pg" (paper/general_text.h) is std::to_chars with
// chars_format::general and that precision, byte for byte: the page's
// transform written alike by every C++ library. Random bit patterns over
// every exponent, ties, carries into a new digit, and the special values.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "paper/general_text.h"

namespace {

std::string reference(double v, int precision) {
    char b[64];
    return std::string(b, std::to_chars(b, b + sizeof b, v, std::chars_format::general, precision).ptr);
}

std::string made(double v, int precision) {
    std::string s = "x";  // appended to what is there
    paper::append_general(s, v, precision);
    return s.substr(1);
}

TEST(GeneralText, IsToCharsOfThePrecision) {
    std::vector<double> values = {0.0,     -0.0,    1.0,    -1.0,  0.5,   2.5,    3.5,    0.125,
                                  1e-5,    1e-4,    9.99995e-5, 999999999999.5, 999999999999.0,
                                  1e12,    1e11,    123456789012.5, 0.0001, 0.00009999999999995,
                                  9.5,     99.5,    0.95,   1e300, 1e-300, 5e-324,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min()};
    // The page's transforms: the units and origins of both sheets.
    for (double width_pt : {842.0, 792.0})
        for (double height_pt : {595.0, 612.0}) {
            const double pt_per_mm = 72.0 / 25.4;
            values.push_back(0.1 / 100 * pt_per_mm);
            values.push_back(-0.1 / 100 * pt_per_mm);
            values.push_back((width_pt / pt_per_mm - 250) / 2 * pt_per_mm);
            values.push_back(height_pt - (height_pt / pt_per_mm - 180) / 2 * pt_per_mm);
        }
    std::mt19937_64 bits(20270104);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t b = bits();
        double v;
        std::memcpy(&v, &b, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    std::uniform_real_distribution<double> near_one(-1000, 1000);
    for (int i = 0; i < 20000; ++i) values.push_back(near_one(bits));
    // Numbers of few digits, where ties and trailing zeros are common.
    for (int i = 0; i < 20000; ++i)
        values.push_back(static_cast<double>(static_cast<std::int64_t>(bits() % 2000001) - 1000000) /
                         std::pow(2.0, static_cast<double>(bits() % 24)));
    int differing = 0;
    for (double v : values)
        for (int precision : {1, 2, 6, 12, 17}) {
            if (made(v, precision) == reference(v, precision)) continue;
            if (++differing <= 10)
                ADD_FAILURE() << reference(v, 17) << " at " << precision << ": " << made(v, precision)
                              << " against " << reference(v, precision);
        }
    EXPECT_EQ(differing, 0);
}

TEST(GeneralText, WritesInfinitiesAndNaNs) {
    EXPECT_EQ(made(std::numeric_limits<double>::infinity(), 12), "inf");
    EXPECT_EQ(made(-std::numeric_limits<double>::infinity(), 12), "-inf");
    EXPECT_EQ(made(std::numeric_limits<double>::quiet_NaN(), 12), reference(std::numeric_limits<double>::quiet_NaN(), 12));
}

}  // namespace
