// The command line reader: DOS text-mode lines, get_cmd / get_arg and the
// two conversions.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "run/reader/reader.h"
#include "support/x87_value.h"

using namespace pv;
using fixtures::x87_of;

namespace {

// Reads every line of the bytes as the run driver does and returns them.
std::vector<std::string> lines_of(const std::string& bytes) {
    reset_reader();
    open_source(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::vector<std::string> out;
    while (read_line() == ReadResult::line) out.emplace_back(a);
    return out;
}

// Puts a line into the buffer and splits it as the run driver does.
void split(const char* line) {
    std::snprintf(a, sizeof a, "%s", line);
    get_cmd();
    if (a[0] != 0) n_arg = get_arg();
}

}  // namespace

TEST(ReadLine, DosTextMode) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"M1,2\r\nD3,4\r\n", {"M1,2\n", "D3,4\n"}},
        {"A\rB\r\n", {"AB\n"}},                          // every CR is dropped
        {"M1\nD2\x1aI3\nX\n", {"M1\n", "D2"}},          // Ctrl-Z ends the file
        {"\x1aM1\n", {}},
        {"H", {"H"}},                                    // no final line feed
        {"", {}},
        {"\n\n", {"\n", "\n"}},
    };
    for (const auto& c : cases) EXPECT_EQ(lines_of(c.bytes), c.lines) << c.bytes;
}

TEST(ReadLine, LongLinesArriveIn79BytePieces) {
    const std::string line(100, 'x');
    const auto got = lines_of(line + "\n");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::string(79, 'x'));
    EXPECT_EQ(got[1], std::string(21, 'x') + "\n");
    // Exactly 79 bytes before the line feed: the line feed is a line of its own.
    const auto exact = lines_of(std::string(79, 'y') + "\nM1\n");
    ASSERT_EQ(exact.size(), 3u);
    EXPECT_EQ(exact[1], "\n");
    // CRs do not count toward the 79 bytes.
    std::string crs;
    for (int i = 0; i < 78; ++i) crs += "z\r";
    EXPECT_EQ(lines_of(crs + "\n").size(), 1u);
}

