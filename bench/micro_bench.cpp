// Micro-benchmarks of the hot path: the line reader, the two conversions, the
// mapping, X_line, the line primitive and text, and the whole in-process loop
// over a drawing held in memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/plot_state.h"
#include "gfx/graphics.h"
#include "gfx/line_steps.h"
#include "run/reader/reader.h"
#include "run/run_driver.h"
#include "run/run_lines.h"
#include "screen/screen.h"

namespace {

std::uint64_t rng_state = 12345;
std::uint64_t next_random() {
    std::uint64_t z = (rng_state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}
int random_in(int lo, int hi) {
    return lo + static_cast<int>(next_random() % static_cast<std::uint64_t>(hi - lo + 1));
}

// n short one-decimal "D" steps, as in the curve drawing of compare.sh.
std::string curve_text(int n) {
    std::string s;
    char buf[64];
    double x = 1000, y = 900;
    for (int i = 0; i < n; ++i) {
        x += random_in(-20, 20) / 10.0;
        y += random_in(-20, 20) / 10.0;
        std::snprintf(buf, sizeof buf, "D%.1f,%.1f\n", x, y);
        s += buf;
    }
    return s;
}

std::string segment_text(int n) {
    std::string s;
    char buf[64];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "M%d,%d\nD%d,%d\n", random_in(0, 2500), random_in(0, 1800),
                      random_in(0, 2500), random_in(0, 1800));
        s += buf;
    }
    return s;
}

const std::string& curve() {
    static const std::string s = curve_text(100000);
    return s;
}

void open_text(const std::string& s) {
    pv::open_source(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

void BM_read_line(benchmark::State& state) {
    const std::string& s = curve();
    std::int64_t lines = 0;
    for (auto _ : state) {
        open_text(s);
        while (pv::read_line() == pv::ReadResult::line) ++lines;
        benchmark::DoNotOptimize(pv::a);
    }
    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.size()));
}
BENCHMARK(BM_read_line);  // the plain layer's read_line

// Reads the curve through the plain layer (read_line, get_cmd, get_arg), or
// through the one-pass reader the run driver uses; after each line, then().
template <typename Then>
void read_and_split_curve(benchmark::State& state, bool one_pass, Then then) {
    const std::string& s = curve();
    std::int64_t lines = 0;
    for (auto _ : state) {
        open_text(s);
        for (;;) {
            if (one_pass) {
                if (pv::read_next() != pv::ReadResult::line) break;
            } else {
                if (pv::read_line() != pv::ReadResult::line) break;
                pv::get_cmd();
                if (pv::a[0] != 0) pv::n_arg = pv::get_arg();
            }
            then();
            ++lines;
        }
        benchmark::DoNotOptimize(pv::arg);
    }
    state.SetItemsProcessed(lines);
}

void BM_read_and_split_plain(benchmark::State& state) {
    read_and_split_curve(state, false, [] {});
}
BENCHMARK(BM_read_and_split_plain);
void BM_read_and_split(benchmark::State& state) {
    read_and_split_curve(state, true, [] {});
}
BENCHMARK(BM_read_and_split);

// The stages of the loop one after another: reading and splitting, then the
// two conversions of each "D" line as draw takes them (then mapping and
// drawing: run_lines); the extended conversion rounded afterwards for scale.
void BM_read_split_convert(benchmark::State& state) {
    read_and_split_curve(state, true, [] {
        benchmark::DoNotOptimize(pv::real_value_double(0));
        benchmark::DoNotOptimize(pv::real_value_double(1));
    });
}
BENCHMARK(BM_read_split_convert);
// What draw takes now: the numbers kept where the split found the fields.
void BM_read_split_field(benchmark::State& state) {
    read_and_split_curve(state, true, [] {
        benchmark::DoNotOptimize(pv::field_double(0));
        benchmark::DoNotOptimize(pv::field_double(1));
    });
}
BENCHMARK(BM_read_split_field);
void BM_read_split_convert_extended(benchmark::State& state) {
    read_and_split_curve(state, true, [] {
        benchmark::DoNotOptimize(pv::ext::to_double(pv::real_value(0)));
        benchmark::DoNotOptimize(pv::ext::to_double(pv::real_value(1)));
    });
}
BENCHMARK(BM_read_split_convert_extended);

