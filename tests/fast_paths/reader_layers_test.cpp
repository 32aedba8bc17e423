// The one-pass reader, and the runs of pair lines the run driver reads,
// against the plain layer: every line of random and edge-case files must be
// seen alike, and whole runs must draw the same screens.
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

#include "../../bench/line_shapes.h"
#include "../support/random_plots.h"
#include "../support/fresh_run.h"
#include "../support/reader_layers.h"
#include "commands/plot_state.h"
#include "gfx/graphics.h"
#include "run/reader/reader.h"
#include "run/run_driver.h"
#include "run/run_lines.h"
#include "screen/screen.h"

// ---- The one-pass reader against the plain layer ----------------------------------

namespace {

using fixtures::random_plot;
using fixtures::Text;

std::string describe(const std::string& bytes, long line) {
    return "first difference at line " + std::to_string(line) + " of a file of " +
           std::to_string(bytes.size()) + " bytes";
}

// Files at the edges the one-pass reader treats apart: pieces of 78 to 80
// bytes, a carriage return, Ctrl-Z, NUL or tab at every place of a piece,
// the end of the window within a piece's reach, more than 20 fields, and
// slots left over from longer lines.
std::vector<std::string> edge_files() {
    std::vector<std::string> files;
    const std::string specials[] = {"\r", "\x1a", std::string(1, '\0'), "\t", ",", " ", "\xA4", "\n"};
    for (int n = 0; n <= 82; ++n) {
        std::string digits(static_cast<std::size_t>(n), '1');
        for (std::size_t i = 2; i < digits.size(); i += 3) digits[i] = ',';
        files.push_back("D" + digits + "\nM1,2,3,4,5,6,7,8\nD9\n");
        files.push_back(std::string(static_cast<std::size_t>(n), ' ') + "D1,2\n");
        files.push_back("P " + std::string(static_cast<std::size_t>(n), 'x') + "\nP\xA4y\x01z\n");
        for (const std::string& c : specials) {
            std::string line = "D" + std::string(78, '3') + "\n";
            if (static_cast<std::size_t>(n) < line.size()) line.replace(static_cast<std::size_t>(n), 1, c);
            files.push_back(line + "M1,2\n" + line);
            // The same where the window is filled and reaches past the piece:
            // the first line of a file fills it, and the last lies near its end.
            std::string text = line;  // printed text keeps only some bytes
            if (n != 0) text[0] = 'P';
            std::string tail;
            for (int i = 0; i < 20; ++i) tail += "D5,6\n";
            files.push_back("M1,2\n" + line + tail);
            files.push_back("M1,2\n" + text + tail);
            // The same near the end of the file, where the window ends
            // within a piece's reach.
            files.push_back(std::string(static_cast<std::size_t>(n), '\n') + line);
        }
    }
    files.push_back("D" + std::string(39, ',') + "\n");                 // a comma field each
    files.push_back("D1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22\n");
    files.push_back("D1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,\n");
    files.push_back("D1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,\n");
    files.push_back("M5,");
    files.push_back("M5");
    files.push_back("H");
    files.push_back(",5,,6\n\n   \n \t\nP\n");
    files.push_back("D1,2\r\n\r\r\rM3\r,4\r\n\x1a" "D5,6\n");
    return files;
}

// Mostly lines of a command and two numbers, as a curve is written, with the
// shapes around the one the runs take: 1 to 8 digits, up to 6 decimals, a
// leading or trailing point, two points, signs, spaces, an exponent, a stop,
// one or three fields, other commands, a carriage return before the line
// feed or elsewhere, a NUL, and now and then a long line.
std::string pair_lines(unsigned seed, int lines) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto digits = [&](int n) {
        std::string d;
        for (int i = 0; i < n; ++i) d += static_cast<char>('0' + pick(10));
        return d;
    };
    auto number = [&]() -> std::string {
        switch (pick(40)) {
        case 0: return "-" + digits(3);
        case 1: return " " + digits(2);
        case 2: return digits(2) + "e1";
        case 3: return "*";
        case 4: return "";
        case 5: return digits(2) + "." + digits(1) + "." + digits(1);
        case 6: return "." + digits(1 + pick(5));
        case 7: return digits(1 + pick(6)) + ".";
        case 8: return digits(8);
        default: {
            const int whole = pick(7), decimals = pick(7);
            if (whole + decimals == 0) return "0";
            return digits(whole) + (decimals ? "." + digits(decimals) : "");
        }
        }
    };
    std::string s;
    for (int i = 0; i < lines; ++i) {
        const int kind = pick(100);
        s += kind < 85 ? "D" : kind < 90 ? "M" : kind < 93 ? "I" : kind < 95 ? "P" : kind < 97 ? " D" : "d";
        s += number();
        if (pick(30) != 0) s += "," + number();
        if (pick(30) == 0) s += "," + number();
        if (pick(200) == 0) s += std::string(static_cast<std::size_t>(60 + pick(30)), '7');
        if (pick(100) == 0) s.insert(s.size() - 1, 1, pick(2) ? '\r' : '\0');
        s += pick(5) == 0 ? "\r\n" : "\n";
    }
    return s;
}

}  // namespace