TEST(ReadLine, NulEndsTheLineTextAndLosesTheRestOfThePiece) {
    std::string bytes = "M1,2";
    bytes += '\0';
    bytes += "D5,5\nH\n";
    reset_reader();
    open_source(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    ASSERT_EQ(read_line(), ReadResult::line);
    EXPECT_STREQ(a, "M1,2");
    ASSERT_EQ(read_line(), ReadResult::line);
    EXPECT_STREQ(a, "H\n");
    EXPECT_EQ(read_line(), ReadResult::end);
}

TEST(GetCmd, CommandByteAndArgumentText) {
    reset_reader();
    split("   D100,200\n");
    EXPECT_EQ(comand, 'D');
    EXPECT_EQ(n_arg, 2);
    EXPECT_STREQ(arg[0], "100");
    EXPECT_STREQ(arg[1], "200\n");

    split("\tM1\n");  // a tab is not skipped: it is the command byte
    EXPECT_EQ(comand, '\t');
    EXPECT_STREQ(a, "M1\n");

    split("    ");
    EXPECT_EQ(comand, 0);
    EXPECT_STREQ(a, "");

    split("");
    EXPECT_EQ(comand, 0);
}

TEST(GetArg, SlotsAreNeverCleared) {
    reset_reader();
    split("D1,2,3,4\n");
    EXPECT_EQ(n_arg, 4);
    split("\n");  // only a line feed: command byte LF, no split
    EXPECT_EQ(comand, '\n');
    EXPECT_EQ(n_arg, 4);
    split("M9\n");
    EXPECT_EQ(n_arg, 1);
    EXPECT_STREQ(arg[0], "9\n");
    EXPECT_STREQ(arg[1], "2");  // left by the first line
    EXPECT_STREQ(arg[3], "4\n");
    split("H");  // no argument text: count and slots stay
    EXPECT_EQ(n_arg, 1);
    EXPECT_STREQ(arg[0], "9\n");
}

TEST(GetArg, FieldRules) {
    struct Case {
        const char* line;
        int count;
        std::vector<std::string> fields;
    } cases[] = {
        {"M5,", 2, {"5", ""}},
        {"M5", 1, {"5"}},
        {"D5,,6\n", 2, {"5", ",6\n"}},
        {"D,5\n", 1, {",5\n"}},
        {"D 1 , 2\n", 2, {" 1 ", " 2\n"}},
        {"X,\n", 1, {",\n"}},
        {"X,", 1, {","}},
    };
    for (const auto& c : cases) {
        reset_reader();
        split(c.line);
        ASSERT_EQ(n_arg, c.count) << c.line;
        for (int k = 0; k < c.count; ++k) EXPECT_EQ(arg[k], c.fields[k]) << c.line << " field " << k;
    }
}

TEST(GetArg, FieldsAfterTheTwentiethAreDropped) {
    reset_reader();
    std::string line = "D";
    for (int i = 0; i < 39; ++i) line += std::to_string(i % 10) + (i < 38 ? "," : "\n");
    ASSERT_LE(line.size(), 79u);
    split(line.c_str());
    EXPECT_EQ(n_arg, 20);
    EXPECT_STREQ(arg[19], "9");
}

TEST(GetArg, PrintTextKeepsOnlyPrintableBytes) {
    reset_reader();
    split("P Price:\xa4 5,\t6\x7f\n");
    EXPECT_EQ(comand, 'P');
    EXPECT_EQ(n_arg, 1);
    EXPECT_STREQ(arg[0], " Price: 5,6\x7f");
}

TEST(RealValue, Grammar) {
    struct Case {
        const char* text;
        long double value;
    } cases[] = {
        {"100", 100.0L},       {"  \t\n\v\f\r-2.5e2", -250.0L}, {"+.5", 0.5L},
        {"5.", 5.0L},          {"1e", 1.0L},                     {"1e+", 1.0L},
        {"2E-1x", 0.2L},       {"abc", 0.0L},                    {"", 0.0L},
        {".", 0.0L},           {"-", 0.0L},                      {"0x10", 0.0L},
        {"inf", 0.0L},         {"INF", 0.0L},                    {"+inf", 0.0L},
        {"nan", 0.0L},         {"*", 0.0L},                      {"1e-400", 0.0L},
        {"123456789012345678999", 123456789012345678000.0L},
        {"0.000000000000000000001234", 1.234e-21L},
    };
    for (const auto& c : cases) EXPECT_EQ(x87_of(real_value_of(c.text)), c.value) << c.text;
}

TEST(RealValue, InfinityNanAndOverflow) {
    EXPECT_EQ(x87_of(real_value_of("+INF")), std::numeric_limits<long double>::infinity());
    EXPECT_EQ(x87_of(real_value_of("-INFINITY")), -std::numeric_limits<long double>::infinity());
    EXPECT_TRUE(std::isnan(x87_of(real_value_of("+NAN"))));
    EXPECT_TRUE(std::isnan(x87_of(real_value_of("-NAN"))));
    EXPECT_EQ(x87_of(real_value_of("1e400")), static_cast<long double>(DBL_MAX));
    EXPECT_EQ(x87_of(real_value_of("-1e400")), -static_cast<long double>(DBL_MAX));
    EXPECT_EQ(x87_of(real_value_of("1e99999999999999999")), static_cast<long double>(DBL_MAX));
    EXPECT_EQ(x87_of(real_value_of("1e-99999999999999999")), 0.0L);
    EXPECT_EQ(x87_of(real_value_of("1.8e308")), static_cast<long double>(DBL_MAX));
}

TEST(RealValue, ExtendedPrecisionCorrectlyRounded) {
    // 0.1 with a 64-bit significand differs from the double 0.1.
    EXPECT_EQ(x87_of(real_value_of("0.1")), 0.1L);
    EXPECT_NE(x87_of(real_value_of("0.1")), static_cast<long double>(0.1));
    // At most 18 significant digits count: the 19th and later are ignored.
    EXPECT_EQ(x87_of(real_value_of("1.234567890123456789")), 1.23456789012345678L);
    EXPECT_EQ(x87_of(real_value_of("999999999999999999.9")), 999999999999999999.0L);
    // Values outside the exact fast path agree with strtold.
    for (const char* t : {"1.5e100", "7e-300", "123456789e40", "2.2250738585072014e-308"})
        EXPECT_EQ(x87_of(real_value_of(t)), std::strtold(t, nullptr)) << t;
}

TEST(IntValue, WrapsTo16Bits) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"70000", 4464}, {"4.9", 4},     {"-3", -3},        {"  +12x", 12},
        {"32768", -32768}, {"-32769", 32767}, {"abc", 0},   {"", 0},
        {"99999999999999999999", -1},  // 1661992959 after the 32-bit wrap
        {"\n8", 8},
    };
    for (const auto& c : cases) EXPECT_EQ(int_value_of(c.text), c.value) << c.text;
}
