// Writes the benchmark drawings, each as a plotview command file (.plt) and
// as the same drawing in HP-GL (.hpgl) for hp2xx:
//   lines  200,000 random long segments over the page (M/D, PU/PD)
//   curve  a curve of 1,000,000 short steps with one decimal (D, PD)
//   text   a text line at each of 100,000 positions, switching between the
//          stroked and the bitmap font every 50 positions (S2/S4, SI)
//   junk   1,000,000 lines of 79 random bytes from 0x20 to 0xFF without "/"
//          (no page break), then a line feed (.plt only): every line is a
//          full 79-byte piece and a piece of its own line feed
//   skip   the junk again, but each line's first byte no command byte and no
//          space, so that no line draws: the reader alone (.plt only)
// The numbers come from a fixed-seed generator, so every run writes the same
// bytes. Usage: gen_plots DIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::uint64_t rng_state = 0x9E3779B97F4A7C15u;

// splitmix64: small, fast and the same on every platform.
std::uint64_t next_random() {
    std::uint64_t z = (rng_state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

int random_below(int n) { return static_cast<int>(next_random() % static_cast<std::uint64_t>(n)); }

struct Pair {
    std::FILE* plt;
    std::FILE* hpgl;
};

bool open_pair(const std::string& dir, const char* name, Pair* p) {
    p->plt = std::fopen((dir + "/" + name + ".plt").c_str(), "wb");
    p->hpgl = std::fopen((dir + "/" + name + ".hpgl").c_str(), "wb");
    if (!p->plt || !p->hpgl) {
        std::perror(name);
        return false;
    }
    std::fputs("IN;SP1;\n", p->hpgl);
    return true;
}

bool close_pair(Pair* p) {
    std::fputs("PU;SP0;\n", p->hpgl);
    const bool ok = std::fclose(p->plt) == 0 && std::fclose(p->hpgl) == 0;
    if (!ok) std::perror("close");
    return ok;
}

bool write_lines(const std::string& dir) {
    Pair p;
    if (!open_pair(dir, "lines", &p)) return false;
    for (int i = 0; i < 200000; ++i) {
        const int x1 = random_below(2501), y1 = random_below(1801);
        const int x2 = random_below(2501), y2 = random_below(1801);
        std::fprintf(p.plt, "M%d,%d\nD%d,%d\n", x1, y1, x2, y2);
        std::fprintf(p.hpgl, "PU%d,%d;PD%d,%d;\n", x1, y1, x2, y2);
    }
    return close_pair(&p);
}

bool write_curve(const std::string& dir) {
    Pair p;
    if (!open_pair(dir, "curve", &p)) return false;
    // A Lissajous figure whose size breathes slowly; each step is at most
    // about two plot units (half a pixel).
    auto point = [](int i, double* x, double* y) {
        const double t = i * 0.0005;
        const double r = 0.55 + 0.45 * std::cos(t * 0.0123);
        *x = 1250.0 + 1200.0 * r * std::sin(3.0 * t);
        *y = 900.0 + 850.0 * r * std::sin(4.0 * t + 0.5);
    };
    double x, y;
    point(0, &x, &y);
    std::fprintf(p.plt, "M%.1f,%.1f\n", x, y);
    std::fprintf(p.hpgl, "PU%.1f,%.1f;\n", x, y);
    for (int i = 1; i <= 1000000; ++i) {
        point(i, &x, &y);
        std::fprintf(p.plt, "D%.1f,%.1f\n", x, y);
        std::fprintf(p.hpgl, "PD%.1f,%.1f;\n", x, y);
    }
    return close_pair(&p);
}

bool write_text(const std::string& dir) {
    Pair p;
    if (!open_pair(dir, "text", &p)) return false;
    for (int i = 0; i < 100000; ++i) {
        if (i % 50 == 0) {
            const bool stroked = (i / 50) % 2 == 0;
            std::fputs(stroked ? "S2\n" : "S4\n", p.plt);
            std::fputs(stroked ? "SI0.15,0.2;\n" : "SI0.3,0.45;\n", p.hpgl);
        }
        const int x = random_below(2301), y = random_below(1701);
        const int v = random_below(100000);
        std::fprintf(p.plt, "M%d,%d\nP Sample %05d\n", x, y, v);
        std::fprintf(p.hpgl, "PU%d,%d;LBSample %05d\x03\n", x, y, v);
    }
    return close_pair(&p);
}

// 1,000,000 junk lines; with no_command, no line's first byte is a space or
// a byte of the command table.
bool write_junk(const std::string& dir, const char* name, bool no_command) {
    std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f) {
        std::perror(name);
        return false;
    }
    const std::string commands = " /ABCDHIJLMNPQRSTX";
    char line[80];
    for (int i = 0; i < 1000000; ++i) {
        for (int k = 0; k < 79; ++k) {
            int c;
            do c = 0x20 + random_below(0xE0);
            while (c == '/' || (no_command && k == 0 && commands.find(static_cast<char>(c)) != std::string::npos));
            line[k] = static_cast<char>(c);
        }
        line[79] = '\n';
        std::fwrite(line, 1, sizeof line, f);
    }
    const bool ok = std::fclose(f) == 0;
    if (!ok) std::perror("close");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: gen_plots DIR\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    return write_lines(dir) && write_curve(dir) && write_text(dir) && write_junk(dir, "junk.plt", false) &&
                   write_junk(dir, "skip.plt", true)
               ? 0
               : 1;
}
