// The fast forms of the reader, the conversions, the mapping and the line
// loop must give exactly what the plain algorithms give. Each test runs random
// and edge-case input through the program's code and through a plain
// reference written here, byte by byte and in extended precision, and
// compares everything the rest of the program can see.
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

#include "../support/reader_layers.h"
#include "commands/plot_state.h"
#include "gfx/graphics.h"
#include "run/reader.h"
#include "run/run_driver.h"
#include "screen/screen.h"

namespace {

// ---- Reference reader: DOS text mode, 79-byte pieces, get_cmd, get_arg ----

struct RefReader {
    std::string data;
    std::size_t pos = 0;
    bool at_end = false;
    char a[81] = {};
    signed char comand = 0;
    char arg[20][80] = {};
    std::int16_t n_arg = 0;

    // false at the end of the file
    bool read_line() {
        std::size_t n = 0;
        while (n < 79) {
            if (at_end || pos == data.size()) break;
            const unsigned char c = static_cast<unsigned char>(data[pos++]);
            if (c == '\r') continue;
            if (c == 0x1A) {
                at_end = true;
                break;
            }
            a[n++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        a[n] = 0;
        return n != 0;
    }

    void get_cmd() {
        const std::string text = a;
        const std::size_t first = text.find_first_not_of(' ');
        comand = first == std::string::npos ? 0 : static_cast<signed char>(text[first]);
        const std::string rest = first == std::string::npos ? "" : text.substr(first + 1);
        std::memcpy(a, rest.c_str(), rest.size() + 1);
    }

    std::int16_t get_arg() {
        if (comand == 'P') {
            char* out = arg[0];
            for (const char* p = a; *p; ++p)
                if (static_cast<unsigned char>(*p) >= 0x20 && static_cast<unsigned char>(*p) <= 0x7F)
                    *out++ = *p;
            *out = 0;
            return 1;
        }
        std::int16_t count = 0;
        const char* p = a;
        for (;;) {
            char* out = arg[count];
            *out++ = *p++;
            while (*p && *p != ',') *out++ = *p++;
            *out = 0;
            ++count;
            if (*p == 0 || count == 20) return count;
            ++p;
            if (*p == 0) {
                arg[count][0] = 0;
                return static_cast<std::int16_t>(count + 1);
            }
        }
    }

    // One line as the run driver takes it; false at the end.
    bool next() {
        if (!read_line()) return false;
        get_cmd();
        if (a[0] != 0) n_arg = get_arg();
        return true;
    }
};

// ---- Reference conversion: the digits as written, then strtold ---------------

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

long double ref_real(const char* s) {
    while (is_space(*s)) ++s;
    bool neg = false, sign = false;
    if (*s == '+' || *s == '-') {
        neg = *s == '-';
        sign = true;
        ++s;
    }
    if (sign && std::strncmp(s, "INF", 3) == 0)
        return neg ? -std::numeric_limits<long double>::infinity()
                   : std::numeric_limits<long double>::infinity();
    if (sign && std::strncmp(s, "NAN", 3) == 0)
        return neg ? -std::numeric_limits<long double>::quiet_NaN()
                   : std::numeric_limits<long double>::quiet_NaN();
    std::string sig;  // significant digits, at most 18
    long long exp = 0;
    bool any = false;
    for (; is_digit(*s); ++s) {
        any = true;
        if (sig.empty() && *s == '0') continue;
        if (sig.size() < 18) sig += *s;
        else ++exp;
    }
    if (*s == '.') {
        for (++s; is_digit(*s); ++s) {
            any = true;
            if (sig.size() >= 18) continue;
            --exp;
            if (!(sig.empty() && *s == '0')) sig += *s;
        }
    }
    if (!any) return 0.0L;
    if (*s == 'e' || *s == 'E') {
        const char* e = s + 1;
        bool eneg = false;
        if (*e == '+' || *e == '-') eneg = *e++ == '-';
        long long ev = 0;
        for (; is_digit(*e); ++e)
            if (ev < 10000000) ev = ev * 10 + (*e - '0');
        exp += eneg ? -ev : ev;
    }
    if (sig.empty()) return neg ? -0.0L : 0.0L;
    const std::string t = sig + "e" + std::to_string(exp);
    long double v = std::strtold(t.c_str(), nullptr);
    if (v > static_cast<long double>(DBL_MAX)) v = DBL_MAX;
    else if (v < static_cast<long double>(DBL_MIN)) v = 0.0L;
    return neg ? -v : v;
}

// The same long double, bit for bit (any NaN matches a NaN of the same sign).
::testing::AssertionResult same_value(long double got, long double want) {
    if (std::isnan(want) && std::isnan(got) && std::signbit(want) == std::signbit(got))
        return ::testing::AssertionSuccess();
    if (got == want && std::signbit(got) == std::signbit(want)) return ::testing::AssertionSuccess();
    char buf[128];
    std::snprintf(buf, sizeof buf, "got %.21Lg, want %.21Lg", got, want);
    return ::testing::AssertionFailure() << buf;
}

// ---- Random text ----------------------------------------------------------------

struct Text {
    std::mt19937 rng;
    explicit Text(unsigned seed) : rng(seed) {}
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int percent) { return pick(100) < percent; }

    std::string digits(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>('0' + pick(10));
        return s;
    }
    // A number as plot files hold them, now and then with odd bytes around.
    std::string number() {
        std::string s;
        if (chance(10)) s += std::string(static_cast<std::size_t>(1 + pick(3)), ' ');
        if (chance(3)) s += "\t\n\v\f\r"[pick(5)];
        if (chance(25)) s += "+-"[pick(2)];
        if (chance(2)) return s + (chance(50) ? "INF" : "NAN");
        auto point = [&](const std::string& before, const std::string& after) {
            s.append(before).append(".").append(after);
        };
        const int shape = pick(10);
        if (shape < 4) point(digits(1 + pick(5)), digits(1 + pick(2)));
        else if (shape < 6) s += digits(1 + pick(5));
        else if (shape < 7) point(digits(pick(9)), digits(pick(12)));
        else if (shape < 8) s += digits(pick(25));
        else if (shape < 9) point(std::string(static_cast<std::size_t>(pick(6)), '0'), digits(pick(22)));
        else point("", digits(pick(5)));
        if (chance(8)) {
            s += "eE"[pick(2)];
            if (chance(50)) s += "+-"[pick(2)];
            s += digits(pick(4));
        }
        if (chance(10)) s += "x.e,* -"[pick(7)];
        return s;
    }
    std::string line() {
        std::string s;
        if (chance(10)) s += std::string(static_cast<std::size_t>(1 + pick(4)), ' ');
        if (chance(3)) s += '\t';
        s += "DMIRXJNP/ZdH"[pick(12)];
        const int fields = pick(8);
        for (int i = 0; i < fields; ++i) {
            if (i) s += chance(5) ? ",," : ",";
            s += chance(5) ? std::string("*") : number();
        }
        if (chance(5)) s += ',';
        if (chance(3)) s += static_cast<char>(0x80 + pick(128));
        if (chance(2)) {
            s += '\0';
            s += number();
        }
        if (chance(3)) s += std::string(static_cast<std::size_t>(60 + pick(80)), "0123,. "[pick(7)]);
        s += chance(20) ? "\r\n" : chance(3) ? "\r" : "\n";
        return s;
    }
    std::string file(std::size_t bytes) {
        std::string s;
        while (s.size() < bytes) s += line();
        return s;
    }
};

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
        ASSERT_TRUE(same_value(pv::real_value(k), want)) << '"' << text << '"';
        ASSERT_TRUE(same_value(pv::real_value_of(text.c_str()), want)) << '"' << text << '"';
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
        EXPECT_TRUE(same_value(pv::real_value(3), ref_real(text))) << '"' << text << '"';
    }
}

