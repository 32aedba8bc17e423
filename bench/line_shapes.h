// The line shapes of bench/shapes.sh as text: a command file of one kind of
// line each, written by bench/gen_shapes and read by the reader layer tests.
// Fixed-seed numbers and a fixed curve, so the same bytes every time; header
// only, standard C++.
//   curve     one M, then D x,y steps of a curve with one decimal
//   segments  M x,y / D x,y, random whole numbers over the page (and HP-GL)
//   eight     D with four short steps as eight whole numbers
//   spaces    "  D  x ,  y  ": spaces before the letter and around the fields
//   crlf      the curve's D x,y lines ending in CR LF
//   exponent  D 1.234e+03,5.678e+02: the curve's points with exponents
//   nine      the curve's points with nine decimals
//   unknown   a capital not in the command table and two whole numbers
//   lower     d, m, r or i (lower case: not in the table) and two whole numbers
//   text      M x,y then P Sample nnnnn, switching S2 / S4 every 50
//   axes      M x,y then X with a direction, a step and 3 steps
//   marks     M x,y then N, switching the size S1 / S3 every 50
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace shapes {

inline constexpr const char* names[] = {"curve", "segments", "eight", "spaces", "crlf",  "exponent",
                                        "nine",  "unknown",  "lower", "text",   "axes", "marks"};

class Writer {
public:
    // The lines (about lines of them) of the shape name into plt and, for
    // the segments, the same drawing in HP-GL into hpgl when given; false for
    // an unknown name.
    bool write(const std::string& name, long lines, std::string* plt, std::string* hpgl = nullptr) {
        out_ = plt;
        if (name == "curve") curve(lines, "D%.1f,%.1f\n");
        else if (name == "segments") segments(lines, hpgl);
        else if (name == "eight") eight(lines);
        else if (name == "spaces") curve(lines, "  D  %.1f ,  %.1f  \n");
        else if (name == "crlf") curve(lines, "D%.1f,%.1f\r\n");
        else if (name == "exponent") curve(lines, "D %.3e,%.3e\n");
        else if (name == "nine") curve(lines, "D%.9f,%.9f\n");
        else if (name == "unknown") pairs(lines, "EFGKOUVWYZ");
        else if (name == "lower") pairs(lines, "dmri");
        else if (name == "text")
            placed(lines, "S2\n", "S4\n", [this](long) { put("P Sample %05d\n", below(100000)); });
        else if (name == "axes")
            placed(lines, "S3\n", "S3\n", [this](long i) { put("X%ld,%d,3\n", i % 2, 20 + below(60)); });
        else if (name == "marks") placed(lines, "S1\n", "S3\n", [this](long) { *out_ += "N\n"; });
        else return false;
        return true;
    }

private:
    std::string* out_ = nullptr;
    std::uint64_t state_ = 0x2545F4914F6CDD1Du;

    // splitmix64: small, fast and the same on every platform.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

    [[gnu::format(printf, 2, 3)]] static void put_to(std::string* s, const char* format, ...) {
        char line[128];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        if (n > 0) s->append(line, std::min(static_cast<std::size_t>(n), sizeof line - 1));
    }
    template <typename... Values>
    void put(const char* format, Values... values) {
        put_to(out_, format, values...);
    }

    // Point i of a Lissajous figure whose size breathes slowly; consecutive
    // points are at most about two plot units apart.
    static void curve_point(long i, double* x, double* y) {
        const double t = static_cast<double>(i) * 0.0005;
        const double r = 0.55 + 0.45 * std::cos(t * 0.0123);
        *x = 1250.0 + 1200.0 * r * std::sin(3.0 * t);
        *y = 900.0 + 850.0 * r * std::sin(4.0 * t + 0.5);
    }
    void curve(long lines, const char* format) {
        double x, y;
        curve_point(0, &x, &y);
        put("M%.1f,%.1f\n", x, y);
        for (long i = 1; i < lines; ++i) {
            curve_point(i, &x, &y);
            put_to(out_, format, x, y);
        }
    }
    void segments(long lines, std::string* hpgl) {
        if (hpgl) *hpgl += "IN;SP1;\n";
        for (long i = 0; i < lines / 2; ++i) {
            const int x1 = below(2501), y1 = below(1801), x2 = below(2501), y2 = below(1801);
            put("M%d,%d\nD%d,%d\n", x1, y1, x2, y2);
            if (hpgl) put_to(hpgl, "PU%d,%d;PD%d,%d;\n", x1, y1, x2, y2);
        }
        if (hpgl) *hpgl += "PU;SP0;\n";
    }
    // Four short steps of a pen that walks over the page, per line.
    void eight(long lines) {
        int x = 1250, y = 900;
        for (long i = 0; i < lines; ++i) {
            *out_ += 'D';
            for (int k = 0; k < 4; ++k) {
                x = std::abs(x + below(41) - 20) % 2501;
                y = std::abs(y + below(41) - 20) % 1801;
                put(k ? ",%d,%d" : "%d,%d", x, y);
            }
            *out_ += '\n';
        }
    }
    // Two whole numbers after a command byte taken from letters.
    void pairs(long lines, const std::string& letters) {
        for (long i = 0; i < lines; ++i) {
            const char c = letters[static_cast<std::size_t>(below(static_cast<int>(letters.size())))];
            put("%c%d,%d\n", c, below(2501), below(1801));
        }
    }
    // M x,y before each line that line(i) writes, with a switch every 50.
    template <typename Line>
    void placed(long lines, const char* even, const char* odd, Line line) {
        for (long i = 0; i < lines / 2; ++i) {
            if (i % 50 == 0) *out_ += (i / 50) % 2 == 0 ? even : odd;
            put("M%d,%d\n", below(2301), below(1701));
            line(i);
        }
    }
};

}  // namespace shapes
