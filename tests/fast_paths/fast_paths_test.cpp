// The fast forms of the reader, the conversions and the mapping must give
// exactly what the plain algorithms give. Each test runs random and edge-case
// input through the program's code and through a plain reference, byte by
// byte and in extended precision, and compares everything the rest of the
// program can see.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../support/random_plots.h"
#include "../support/reference.h"
#include "../support/x87_value.h"
#include "commands/plot_state.h"
#include "gfx/graphics.h"
#include "run/reader/reader.h"
#include "run/run_driver.h"
#include "screen/screen.h"

namespace {

using fixtures::ref_map_x;
using fixtures::ref_map_y;
using fixtures::ref_real;
using fixtures::RefReader;
using fixtures::Text;

// The same long double, bit for bit (any NaN matches a NaN of the same sign).
::testing::AssertionResult same_value(long double got, long double want) {
    if (std::isnan(want) && std::isnan(got) && std::signbit(want) == std::signbit(got))
        return ::testing::AssertionSuccess();
    if (got == want && std::signbit(got) == std::signbit(want)) return ::testing::AssertionSuccess();
    char buf[128];
    std::snprintf(buf, sizeof buf, "got %.21Lg, want %.21Lg", got, want);
    return ::testing::AssertionFailure() << buf;
}

// ---- Comparing the reader's state -----------------------------------------------

// Runs the bytes through the program's reader and the reference, line by
// line, and compares the line buffer, command byte, count and all 20 slots.
void compare_reading(const std::string& bytes, bool through_file) {
    pv::reset_reader();
    std::FILE* f = nullptr;
    if (through_file) {
        f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::rewind(f);
        pv::open_source(f);
    } else {
        pv::open_source(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
    RefReader ref;
    ref.data = bytes;
    for (int line = 0;; ++line) {
        const bool want = ref.read_line();
        const pv::ReadResult got = pv::read_line();
        ASSERT_EQ(got, want ? pv::ReadResult::line : pv::ReadResult::end) << "line " << line;
        if (!want) break;
        ASSERT_STREQ(pv::a, ref.a) << "line " << line;
        ref.get_cmd();
        pv::get_cmd();
        ASSERT_EQ(pv::comand, ref.comand) << "line " << line;
        ASSERT_STREQ(pv::a, ref.a) << "line " << line;
        if (ref.a[0] != 0) {
            ref.n_arg = ref.get_arg();
            pv::n_arg = pv::get_arg();
        }
        ASSERT_EQ(pv::n_arg, ref.n_arg) << "line " << line << ": " << ref.a;
        for (int k = 0; k < 20; ++k) ASSERT_STREQ(pv::arg[k], ref.arg[k]) << "line " << line << " slot " << k;
    }
    if (f) std::fclose(f);
}

}  // namespace

TEST(FastReader, MatchesTheByteByByteReaderFromMemory) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        Text t(seed);
        compare_reading(t.file(20000), false);
        if (HasFatalFailure()) return;
    }
}

TEST(FastReader, MatchesTheByteByByteReaderFromAFileAcrossRefills) {
    // More than the 64 KiB read buffer, so that pieces straddle refills.
    Text t(99);
    compare_reading(t.file(300000), true);
}

TEST(FastReader, EdgesOfThePieceAndTheBuffer) {
    std::vector<std::string> cases;
    for (int n = 70; n <= 90; ++n) {
        cases.push_back(std::string(static_cast<std::size_t>(n), 'D') + "\n" + std::string(200, 'x'));
        cases.push_back(std::string(static_cast<std::size_t>(n), '1') + "\r\n1,2\n" + std::string(200, ' '));
        cases.push_back(std::string(static_cast<std::size_t>(n), '5') + "\x1a" + std::string(200, 'y'));
        std::string nul(static_cast<std::size_t>(n), '7');
        nul[static_cast<std::size_t>(n / 2)] = '\0';
        cases.push_back(nul + "\nM1,2\n" + std::string(100, 'z'));
    }
    for (const auto& c : cases) {
        compare_reading(c, false);
        if (HasFatalFailure()) return;
    }
}

TEST(FastConversion, RealValueOfASlotMatchesTheReference) {
    Text t(7);
    std::mt19937 junk(3);
    for (int n = 0; n < 300000; ++n) {
        const std::string text = t.number().substr(0, 79);
        const int k = n % 20;
        // What lies after the text's NUL in the slot must not matter.
        for (char& c : pv::arg[k]) c = static_cast<char>(junk());
        std::memcpy(pv::arg[k], text.c_str(), text.size() + 1);
        const long double want = ref_real(text.c_str());
        ASSERT_TRUE(same_value(fixtures::x87_of(pv::real_value(k)), want)) << '"' << text << '"';
        ASSERT_TRUE(same_value(fixtures::x87_of(pv::real_value_of(text.c_str())), want)) << '"' << text << '"';
    }
}

