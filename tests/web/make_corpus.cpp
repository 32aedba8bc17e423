// Writes the seeded corpus the browser tests draw in the page and in the
// program: DIR/random-N.plt (text of every shape, page breaks, huge numbers,
// 16-bit wraps, odd fields) and DIR/edge-N.plt (coordinates of 18
// significant digits beside a pixel's edge that a 64-bit and a 113-bit
// significand put in different pixels), and DIR/long-0.plt (20 MB, a few
// pages). Needs __float128 (x86-64).
// Usage: make_corpus DIR RANDOM_FILES EDGE_FILES. Same arguments, same files
// from one build (random_plots.h draws some arguments in the compiler's order).
#include <cstdint>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "random_plots.h"

namespace {

bool write_file(const std::string& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

// Appends parts in order (a braced list is evaluated left to right, so the
// draws of the generator come in the same order with every compiler).
void append(std::string& s, std::initializer_list<std::string> parts) {
    for (const std::string& part : parts) s += part;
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
                append(s, {"D", std::to_string(far), ",", std::to_string(text.pick(1800)), ",",
                           std::to_string(text.pick(2500)), ",", std::to_string(far / 3), "\n"});
            }
            break;
        case 3:
            append(s, {"S", std::to_string(text.pick(8)), "\nQ", std::to_string(text.pick(5)), "\nM",
                       std::to_string(text.pick(2500)), ",", std::to_string(text.pick(1800)), "\nP",
                       text.digits(1 + text.pick(12)), " plot ", text.number(), "\n"});
            break;
        default:
            append(s, {"J", std::to_string(1 + text.pick(8)), "\nX", std::to_string(text.pick(2)), ",",
                       text.number(), ",", std::to_string(text.pick(12)), "\n"});
        }
        if (text.chance(40)) s += "/\n";
    }
    return s;
}

// The pixel of a field of 18 significant digits, m / 10^decimals, as the
// program maps it (converted with a 64-bit significand, stored as a double,
// mapped with a 64-bit significand, rounded, truncated), and as an
// evaluation with a 113-bit significand (binary128) would: the files keep
// the fields where the two differ.
template <typename Wide>
long pixel_of(std::int64_t m, int decimals, bool column) {
    Wide power = 1;
    for (int i = 0; i < decimals; ++i) power *= 10;
    const double value = static_cast<double>(static_cast<Wide>(m) / power);
    const Wide t = column ? (static_cast<Wide>(value) + 125) * static_cast<Wide>(601.0 / 2750.0)
                          : 400 - (static_cast<Wide>(value) + 90) * static_cast<Wide>(401.0 / 1980.0);
    return static_cast<long>(static_cast<double>(t));
}

std::string field(std::int64_t m, int decimals) {
    std::string digits = std::to_string(m);
    return digits.substr(0, digits.size() - static_cast<std::size_t>(decimals)) + "." +
           digits.substr(digits.size() - static_cast<std::size_t>(decimals));
}

// Fields of 18 digits next to the plot coordinate where a column or row
// starts, on which the two evaluations disagree.
std::vector<std::string> edge_fields(std::mt19937& rng, bool column, int wanted) {
    std::vector<std::string> found;
    for (int tries = 0; tries < 600 && static_cast<int>(found.size()) < wanted; ++tries) {
        const int pixel = column ? 60 + static_cast<int>(rng() % 540) : 10 + static_cast<int>(rng() % 300);
        const long double edge = column ? pixel / (601.0L / 2750.0L) - 125.0L
                                        : (400.0L - pixel) / (401.0L / 1980.0L) - 90.0L;
        const int decimals = 18 - static_cast<int>(std::to_string(static_cast<long>(edge)).size());
        long double scale = 1;
        for (int i = 0; i < decimals; ++i) scale *= 10;
        const auto middle = static_cast<std::int64_t>(edge * scale + 0.5L);
        for (std::int64_t m = middle - 3000; m <= middle + 3000; ++m)
            if (pixel_of<long double>(m, decimals, column) != pixel_of<__float128>(m, decimals, column)) {
                found.push_back(field(m, decimals));
                break;
            }
    }
    return found;
}

// Lines and points through such fields, in x and in y: a few of each of
// the fields found, in every file.
std::string edge_file(unsigned seed, const std::vector<std::string>& xs, const std::vector<std::string>& ys) {
    std::mt19937 rng(seed);
    std::string s;
    append(s, {"J", std::to_string(1 + rng() % 7), "\n"});
    for (int i = 0; i < 4 && !xs.empty(); ++i) {
        const std::string& x = xs[rng() % xs.size()];
        append(s, {"D", x, ",", std::to_string(100 + rng() % 1600), ",", x, ",", std::to_string(100 + rng() % 1600),
                   "\n"});
    }
    for (int i = 0; i < 4 && !ys.empty(); ++i) {
        const std::string& y = ys[rng() % ys.size()];
        append(s, {"M", std::to_string(100 + rng() % 2300), ",", y, "\nD", std::to_string(100 + rng() % 2300), ",", y,
                   "\n"});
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
    // One long file of a few pages, 20 MB: read through many refills and
    // across the page's pieces of the file.
    std::string long_file;
    for (unsigned part = 0; long_file.size() < 20000000; ++part)
        long_file += fixtures::random_plot(9000u + part, 50000) + (part % 8 == 7 ? "/\n" : "");
    if (!write_file(dir + "/long-0.plt", long_file)) {
        std::perror(dir.c_str());
        return 1;
    }
    std::mt19937 rng(5000u);
    const std::vector<std::string> xs = edge_fields(rng, true, 2 * edges), ys = edge_fields(rng, false, 2 * edges);
    for (int i = 0; i < edges; ++i)
        if (!write_file(dir + "/edge-" + std::to_string(i) + ".plt", edge_file(5000u + static_cast<unsigned>(i), xs, ys))) {
            std::perror(dir.c_str());
            return 1;
        }
    return 0;
}