namespace {

bool ref_map(long double t, std::int16_t* out) {
    const double d = static_cast<double>(t);
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
    *out = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(d))));
    return true;
}
bool ref_map_x(double x, std::int16_t* c) {
    return ref_map((static_cast<long double>(x) + 125.0L) * static_cast<long double>(601.0 / 2750.0), c);
}
bool ref_map_y(double y, std::int16_t* r) {
    return ref_map(400.0L - (static_cast<long double>(y) + 90.0L) * static_cast<long double>(401.0 / 1980.0), r);
}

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

// ---- A whole plot against a reference renderer ------------------------------------

namespace {

struct RefPlot {
    RefReader rd;
    std::uint8_t px[gfx::height][gfx::width] = {};
    int colour = 15;
    double xc = 0, yc = 0;
    std::int16_t ic = 6;

    void put(std::int64_t x, std::int64_t y) {
        if (x >= 0 && x < gfx::width && y >= 0 && y < gfx::height)
            px[y][x] = static_cast<std::uint8_t>(colour & 7);
    }
    // Every step of the line, visible or not.
    void walk(int x1, int y1, int x2, int y2) {
        const std::int64_t dx = std::int64_t{x2} - x1, dy = std::int64_t{y2} - y1;
        const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
        const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        const bool xmaj = adx >= ady;
        const std::int64_t maj = xmaj ? adx : ady, mnr = xmaj ? ady : adx;
        std::int64_t x = x1, y = y1, err = maj;
        for (std::int64_t i = 0; i <= maj; ++i) {
            put(x, y);
            err += 2 * mnr;
            if (xmaj) x += sx; else y += sy;
            if (err >= 2 * maj) {
                err -= 2 * maj;
                if (xmaj) y += sy; else x += sx;
            }
        }
    }
    void x_line(double x1, double y1, double x2, double y2, std::int16_t code) {
        static const int number[8] = {8, 1, 4, 5, 2, 3, 14, 15};
        if (code >= 0 && code <= 7) colour = number[code];
        std::int16_t c1, r1, c2, r2;
        if (ref_map_x(x1, &c1) && ref_map_y(y1, &r1) && ref_map_x(x2, &c2) && ref_map_y(y2, &r2))
            walk(c1, r1, c2, r2);
    }
    long double val(int k) { return ref_real(rd.arg[k]); }
    bool stop(int k) { return rd.arg[k][0] == '*'; }

