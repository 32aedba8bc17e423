// Writes the line-shape drawings: one command file (.plt) per kind of line,
// about a million lines each, so that the reader's cost on each shape can be
// measured on its own (bench/shapes.sh). The segments are also written in
// HP-GL (.hpgl) for hp2xx. The numbers come from a fixed-seed generator and
// a fixed curve, so every run writes the same bytes.
//   curve     one M, then D x,y steps of a curve with one decimal
//   segments  M x,y / D x,y, random whole numbers over the page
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
// Usage: gen_shapes DIR [LINES]   (LINES per shape, default 1000000)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

std::uint64_t rng_state = 0x2545F4914F6CDD1Du;

// splitmix64: small, fast and the same on every platform.
std::uint64_t next_random() {
    std::uint64_t z = (rng_state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

int random_below(int n) { return static_cast<int>(next_random() % static_cast<std::uint64_t>(n)); }

// Point i of a Lissajous figure whose size breathes slowly; consecutive
// points are at most about two plot units apart.
void curve_point(int i, double* x, double* y) {
    const double t = i * 0.0005;
    const double r = 0.55 + 0.45 * std::cos(t * 0.0123);
    *x = 1250.0 + 1200.0 * r * std::sin(3.0 * t);
    *y = 900.0 + 850.0 * r * std::sin(4.0 * t + 0.5);
}

// A pen that walks over the page in short whole steps.
struct Walk {
    int x = 1250, y = 900;
    void step() {
        x = std::abs(x + random_below(41) - 20) % 2501;
        y = std::abs(y + random_below(41) - 20) % 1801;
    }
};

using Writer = std::function<void(std::FILE*, long lines)>;

void curve_lines(std::FILE* f, long lines, const char* format) {
    double x, y;
    curve_point(0, &x, &y);
    std::fprintf(f, "M%.1f,%.1f\n", x, y);
    for (long i = 1; i < lines; ++i) {
        curve_point(static_cast<int>(i), &x, &y);
        std::fprintf(f, format, x, y);
    }
}

void segment_lines(std::FILE* f, std::FILE* hpgl, long lines) {
    std::fputs("IN;SP1;\n", hpgl);
    for (long i = 0; i < lines / 2; ++i) {
        const int x1 = random_below(2501), y1 = random_below(1801);
        const int x2 = random_below(2501), y2 = random_below(1801);
        std::fprintf(f, "M%d,%d\nD%d,%d\n", x1, y1, x2, y2);
        std::fprintf(hpgl, "PU%d,%d;PD%d,%d;\n", x1, y1, x2, y2);
    }
    std::fputs("PU;SP0;\n", hpgl);
}

void eight_lines(std::FILE* f, long lines) {
    Walk w;
    for (long i = 0; i < lines; ++i) {
        std::fputc('D', f);
        for (int k = 0; k < 4; ++k) {
            w.step();
            std::fprintf(f, k ? ",%d,%d" : "%d,%d", w.x, w.y);
        }
        std::fputc('\n', f);
    }
}

// Two whole numbers after a command byte taken from letters.
void pair_lines(std::FILE* f, long lines, const std::string& letters) {
    for (long i = 0; i < lines; ++i) {
        const char c = letters[static_cast<std::size_t>(random_below(static_cast<int>(letters.size())))];
        std::fprintf(f, "%c%d,%d\n", c, random_below(2501), random_below(1801));
    }
}

// M x,y before each line that line(i) writes, with a switch every 50.
void placed_lines(std::FILE* f, long lines, const char* even, const char* odd,
                  const std::function<void(long)>& line) {
    for (long i = 0; i < lines / 2; ++i) {
        if (i % 50 == 0) std::fputs((i / 50) % 2 == 0 ? even : odd, f);
        std::fprintf(f, "M%d,%d\n", random_below(2301), random_below(1701));
        line(i);
    }
}

bool write_shape(const std::string& dir, const char* name, long lines, const Writer& write) {
    const std::string path = dir + "/" + name + ".plt";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    write(f, lines);
    const bool ok = std::fclose(f) == 0;
    if (!ok) std::perror(path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: gen_shapes DIR [LINES]\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    const long lines = argc == 3 ? std::atol(argv[2]) : 1000000;
    if (lines < 2) {
        std::fputs("gen_shapes: LINES must be at least 2\n", stderr);
        return 2;
    }
    bool hpgl_ok = true;
    const auto curve = [](const char* format) {
        return [format](std::FILE* f, long n) { curve_lines(f, n, format); };
    };
    bool ok = write_shape(dir, "curve", lines, curve("D%.1f,%.1f\n")) &&
              write_shape(dir, "segments", lines,
                          [&](std::FILE* f, long n) {
                              const std::string hp = dir + "/segments.hpgl";
                              std::FILE* h = std::fopen(hp.c_str(), "wb");
                              if (!h) {
                                  std::perror(hp.c_str());
                                  hpgl_ok = false;
                                  return;
                              }
                              segment_lines(f, h, n);
                              if (std::fclose(h) != 0) {
                                  std::perror(hp.c_str());
                                  hpgl_ok = false;
                              }
                          }) &&
              write_shape(dir, "eight", lines, eight_lines) &&
              write_shape(dir, "spaces", lines, curve("  D  %.1f ,  %.1f  \n")) &&
              write_shape(dir, "crlf", lines, curve("D%.1f,%.1f\r\n")) &&
              write_shape(dir, "exponent", lines, curve("D %.3e,%.3e\n")) &&
              write_shape(dir, "nine", lines, curve("D%.9f,%.9f\n")) &&
              write_shape(dir, "unknown", lines,
                          [](std::FILE* f, long n) { pair_lines(f, n, "EFGKOUVWYZ"); }) &&
              write_shape(dir, "lower", lines, [](std::FILE* f, long n) { pair_lines(f, n, "dmri"); });
    ok = ok && write_shape(dir, "text", lines, [](std::FILE* f, long n) {
        placed_lines(f, n, "S2\n", "S4\n",
                     [f](long) { std::fprintf(f, "P Sample %05d\n", random_below(100000)); });
    });
    ok = ok && write_shape(dir, "axes", lines, [](std::FILE* f, long n) {
        placed_lines(f, n, "S3\n", "S3\n", [f](long i) {
            std::fprintf(f, "X%ld,%d,3\n", i % 2, 20 + random_below(60));
        });
    });
    ok = ok && write_shape(dir, "marks", lines, [](std::FILE* f, long n) {
        placed_lines(f, n, "S1\n", "S3\n", [f](long) { std::fputs("N\n", f); });
    });
    return ok && hpgl_ok ? 0 : 1;
}