TEST(FastConversion, TextsAtTheEdgesOfTheWordForms) {
    const char* texts[] = {"1234567", "12345678", "1234567.", "123456.7", "1234.567", "1.234567",
                           ".1234567", "1.2345678", "0000000.5", "-1234567", "+.5", "-.", ".",
                           "5.", "5..", "12.e5", "12.E5", "7e", "7e+", "7E-2", "   -12.5",
                           "        1", "       -1", "-0", "-0.0", "0.0000001", "9999999.9",
                           "1,5", "1.5,", "2\n", "2.5\n", "\t3.5", "-INF", "+NAN", "-inf", ""};
    for (const char* text : texts) {
        for (char& c : pv::arg[3]) c = '9';
        std::strcpy(pv::arg[3], text);
        EXPECT_TRUE(same_value(fixtures::x87_of(pv::real_value(3)), ref_real(text))) << '"' << text << '"';
    }
}

namespace {

void expect_same_mapping(double v) {
    std::int16_t got = 0, want = 0;
    bool ok = pv::map_x(v, &got), ref = ref_map_x(v, &want);
    ASSERT_EQ(ok, ref) << "x " << v;
    if (ref) {
        ASSERT_EQ(got, want) << "x " << v;
    }
    ok = pv::map_y(v, &got);
    ref = ref_map_y(v, &want);
    ASSERT_EQ(ok, ref) << "y " << v;
    if (ref) {
        ASSERT_EQ(got, want) << "y " << v;
    }
}

}  // namespace

TEST(FastMapping, MatchesTheExtendedEvaluation) {
    std::mt19937_64 rng(11);
    for (int n = 0; n < 2000000; ++n) {
        double v;
        switch (n % 4) {
        case 0: v = std::uniform_int_distribution<int>(-40000, 40000)(rng) / 10.0; break;
        case 1: v = std::uniform_real_distribution<double>(-5e6, 5e6)(rng); break;
        case 2: v = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng),
                               std::uniform_int_distribution<int>(-60, 80)(rng)); break;
        default: v = std::uniform_int_distribution<int>(-3000000, 3000000)(rng); break;
        }
        expect_same_mapping(v);
        if (HasFatalFailure()) return;
    }
}

TEST(FastMapping, CoordinatesAtPixelEdges) {
    // Plot coordinates that map to within a few units in the last place of a
    // whole column or row, where the shortcut must give way.
    for (int k = -2000; k <= 25000; ++k) {
        const double xs[] = {k / (601.0 / 2750.0) - 125.0, (400.0 - k) / (401.0 / 1980.0) - 90.0};
        for (double x : xs) {
            double v = x;
            for (int i = 0; i < 4; ++i) v = std::nextafter(v, -INFINITY);
            for (int i = 0; i < 9; ++i, v = std::nextafter(v, INFINITY)) {
                expect_same_mapping(v);
                if (HasFatalFailure()) return;
            }
        }
    }
    for (double v : {2625.0, 1890.0, -125.0, -90.0, 1e15, -1e15, 4.8e6, 1048576.0, DBL_MAX,
                     std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN(), -0.0, DBL_MIN, 5e-324})
        expect_same_mapping(v);
}

// The same coordinates at the ends of lines, whose two coordinates are
// mapped together: a dot at each edge value lands on the reference's pixel
// (or nowhere when it has none on the screen), with the other coordinate
// at an edge too, or well inside a pixel.
TEST(FastMapping, DotsAtPixelEdgesLandOnTheReferencePixel) {
    auto near_edges = [](double edge, std::vector<double>* out) {
        double v = edge;
        for (int i = 0; i < 3; ++i) v = std::nextafter(v, -INFINITY);
        for (int i = 0; i < 7; ++i, v = std::nextafter(v, INFINITY)) out->push_back(v);
    };
    std::vector<double> xs, ys;
    for (int k = -3; k <= 643; ++k) near_edges(k / (601.0 / 2750.0) - 125.0, &xs);
    for (int k = -3; k <= 403; ++k) near_edges((400.0 - k) / (401.0 / 1980.0) - 90.0, &ys);
    for (double v : {-1e15, 4.8e6, std::numeric_limits<double>::quiet_NaN(), -0.0}) {
        xs.push_back(v);
        ys.push_back(v);
    }
    gfx::initgraph(1, 0, "");
    gfx::cleardevice();
    std::uint8_t(&px)[gfx::height][gfx::width] = gfx::screen().px;
    int dots = 0;
    auto dot = [&](double x, double y) {
        pv::X_line(x, y, x, y, 7, 0);
        std::int16_t c = 0, r = 0;
        if (ref_map_x(x, &c) && ref_map_y(y, &r) && c >= 0 && c < gfx::width && r >= 0 && r < gfx::height) {
            ASSERT_EQ(px[r][c], 7) << "x " << x << " y " << y;
            px[r][c] = 0;
        }
        if (++dots % 512 == 0) {
            for (int row = 0; row < gfx::height; ++row)
                for (int col = 0; col < gfx::width; ++col)
                    ASSERT_EQ(px[row][col], 0) << "a dot off its pixel, near x " << x << " y " << y;
        }
    };
    for (std::size_t i = 0; i < xs.size(); ++i) {
        dot(xs[i], ys[i % ys.size()]);
        dot(xs[i], 900.3);
        if (HasFatalFailure()) return;
    }
    for (double y : ys) {
        dot(1250.7, y);
        if (HasFatalFailure()) return;
    }
    dots = 511;
    dot(1250.7, 900.3);
}