TEST(ReaderLayers, RunsOfPairLinesAreSeenAsThePlainLayer) {
    std::vector<std::string> files = edge_files();
    for (unsigned seed = 1; seed <= 12; ++seed) files.push_back(pair_lines(seed, 3000));
    for (unsigned seed = 1; seed <= 4; ++seed) files.push_back(Text(2000 + seed).file(20000));
    // Lines of 15 to 18 bytes, around the 16 a run's line must fit in.
    for (const char* end : {"\n", "\r\n"})
        for (const char* line : {"D1.23456,12345.6", "D12.3456,12345.6", "D1234567,1234567", "D1,1234567."})
            files.push_back("M0,0\n" + std::string(line) + end + line + end + "D1,2" + end);
    // Lines that begin with a byte below 0x20, the first of a file or after
    // pair lines, where a pair line's checks begin at its end.
    for (const char c : {'\0', '\x01', '\t', '\r', '\x1a'}) {
        const std::string odd = std::string(1, c) + "1,2\n";
        files.push_back(odd + "D1,2\n" + odd + std::string(200, '5'));
        files.push_back("D1,2\nD3,4\n" + odd + "D5,6\n" + std::string(200, '5'));
    }
    for (const std::string& bytes : files)
        for (const int most : {1, 3, 64}) {
            const long d = layers::first_run_difference(bytes, most);
            ASSERT_EQ(d, -1) << "runs of at most " << most << ": " << describe(bytes, d);
        }
}

TEST(ReaderLayers, RunsOfPairLinesAcrossRefills) {
    // Several windows of 64 KiB: runs end where a line straddles a refill.
    const std::string bytes = pair_lines(99, 40000);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    const long d = layers::first_run_difference(bytes, 64, f);
    std::fclose(f);
    EXPECT_EQ(d, -1) << describe(bytes, d);
}

// The run driver's tick comes after every 65536th line, also when the lines
// are read in runs: line i draws to x = i, so the pen at each tick tells
// which line came last.
std::vector<double> pen_at_ticks;
void note_pen() { pen_at_ticks.push_back(pv::ps.xc); }

TEST(ReaderLayers, TickComesAfterEvery65536thLineWithinRuns) {
    static std::string text;
    text.clear();
    for (int i = 1; i <= 200000; ++i) text += "D" + std::to_string(i) + ",0\n";
    fresh::start();
    pv::open_source(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    pen_at_ticks.clear();
    ASSERT_TRUE(pv::run_lines(note_pen));
    EXPECT_EQ(pen_at_ticks, (std::vector<double>{65536, 131072, 196608}));
    EXPECT_EQ(pv::ps.xc, 200000);
}

TEST(ReaderLayers, OnePassSeesEveryLineAsThePlainLayer) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        const std::string bytes = Text(1000 + seed).file(20000);
        const long d = layers::first_difference(bytes);
        ASSERT_EQ(d, -1) << "seed " << seed << ": " << describe(bytes, d);
    }
    for (const std::string& bytes : edge_files()) {
        const long d = layers::first_difference(bytes);
        ASSERT_EQ(d, -1) << describe(bytes, d);
    }
}

TEST(ReaderLayers, OnePassSeesEveryLineAsThePlainLayerFromAFileAcrossRefills) {
    // Several windows of 64 KiB, so that pieces straddle refills.
    const std::string bytes = Text(77).file(400000);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    const long d = layers::first_difference(bytes, f);
    std::fclose(f);
    EXPECT_EQ(d, -1) << describe(bytes, d);
}