    void run(const std::string& text) {
        x_line(0, 0, 2500, 0, 7);
        x_line(2500, 0, 2500, 1800, 7);
        x_line(2500, 1800, 0, 1800, 7);
        x_line(0, 1800, 0, 0, 7);
        colour = 15;
        rd.data = text;
        while (rd.next()) {
            switch (rd.comand) {
            case 'M':
                for (int k = 0; k < rd.n_arg; ++k)
                    if (stop(k)) goto next_line;
                xc = static_cast<double>(val(0));
                yc = static_cast<double>(val(1));
                break;
            case 'D':
            case 'I':
                for (int i = 0; i < rd.n_arg; i += 2) {
                    if (stop(i) || stop(i + 1)) break;
                    const double xp = rd.comand == 'D' ? static_cast<double>(val(i))
                                                       : static_cast<double>(xc + val(i));
                    const double yp = rd.comand == 'D' ? static_cast<double>(val(i + 1))
                                                       : static_cast<double>(yc + val(i + 1));
                    x_line(xc, yc, xp, yp, ic);
                    xc = xp;
                    yc = yp;
                }
                break;
            case 'R':
                xc = static_cast<double>(xc + val(0));
                yc = static_cast<double>(yc + val(1));
                break;
            case 'J':
                ic = static_cast<std::int16_t>(8 - pv::int_value_of(rd.arg[0]));
                break;
            default:
                break;
            }
        next_line:;
        }
    }
};

std::string random_plot(unsigned seed, int lines) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto coord = [&](bool x) {
        char buf[48];
        switch (pick(8)) {
        case 0: std::snprintf(buf, sizeof buf, "%d", pick(x ? 2500 : 1800)); break;
        case 1: std::snprintf(buf, sizeof buf, "%d", pick(80000) - 40000); break;
        case 2: std::snprintf(buf, sizeof buf, "%.3f", pick(3000000) / 1000.0 - 250); break;
        case 3: std::snprintf(buf, sizeof buf, "%de%d", pick(30), pick(4)); break;
        default: std::snprintf(buf, sizeof buf, "%.1f", pick(x ? 27500 : 19800) / 10.0 - 125); break;
        }
        return std::string(buf);
    };
    std::string s;
    auto add = [&s](std::initializer_list<std::string> parts) {
        for (const std::string& p : parts) s.append(p);
        s.push_back('\n');
    };
    for (int i = 0; i < lines; ++i) {
        switch (pick(12)) {
        case 0: add({"M", coord(true), ",", coord(false)}); break;
        case 1: add({"J", std::to_string(pick(10))}); break;
        case 2: add({"R", std::to_string(pick(200) - 100), ",", std::to_string(pick(200) - 100)}); break;
        case 3: add({"I", std::to_string((pick(100) - 50) / 10.0), ",", std::to_string(pick(40) - 20)}); break;
        case 4: add({"D", coord(true), ",", coord(false), ",", coord(true), ",", coord(false)}); break;
        case 5: add({"D", coord(true)}); break;  // the y comes from what is left in slot 1
        default: add({"D", coord(true), ",", coord(false)}); break;
        }
    }
    return s;
}

}  // namespace

TEST(FastPlot, ScreenMatchesTheReferenceRenderer) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        static std::string text;
        text = random_plot(seed, 6000);
        pv::reset_reader();
        pv::ps = pv::initial_plot_state;
        gfx::initgraph(1, 0, "");
        pv::init_page();
        pv::open_source(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        ASSERT_TRUE(pv::run_lines());

        static RefPlot ref;
        ref = RefPlot{};
        ref.run(text);
        int differ = 0, lit = 0;
        for (int y = 0; y < gfx::height; ++y)
            for (int x = 0; x < gfx::width; ++x) {
                differ += gfx::screen().px[y][x] != ref.px[y][x];
                lit += ref.px[y][x] != 0;
            }
        EXPECT_EQ(differ, 0) << "seed " << seed;
        EXPECT_GT(lit, 20000) << "seed " << seed;  // the plot really draws
    }
}

// ---- The one-pass reader against the plain layer ----------------------------------

namespace {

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

}  // namespace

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

TEST(ReaderLayers, SameScreensThroughEitherLayer) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        EXPECT_TRUE(layers::same_screens(random_plot(seed, 6000))) << "plot seed " << seed;
        EXPECT_TRUE(layers::same_screens(Text(seed).file(30000))) << "text seed " << seed;
    }
}