// real_value(k) reads slot k, as the handlers do; real_value_of takes any text.
// For scale: the same text read and converted in one pass straight from the
// buffer, with no line buffer, no slots and the byte-by-byte conversion: what
// reading and converting costs without the reader's data model.
void BM_one_pass_read_convert(benchmark::State& state) {
    const std::string& s = curve();
    std::int64_t lines = 0;
    for (auto _ : state) {
        const char* p = s.data();
        const char* const end = p + s.size();
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!nl) nl = end;
            const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(nl - p)));
            benchmark::DoNotOptimize(pv::ext::to_double(pv::real_value_of(p + 1)));
            if (comma) benchmark::DoNotOptimize(pv::ext::to_double(pv::real_value_of(comma + 1)));
            p = nl + 1;
            ++lines;
        }
    }
    state.SetItemsProcessed(lines);
}
BENCHMARK(BM_one_pass_read_convert);

// The curve read as the run driver reads it, without drawing: a line, then
// the draw lines after it in runs of 64 (read_pairs).
void BM_read_pairs_curve(benchmark::State& state) {
    const std::string& s = curve();
    std::int64_t lines = 0;
    pv::PlotPoint run[64];
    for (auto _ : state) {
        pv::reset_reader();
        open_text(s);
        while (pv::read_next() == pv::ReadResult::line) {
            ++lines;
            while (const int k = pv::read_pairs(pv::comand, run, 64)) {
                benchmark::DoNotOptimize(run);
                lines += k;
            }
        }
    }
    state.SetItemsProcessed(lines);
}
BENCHMARK(BM_read_pairs_curve);

void run_real(benchmark::State& state, std::vector<const char*> texts) {
    pv::reset_reader();
    const int n = static_cast<int>(texts.size());
    for (int k = 0; k < n; ++k) std::snprintf(pv::arg[k], sizeof pv::arg[k], "%s", texts[k]);
    for (auto _ : state)
        for (int k = 0; k < n; ++k) benchmark::DoNotOptimize(pv::real_value(k));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_CAPTURE(run_real, one_decimal, {"1234.5", "17.3", "-0.4", "880.0\n", "2499.9"});
BENCHMARK_CAPTURE(run_real, integers, {"100", "2500", "1800\n", "-3", "0"});
BENCHMARK_CAPTURE(run_real, long_digits, {"123456789012345678901", "0.000000000000000000001234"});
BENCHMARK_CAPTURE(run_real, outside_exact_powers, {"1.5e100", "7e-300", "123456789e40"});

// real_value_double(k): the same slots as draw and move take them.
void run_real_double(benchmark::State& state, std::vector<const char*> texts) {
    pv::reset_reader();
    const int n = static_cast<int>(texts.size());
    for (int k = 0; k < n; ++k) std::snprintf(pv::arg[k], sizeof pv::arg[k], "%s", texts[k]);
    for (auto _ : state)
        for (int k = 0; k < n; ++k) benchmark::DoNotOptimize(pv::real_value_double(k));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_CAPTURE(run_real_double, one_decimal, {"1234.5", "17.3", "-0.4", "880.0\n", "2499.9"});
BENCHMARK_CAPTURE(run_real_double, integers, {"100", "2500", "1800\n", "-3", "0"});

void BM_real_value_of(benchmark::State& state) {
    const char* texts[] = {"1234.5", "17.3", "-0.4", "880.0\n", "2499.9"};
    for (auto _ : state)
        for (const char* t : texts) benchmark::DoNotOptimize(pv::real_value_of(t));
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_real_value_of);

void BM_int_value(benchmark::State& state) {
    const char* texts[] = {"4", "70000", "-3", "2\n", "  +12x"};
    for (auto _ : state)
        for (const char* t : texts) benchmark::DoNotOptimize(pv::int_value_of(t));
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_int_value);

void BM_int_x_int_y(benchmark::State& state) {
    std::vector<double> v(1024);
    for (double& d : v) d = random_in(-1000, 30000) / 10.0;
    for (auto _ : state)
        for (double d : v) {
            benchmark::DoNotOptimize(pv::int_x(d));
            benchmark::DoNotOptimize(pv::int_y(d));
        }
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<std::int64_t>(v.size()));
}
BENCHMARK(BM_int_x_int_y);

struct Ends {
    int x1, y1, x2, y2;
};

// Lines whose ends are within `len` pixels of each other, or anywhere in
// [lo, hi] when len is 0.
std::vector<Ends> line_set(int len, int lo_x, int hi_x, int lo_y, int hi_y) {
    std::vector<Ends> v(4096);
    for (Ends& e : v) {
        e.x1 = random_in(lo_x, hi_x);
        e.y1 = random_in(lo_y, hi_y);
        e.x2 = len ? e.x1 + random_in(-len, len) : random_in(lo_x, hi_x);
        e.y2 = len ? e.y1 + random_in(-len, len) : random_in(lo_y, hi_y);
    }
    return v;
}

void run_lines_of(benchmark::State& state, const std::vector<Ends>& v) {
    gfx::initgraph(1, 0, "");
    int c = 0;
    for (auto _ : state)
        for (const Ends& e : v) {
            gfx::setcolor(++c & 15);
            gfx::line(e.x1, e.y1, e.x2, e.y2);
        }
    benchmark::DoNotOptimize(gfx::screen().px);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(v.size()));
}