// Lines whose command byte selects no handler, around lines that do: their
// slots are written only when needed, so each later line must see what
// they left (more fields, fewer, the same, a comma at the end, two commas,
// a long line, a line of only the command byte, a lone line feed).
std::vector<std::string> deferred_files() {
    std::vector<std::string> files;
    const std::string lines[] = {
        "E1,2,3,4,5\n", "e7\n", "U1,2\n", "K,,\n", "Ga,,b,\n", "O9,\n", "E\n", "Z" + std::string(60, '1') + ",2\n",
        "F1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21\n", "\n", "D\n", "H\n", "X0,100\n", "D5,6\n",
        "M1,2,3,4,5,6\n", "P x,y\n", "N\n", "   \n", "E1.5e3,-2.25e-1,3e99999,0e99999,4.5E+2\n",
        "G" + std::string(78, ','), "E" + std::string(78, '5')};
    std::mt19937 rng(7);
    for (int f = 0; f < 400; ++f) {
        std::string s;
        const int n = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) s += lines[rng() % std::size(lines)];
        // A last line without its line feed: its handler reads the slots
        // the lines before it left.
        if (rng() % 2 == 0) s += "HDPMX"[rng() % 5];
        files.push_back(s);
    }
    return files;
}

TEST(ReaderLayers, LinesThatSelectNoHandlerLeaveTheSlotsAsThePlainLayer) {
    for (const std::string& bytes : deferred_files()) {
        ASSERT_EQ(layers::first_difference(bytes), -1) << describe(bytes, layers::first_difference(bytes));
        ASSERT_EQ(layers::first_run_difference(bytes, 64), -1);
        ASSERT_TRUE(layers::same_screens(bytes)) << bytes;
    }
}

// Numbers the split converts where it finds them: up to 18 digits and more,
// exponents of every size, with and without digits, and their edges.
TEST(ReaderLayers, NumbersWithExponentsAndManyDigitsAsThePlainLayer) {
    const char* numbers[] = {
        "1.234e+03", "5.678E-02", "1e", "1e+", "2E-", "3e5", "-0e99999", "0.0e-300", "9e18", "9e19",
        "922337203685477580e1", "92233720368547758e2", "1e27", "1e28", "1e-27", "1e-28", "123456789012345678",
        "1234567890123456789012", "0.000000000000000000001", "1251.799999325", "-1309.002782148", "+.5e1",
        "-.e1", ".", "-", " 7.5e-3", "4.5e+2x", "12345678", "1234567.5", "1.234567", "99999999999999999999e-5",
        "5e-18446744073709551616", "5e18446744073709551617", "2e-99999999999", "1234.5678.9", "123456789.",
        ".123456789", "000000000000000000000000012.5", "0.0000000000000000000000000001"};
    std::string bytes;
    for (const char* x : numbers)
        for (const char* y : numbers) bytes += std::string("D") + x + "," + y + "\nR" + y + "," + x + "\n";
    EXPECT_EQ(layers::first_difference(bytes), -1) << describe(bytes, layers::first_difference(bytes));
    EXPECT_EQ(layers::first_run_difference(bytes, 64), -1);
    EXPECT_TRUE(layers::same_screens(bytes));
}

// The line shapes of the benchmark (bench/shapes.sh), each as it is timed.
TEST(ReaderLayers, BenchmarkLineShapesAsThePlainLayer) {
    shapes::Writer writer;
    for (const char* name : shapes::names) {
        std::string bytes;
        ASSERT_TRUE(writer.write(name, 20000, &bytes));
        EXPECT_EQ(layers::first_difference(bytes), -1)
            << name << ": " << describe(bytes, layers::first_difference(bytes));
        EXPECT_EQ(layers::first_run_difference(bytes, 64), -1) << name;
        EXPECT_TRUE(layers::same_screens(bytes)) << name;
    }
}

TEST(ReaderLayers, SameScreensThroughEitherLayer) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        EXPECT_TRUE(layers::same_screens(random_plot(seed, 6000))) << "plot seed " << seed;
        EXPECT_TRUE(layers::same_screens(Text(seed).file(30000))) << "text seed " << seed;
    }
}
