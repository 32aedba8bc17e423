// Writes the seeded corpus the browser tests draw in the page and in the
// program: DIR/random-N.plt (text of every shape, page breaks, huge numbers,
// 16-bit wraps, odd fields) and DIR/edge-N.plt (coordinates of 17 and 18
// significant digits just beside a pixel's edge, where the rounding of the
// extended evaluation decides the pixel).
// Usage: make_corpus DIR RANDOM_FILES EDGE_FILES. Same arguments, same files.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "random_plots.h"

namespace {

bool write_file(const std::string& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

// One random file: lines of every kind, plots, page breaks and numbers far
// beyond the screen, so that pixel coordinates wrap at 16 bits.
std::string random_file(unsigned seed) {
    fixtures::Text text(seed);
    std::string s;
    const int parts = 1 + text.pick(6);
    for (int part = 0; part < parts; ++part) {
        switch (text.pick(5)) {
        case 0: s += text.file(static_cast<std::size_t>(200 + text.pick(3000))); break;
        case 1: s += fixtures::random_plot(seed * 7919u + static_cast<unsigned>(part), 20 + text.pick(300)); break;
        case 2:
            for (int i = 0; i < 5 + text.pick(20); ++i) {
                const long far = (text.pick(2) ? 1L : -1L) * (30000L + text.pick(2000000));
                s += "D" + std::to_string(far) + "," + std::to_string(text.pick(1800)) + "," +
                     std::to_string(text.pick(2500)) + "," + std::to_string(far / 3) + "\n";
            }
            break;
        case 3:
            s += "S" + std::to_string(text.pick(8)) + "\nQ" + std::to_string(text.pick(5)) + "\nM" +
                 std::to_string(text.pick(2500)) + "," + std::to_string(text.pick(1800)) + "\nP" +
                 text.digits(1 + text.pick(12)) + " plot " + text.number() + "\n";
            break;
        default: s += "J" + std::to_string(1 + text.pick(8)) + "\nX" + std::to_string(text.pick(2)) +
                      "," + text.number() + "," + std::to_string(text.pick(12)) + "\n";
        }
        if (text.chance(40)) s += "/\n";
    }
    return s;
}

// A decimal of digits significant digits for value, as a plot file holds it.
std::string decimal(double value, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    return buf;
}

// Lines whose ends lie a few units of the last digit beside the plot x or y
// where a column or row starts: the conversion and the mapping's rounding
// decide on which side of the edge they fall.
std::string edge_file(unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const double x_scale = 601.0 / 2750.0, y_scale = 401.0 / 1980.0;
    std::string s = "J" + std::to_string(1 + pick(7)) + "\n";
    for (int i = 0; i < 120; ++i) {
        const double column = 1 + pick(600), row = 1 + pick(398);
        const double x = column / x_scale - 125.0, y = (400.0 - row) / y_scale - 90.0;
        const int digits = 17 + pick(2);
        const double nudge = (pick(21) - 10) * std::pow(10.0, std::floor(std::log10(std::fabs(x))) - digits + 1);
        s += (pick(3) ? "D" : "M") + decimal(x + nudge, digits) + "," + decimal(y + nudge, digits) +
             "\n";
        if (pick(4) == 0) s += "I" + decimal(x_scale * 1e-3 * (pick(9) + 1), 18) + "," +
                               decimal(y_scale * 1e-3, 17) + "\n";
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_corpus DIR RANDOM_FILES EDGE_FILES\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int randoms = std::atoi(argv[2]), edges = std::atoi(argv[3]);
    for (int i = 0; i < randoms; ++i)
        if (!write_file(dir + "/random-" + std::to_string(i) + ".plt", random_file(1000u + static_cast<unsigned>(i)))) {
            std::perror(dir.c_str());
            return 1;
        }
    for (int i = 0; i < edges; ++i)
        if (!write_file(dir + "/edge-" + std::to_string(i) + ".plt", edge_file(5000u + static_cast<unsigned>(i)))) {
            std::perror(dir.c_str());
            return 1;
        }
    return 0;
}