void BM_line_short(benchmark::State& state) { run_lines_of(state, line_set(2, 2, 637, 2, 397)); }
BENCHMARK(BM_line_short);
void BM_line_long(benchmark::State& state) { run_lines_of(state, line_set(0, 0, 639, 0, 399)); }
BENCHMARK(BM_line_long);
void BM_line_clipped(benchmark::State& state) {
    run_lines_of(state, line_set(0, -32768, 32767, -32768, 32767));
}
BENCHMARK(BM_line_clipped);

// The two walks of an on-screen line on their own, over the same long lines.
template <void (*walk)(int, int, int, int, std::uint8_t)>
void run_walk(benchmark::State& state) {
    const std::vector<Ends> v = line_set(0, 0, 639, 0, 399);
    gfx::initgraph(1, 0, "");
    std::uint8_t c = 0;
    for (auto _ : state)
        for (const Ends& e : v) walk(e.x1, e.y1, e.x2, e.y2, ++c & 7);
    benchmark::DoNotOptimize(gfx::screen().px);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(v.size()));
}
void BM_walk_long_plain(benchmark::State& state) { run_walk<gfx::steps::plain>(state); }
BENCHMARK(BM_walk_long_plain);
void BM_walk_long_fast(benchmark::State& state) { run_walk<gfx::steps::fast>(state); }
BENCHMARK(BM_walk_long_fast);

void BM_X_line_short(benchmark::State& state) {
    gfx::initgraph(1, 0, "");
    // A walk of short steps, as a curve of "D" lines gives.
    std::vector<double> v(2048);
    double x = 1000, y = 900;
    for (std::size_t i = 0; i < v.size(); i += 2) {
        v[i] = x += random_in(-20, 20) / 10.0;
        v[i + 1] = y += random_in(-20, 20) / 10.0;
    }
    for (auto _ : state)
        for (std::size_t i = 0; i + 3 < v.size(); i += 2) pv::X_line(v[i], v[i + 1], v[i + 2], v[i + 3], 6, 0);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(v.size() / 2 - 1));
}
BENCHMARK(BM_X_line_short);

void run_text(benchmark::State& state, int font) {
    gfx::initgraph(1, 0, "");
    gfx::settextstyle(font, 0, 1);
    gfx::settextjustify(0, 0);
    std::vector<Ends> pos = line_set(0, 0, 560, 20, 399);
    for (auto _ : state)
        for (const Ends& p : pos) gfx::outtextxy(p.x1, p.y1, " Sample 12345");
    benchmark::DoNotOptimize(gfx::screen().px);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pos.size()));
}
void BM_text_bitmap(benchmark::State& state) { run_text(state, 0); }
BENCHMARK(BM_text_bitmap);
void BM_text_stroked(benchmark::State& state) { run_text(state, 2); }
BENCHMARK(BM_text_stroked);

// The whole loop as the program runs it, without process start and file I/O.
void run_program_on(benchmark::State& state, const std::string& s) {
    std::int64_t lines = 0;
    for (char c : s) lines += c == '\n';
    for (auto _ : state) {
        pv::reset_reader();
        pv::ps = pv::initial_plot_state;
        gfx::initgraph(1, 0, "");
        pv::init_page();
        open_text(s);
        benchmark::DoNotOptimize(pv::run_lines());
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
void BM_run_lines_curve(benchmark::State& state) { run_program_on(state, curve()); }
BENCHMARK(BM_run_lines_curve);
void BM_run_lines_segments(benchmark::State& state) {
    static const std::string s = segment_text(20000);
    run_program_on(state, s);
}
BENCHMARK(BM_run_lines_segments);

}  // namespace
